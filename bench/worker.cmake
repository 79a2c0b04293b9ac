add_executable(bench_worker ${CMAKE_CURRENT_LIST_DIR}/bench_worker.cpp)
target_link_libraries(bench_worker PRIVATE kavrilo_worker benchmark::benchmark)
