# One check from a terminal, a script or a status bar, with the program's own code.
add_executable(kavrilo-check ${CMAKE_CURRENT_LIST_DIR}/KavriloCheck.cpp)
target_link_libraries(kavrilo-check PRIVATE kavrilo_worker kavrilo_params Qt6::Core)
kavrilo_stamp_version(kavrilo-check)
