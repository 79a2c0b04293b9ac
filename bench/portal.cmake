# Programs behind bench/run and bench/soak: a listing generator, a standalone test portal,
# a bare tray program as the start-up peer, a window driver and the worker soak.
add_executable(kavrilo_bench_listing ${CMAKE_CURRENT_LIST_DIR}/listing_main.cpp)

add_executable(kavrilo_bench_tray ${CMAKE_CURRENT_LIST_DIR}/bare_tray_main.cpp)
target_link_libraries(kavrilo_bench_tray PRIVATE Qt6::Widgets)

add_executable(kavrilo_bench_window ${CMAKE_CURRENT_LIST_DIR}/window_main.cpp)
target_link_libraries(kavrilo_bench_window PRIVATE kavrilo_window)
kavrilo_stamp_version(kavrilo_bench_window)
# The tariff file is found beside the executable, named after it.
add_custom_command(TARGET kavrilo_bench_window POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PROJECT_SOURCE_DIR}/resources/kavrilo.ini
          $<TARGET_FILE_DIR:kavrilo_bench_window>/kavrilo_bench_window.ini)

# The test portal is part of the tests.
if(TARGET kavrilo_testportal)
  add_executable(kavrilo_bench_portal ${CMAKE_CURRENT_LIST_DIR}/portal_main.cpp)
  target_link_libraries(kavrilo_bench_portal PRIVATE kavrilo_testportal)

  add_executable(kavrilo_soak ${CMAKE_CURRENT_LIST_DIR}/soak_main.cpp)
  target_link_libraries(kavrilo_soak PRIVATE kavrilo_worker kavrilo_testportal Qt6::Core)
  kavrilo_stamp_version(kavrilo_soak)
endif()

add_executable(bench_parse_sum ${CMAKE_CURRENT_LIST_DIR}/bench_parse_sum.cpp)
target_link_libraries(bench_parse_sum PRIVATE kavrilo_worker benchmark::benchmark)
add_executable(kavrilo_bench_sum ${CMAKE_CURRENT_LIST_DIR}/sum_main.cpp)

# The window's longest stall after a check while another process holds the history.
if(TARGET kavrilo_testportal)
  add_executable(kavrilo_bench_busy_history ${CMAKE_CURRENT_LIST_DIR}/busy_history_main.cpp)
  target_link_libraries(kavrilo_bench_busy_history PRIVATE kavrilo_window kavrilo_testportal)
  add_custom_command(TARGET kavrilo_bench_busy_history POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PROJECT_SOURCE_DIR}/tests/data/window/kavrilo.ini
            $<TARGET_FILE_DIR:kavrilo_bench_busy_history>/kavrilo_bench_busy_history.ini)
endif()
