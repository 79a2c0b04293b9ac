find_package(SQLite3 REQUIRED)
kavrilo_test(test_history
  SOURCES history/test_store.cpp history/test_projection.cpp history/test_projection_report.cpp
          history/test_history_page.cpp history/test_backtest.cpp history/test_writer.cpp
          history/test_check_moments.cpp history/test_habit_change.cpp
  LIBS kavrilo_history kavrilo_viewcompose SQLite::SQLite3 Qt6::Core)

# kavrilo-check as a user runs it, against the in-process portal, with a history of its own.
kavrilo_test(test_kavrilo_check_history
  SOURCES history/test_check_history.cpp worker/worker_main.cpp
  LIBS kavrilo_history kavrilo_testportal kavrilo_params Qt6::Core
  OWN_MAIN)
target_compile_definitions(test_kavrilo_check_history PRIVATE
  KAVRILO_CHECK_PATH="$<TARGET_FILE:kavrilo-check>")
add_dependencies(test_kavrilo_check_history kavrilo-check)
# Its CSV is read back by Python's csv module, as a spreadsheet would read it.
find_package(Python3 COMPONENTS Interpreter)
target_compile_definitions(test_kavrilo_check_history PRIVATE
  KAVRILO_PYTHON="$<IF:$<BOOL:${Python3_Interpreter_FOUND}>,${Python3_EXECUTABLE},>")
