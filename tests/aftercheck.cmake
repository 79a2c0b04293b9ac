# What follows a check: the record, the projection, the warnings and the outputs.
# The panels' signal against the real i3blocks (scripts/deps.sh installs it).
find_program(KAVRILO_I3BLOCKS i3blocks REQUIRED)
kavrilo_test(test_aftercheck
  SOURCES aftercheck/test_aftercheck.cpp aftercheck/test_panel_signal.cpp worker/worker_main.cpp
  LIBS kavrilo_aftercheck Qt6::Core
  OWN_MAIN)
target_compile_definitions(test_aftercheck PRIVATE KAVRILO_I3BLOCKS="${KAVRILO_I3BLOCKS}")
