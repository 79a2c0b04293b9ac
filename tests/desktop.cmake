# The desktop side: command line and commands to the running program, the keyring, and the
# Debian package's install test.
find_package(Qt6 REQUIRED COMPONENTS Test)
kavrilo_test(test_desktop
  SOURCES desktop/test_commandline.cpp desktop/test_commands.cpp desktop/test_passwordplace.cpp
          desktop/desktop_main.cpp
  LIBS kavrilo_window kavrilo_testportal Qt6::Test
  OWN_MAIN)
target_include_directories(test_desktop PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/window)
target_compile_definitions(test_desktop PRIVATE
  KAVRILO_PATH="$<TARGET_FILE:kavrilo>"
  KAVRILO_CHECK_PATH="$<TARGET_FILE:kavrilo-check>"
  KAVRILO_PROJECT_VERSION="${Kavrilo_VERSION_MAJOR}.${Kavrilo_VERSION_MINOR}.${Kavrilo_VERSION_PATCH}.${Kavrilo_VERSION_TWEAK}")
add_dependencies(test_desktop kavrilo kavrilo-check)

# The password store: with a keyring in memory, and three times for real (keyring_session.sh):
# beside gnome-keyring-daemon on a private bus, with no bus, with a service that never answers.
kavrilo_test(test_accountstore SOURCES desktop/test_accountstore.cpp desktop/test_secretfile.cpp
  LIBS kavrilo_keyring)
find_package(Qt6 REQUIRED COMPONENTS DBus)
add_executable(silent_secret_service desktop/silent_secret_service.cpp)
target_link_libraries(silent_secret_service PRIVATE Qt6::DBus)
kavrilo_test(test_keyring
  SOURCES desktop/test_keyring.cpp
  LIBS kavrilo_keyring kavrilo_testportal
  OWN_MAIN)
target_compile_definitions(test_keyring PRIVATE KAVRILO_CHECK_PATH="$<TARGET_FILE:kavrilo-check>")
add_dependencies(test_keyring kavrilo-check)
find_program(KAVRILO_KEYRING_DAEMON gnome-keyring-daemon)
find_program(KAVRILO_DBUS_RUN_SESSION dbus-run-session)
foreach(session service none silent)
  if(session STREQUAL "service" AND NOT KAVRILO_KEYRING_DAEMON)
    continue()
  endif()
  if(NOT session STREQUAL "none" AND NOT KAVRILO_DBUS_RUN_SESSION)
    continue()
  endif()
  add_test(NAME test_keyring_${session}
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/desktop/keyring_session.sh ${session}
            $<TARGET_FILE:silent_secret_service> $<TARGET_FILE:test_keyring>)
  set_tests_properties(test_keyring_${session} PROPERTIES
    ENVIRONMENT "LC_ALL=C.UTF-8" TIMEOUT 120)
endforeach()
