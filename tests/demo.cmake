# The demonstration's account, portal and profile; its run under Xvfb is smoke_demo.
kavrilo_test(test_demo
  SOURCES demo/test_demo.cpp
  LIBS kavrilo_demo kavrilo_worker kavrilo_inifile kavrilo_history kavrilo_params Qt6::Core
  OWN_MAIN)
