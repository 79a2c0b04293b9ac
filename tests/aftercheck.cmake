# What follows a check: the record, the projection, the warnings and the outputs.
kavrilo_test(test_aftercheck
  SOURCES aftercheck/test_aftercheck.cpp worker/worker_main.cpp
  LIBS kavrilo_aftercheck Qt6::Core
  OWN_MAIN)
