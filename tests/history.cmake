find_package(SQLite3 REQUIRED)
kavrilo_test(test_history
  SOURCES history/test_store.cpp history/test_projection.cpp
  LIBS kavrilo_history SQLite::SQLite3 Qt6::Core)
