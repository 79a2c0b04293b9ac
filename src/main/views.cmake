# The four views: pure compositions, their drawing and the icon images.
qt_add_resources(KAVRILO_VIEW_ICONS ${PROJECT_SOURCE_DIR}/resources/icons/icons.qrc)
add_library(kavrilo_views STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/views/ViewsCompose.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/views/StatusReport.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/views/CostSheet.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/views/Chart.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/views/TrayGauge.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/views/Icons.cpp
  ${KAVRILO_VIEW_ICONS}
)
target_include_directories(kavrilo_views PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/views)
target_link_libraries(kavrilo_views PUBLIC kavrilo_canvas kavrilo_worker kavrilo_inifile
  Qt6::Gui PRIVATE Qt6::Widgets)
