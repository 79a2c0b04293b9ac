# The desktop side: command line and commands to the running program, the keyring, and the
# Debian package's install test.
find_package(Qt6 REQUIRED COMPONENTS Test)
kavrilo_test(test_desktop
  SOURCES desktop/test_commandline.cpp desktop/test_commands.cpp desktop/desktop_main.cpp
  LIBS kavrilo_window kavrilo_testportal Qt6::Test
  OWN_MAIN)
target_include_directories(test_desktop PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/window)
target_compile_definitions(test_desktop PRIVATE
  KAVRILO_PATH="$<TARGET_FILE:kavrilo>"
  KAVRILO_CHECK_PATH="$<TARGET_FILE:kavrilo-check>"
  KAVRILO_PROJECT_VERSION="${Kavrilo_VERSION_MAJOR}.${Kavrilo_VERSION_MINOR}.${Kavrilo_VERSION_PATCH}.${Kavrilo_VERSION_TWEAK}")
add_dependencies(test_desktop kavrilo kavrilo-check)
