# The in-process HTTPS portal is a library of its own so that widget tests, soak runs and
# benchmarks can start one too; it does not depend on GoogleTest.
find_package(PkgConfig REQUIRED)
find_package(OpenSSL REQUIRED)
pkg_check_modules(CPPHTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)

add_library(kavrilo_testportal STATIC support/TestPortal.cpp support/TestPortal.h)
target_include_directories(kavrilo_testportal PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/support)
target_link_libraries(kavrilo_testportal PRIVATE PkgConfig::CPPHTTPLIB OpenSSL::SSL OpenSSL::Crypto)

kavrilo_test(test_worker
  SOURCES worker/test_extraction.cpp worker/test_conversation.cpp
          worker/worker_main.cpp
  LIBS kavrilo_worker kavrilo_testportal Qt6::Core
  OWN_MAIN)

# Its own program: the thread tests end and restart the application, as the program's end does.
kavrilo_test(test_thread
  SOURCES worker/test_thread.cpp
  LIBS kavrilo_worker kavrilo_testportal Qt6::Core
  OWN_MAIN)

# Runs the command-line tool as a user would, against the test portal.
kavrilo_test(test_kavrilo_check
  SOURCES worker/test_check_tool.cpp worker/worker_main.cpp
  LIBS kavrilo_testportal kavrilo_params Qt6::Core
  OWN_MAIN)
target_compile_definitions(test_kavrilo_check PRIVATE
  KAVRILO_CHECK_PATH="$<TARGET_FILE:kavrilo-check>")
add_dependencies(test_kavrilo_check kavrilo-check)
