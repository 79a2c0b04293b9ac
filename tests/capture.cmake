# Every way the tests' portal answers, for one person whose values are easy to find.
add_library(kavrilo_portalscenarios STATIC support/PortalScenarios.cpp support/PortalScenarios.h)
target_link_libraries(kavrilo_portalscenarios PUBLIC kavrilo_testportal kavrilo_platform Qt6::Core)

# The report for support: its redaction, its folder, and the capture of every scenario.
kavrilo_test(test_capture
  SOURCES capture/test_redaction.cpp capture/test_capture.cpp worker/worker_main.cpp
  LIBS kavrilo_capture kavrilo_portalscenarios Qt6::Core
  OWN_MAIN)
target_include_directories(test_capture PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/worker)
