# The check schedule, the announcements, the notifier on a private session bus, and the
# failure kinds the worker reports.
find_package(Qt6 REQUIRED COMPONENTS Test)
kavrilo_test(test_alerts
  SOURCES alerts/alerts_main.cpp alerts/FakeNotifications.h alerts/test_schedule.cpp
          alerts/test_announcements.cpp alerts/test_notifier.cpp alerts/test_failure_kind.cpp
          alerts/test_watch.cpp alerts/test_warning_settings.cpp alerts/test_stale_notice.cpp
  LIBS kavrilo_alerts kavrilo_worker kavrilo_params kavrilo_testportal Qt6::Test Qt6::DBus Qt6::Gui
  OWN_MAIN)
target_include_directories(test_alerts PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/alerts)
