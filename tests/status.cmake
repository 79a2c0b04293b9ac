# The status for panels: the pure composition, the read that never waits on a writer, and
# kavrilo-check --status as a panel runs it.
kavrilo_test(test_status
  SOURCES status/test_status.cpp status/test_status_read.cpp status/test_status_snapshot.cpp
  LIBS kavrilo_status kavrilo_history Qt6::Core)

kavrilo_test(test_status_tool
  SOURCES status/test_status_tool.cpp worker/worker_main.cpp
  LIBS kavrilo_history kavrilo_testportal kavrilo_params Qt6::Core
  OWN_MAIN)
target_compile_definitions(test_status_tool PRIVATE
  KAVRILO_CHECK_PATH="$<TARGET_FILE:kavrilo-check>")
add_dependencies(test_status_tool kavrilo-check)
