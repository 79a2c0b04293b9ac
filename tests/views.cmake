kavrilo_test(test_views
  SOURCES views/main.cpp views/test_canvas.cpp views/test_report.cpp views/test_cost.cpp
          views/test_chart.cpp views/test_gauge.cpp views/test_render.cpp
          views/test_icons.cpp views/test_history_band.cpp views/test_age.cpp views/test_history_days.cpp
          views/test_history_layout.cpp views/test_accounts_tray.cpp
  LIBS kavrilo_views Qt6::Widgets
  OWN_MAIN)
target_compile_definitions(test_views PRIVATE
  KAVRILO_RENDER="$<TARGET_FILE:kavrilo-render>")
add_dependencies(test_views kavrilo-render)
