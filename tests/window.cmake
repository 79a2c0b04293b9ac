# Widget tests of the main window (offscreen), its log and single-instance guard, and the
# smoke test of the real program under Xvfb with a tray host.
find_package(Qt6 REQUIRED COMPONENTS Test)
kavrilo_test(test_window
  SOURCES window/window_main.cpp window/WindowFixture.h window/test_window.cpp
          window/test_check.cpp window/test_support.cpp window/test_layout.cpp
          window/test_history_window.cpp window/test_settings_files.cpp window/test_warnings.cpp
          window/test_outputs.cpp window/test_demo_window.cpp
          window/test_support_report.cpp window/test_accounts_dialog.cpp
          alerts/FakeNotifications.h outputs/Peers.cpp
  LIBS kavrilo_window kavrilo_testportal Qt6::Test Qt6::DBus CURL::libcurl
  OWN_MAIN)
target_include_directories(test_window PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/alerts
  ${CMAKE_CURRENT_SOURCE_DIR}/outputs)

# The files the programs create, whatever their paths hold.
kavrilo_test(test_private_files SOURCES window/test_private_files.cpp LIBS kavrilo_window)

find_program(KAVRILO_XVFB Xvfb)
find_program(KAVRILO_TRAYER trayer)
find_program(KAVRILO_DBUS_DAEMON dbus-daemon)
add_executable(kavrilo_store_settings window/store_settings.cpp)
# scripts/screenshots.sh takes the demonstration's windows with it.
add_executable(kavrilo_grab_window window/grab_window.cpp)
target_link_libraries(kavrilo_grab_window PRIVATE Qt6::Gui)
target_link_libraries(kavrilo_store_settings PRIVATE kavrilo_params)
# A stand-in session manager: the smoke test logs out, cancels, and ends the session.
pkg_check_modules(KAVRILO_XSMP IMPORTED_TARGET sm ice)
set(KAVRILO_SMOKE_XSMP "")
if(KAVRILO_XSMP_FOUND)
  add_executable(kavrilo_xsmp_manager window/xsmp_manager.cpp)
  target_link_libraries(kavrilo_xsmp_manager PRIVATE PkgConfig::KAVRILO_XSMP)
  set(KAVRILO_SMOKE_XSMP $<TARGET_FILE:kavrilo_xsmp_manager>)
endif()
if(KAVRILO_XVFB AND KAVRILO_TRAYER AND KAVRILO_DBUS_DAEMON AND TARGET kavrilo)
  add_test(NAME smoke_kavrilo
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/window/smoke.sh $<TARGET_FILE:kavrilo>
            $<TARGET_FILE:kavrilo_store_settings> ${KAVRILO_SMOKE_XSMP})
  set_tests_properties(smoke_kavrilo PROPERTIES TIMEOUT 120 RUN_SERIAL TRUE)
endif()

# The tray program's libcurl loader, linked as the program is; and the program itself does
# not load libcurl or libmosquitto at start-up, nor QtNetwork at all.
kavrilo_test(test_curl_loader
  SOURCES window/test_curl_loader.cpp worker/worker_main.cpp
          ${PROJECT_SOURCE_DIR}/src/main/CurlLoader.cpp
  LIBS kavrilo_worker kavrilo_testportal Qt6::Core ${CMAKE_DL_LIBS}
  OWN_MAIN)
target_include_directories(test_curl_loader PRIVATE
  $<TARGET_PROPERTY:CURL::libcurl,INTERFACE_INCLUDE_DIRECTORIES>)
target_link_options(test_curl_loader PRIVATE LINKER:--as-needed)
# The same loader with no library at its name, and with one too old for the check.
add_library(kavrilo_old_libcurl SHARED window/old_libcurl.cpp)
set_target_properties(kavrilo_old_libcurl PROPERTIES CXX_VISIBILITY_PRESET default)
foreach(broken missing old)
  kavrilo_test(test_curl_loader_${broken}
    SOURCES window/test_curl_loader_broken.cpp worker/worker_main.cpp
            ${PROJECT_SOURCE_DIR}/src/main/CurlLoader.cpp
    LIBS kavrilo_worker Qt6::Core ${CMAKE_DL_LIBS}
    OWN_MAIN)
  target_include_directories(test_curl_loader_${broken} PRIVATE
    $<TARGET_PROPERTY:CURL::libcurl,INTERFACE_INCLUDE_DIRECTORIES>)
  target_link_options(test_curl_loader_${broken} PRIVATE LINKER:--as-needed)
endforeach()
target_compile_definitions(test_curl_loader_missing PRIVATE
  KAVRILO_LIBCURL_NAME="libkavrilo-no-such-curl.so.4"
  KAVRILO_EXPECTED_TEXT="libkavrilo-no-such-curl.so.4: cannot open shared object file")
target_compile_definitions(test_curl_loader_old PRIVATE
  KAVRILO_LIBCURL_NAME="$<TARGET_FILE:kavrilo_old_libcurl>"
  KAVRILO_EXPECTED_TEXT="libcurl/7.29.0 ne može provesti provjeru: An unknown option was passed in to libcurl")
add_dependencies(test_curl_loader_old kavrilo_old_libcurl)

find_program(KAVRILO_READELF readelf)
if(KAVRILO_READELF AND TARGET kavrilo)
  add_test(NAME kavrilo_no_eager_libcurl
    COMMAND sh -c "! ${KAVRILO_READELF} -d \"$1\" | grep -Eq 'NEEDED.*(libcurl|libQt6Network|libmosquitto)'" sh
            $<TARGET_FILE:kavrilo>)
endif()

# The program's first announcement reaches a notification service on a bus of the test's own.
find_program(KAVRILO_DBUS_DAEMON dbus-daemon)
add_executable(kavrilo_notify_peers window/notify_peers.cpp alerts/FakeNotifications.h)
target_include_directories(kavrilo_notify_peers PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/alerts)
target_link_libraries(kavrilo_notify_peers PRIVATE kavrilo_params kavrilo_testportal Qt6::DBus)
if(KAVRILO_XVFB AND KAVRILO_DBUS_DAEMON AND TARGET kavrilo)
  add_test(NAME smoke_notify
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/window/smoke_notify.sh $<TARGET_FILE:kavrilo>
            $<TARGET_FILE:kavrilo_notify_peers>)
  set_tests_properties(smoke_notify PROPERTIES TIMEOUT 120 RUN_SERIAL TRUE)
endif()

# The demonstration beside the user's program: its first check succeeds against its own
# portal, and the user's folders stay as they were.
if(KAVRILO_XVFB AND KAVRILO_DBUS_DAEMON AND TARGET kavrilo)
  add_test(NAME smoke_demo
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/window/smoke_demo.sh $<TARGET_FILE:kavrilo>
            $<TARGET_FILE:kavrilo_store_settings> $<TARGET_FILE:kavrilo_notify_peers>)
  set_tests_properties(smoke_demo PROPERTIES TIMEOUT 120 RUN_SERIAL TRUE)
endif()
