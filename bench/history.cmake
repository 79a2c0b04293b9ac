add_executable(bench_history ${CMAKE_CURRENT_LIST_DIR}/bench_history.cpp)
target_link_libraries(bench_history PRIVATE kavrilo_history benchmark::benchmark Qt6::Core)

add_executable(bench_projection_corpus ${CMAKE_CURRENT_LIST_DIR}/projection_corpus.cpp)
target_link_libraries(bench_projection_corpus PRIVATE kavrilo_history Qt6::Core)
