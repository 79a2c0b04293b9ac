# The window, its check cycle, log, tray and lifecycle, and the program entry.
include(GNUInstallDirs)

add_library(kavrilo_window STATIC
  ${CMAKE_CURRENT_LIST_DIR}/UnitMain.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UnitMain.h
  ${CMAKE_CURRENT_LIST_DIR}/UnitMain.ui
  ${CMAKE_CURRENT_LIST_DIR}/AboutText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CheckLog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SingleInstance.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TerminationWatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TrayIcon.cpp
)
target_include_directories(kavrilo_window PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(kavrilo_window PUBLIC
  kavrilo_views kavrilo_worker kavrilo_params kavrilo_inifile kavrilo_platform
  Qt6::Widgets Qt6::Network)

add_executable(kavrilo ${CMAKE_CURRENT_LIST_DIR}/KavriloPP.cpp)
target_link_libraries(kavrilo PRIVATE kavrilo_window)
kavrilo_stamp_version(kavrilo)

# The sample tariff file lies beside the program, named after it.
set(KAVRILO_SAMPLE_INI ${PROJECT_SOURCE_DIR}/resources/kavrilo.ini)
add_custom_command(TARGET kavrilo POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${KAVRILO_SAMPLE_INI}
          $<TARGET_FILE_DIR:kavrilo>/kavrilo.ini)
install(FILES ${KAVRILO_SAMPLE_INI} DESTINATION ${CMAKE_INSTALL_BINDIR})

install(TARGETS kavrilo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/resources/kavrilo.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/mainicon.xpm
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps RENAME kavrilo.xpm)
install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/mainicon.xpm
        DESTINATION ${CMAKE_INSTALL_DATADIR}/pixmaps RENAME kavrilo.xpm)
