kavrilo_test(test_params
  SOURCES params/test_fileversion.cpp params/test_datapair.cpp params/test_registry.cpp
    params/test_store.cpp params/test_autostart.cpp params/test_stored_household.cpp
  LIBS kavrilo_params)
kavrilo_stamp_version(test_params)
target_compile_definitions(test_params PRIVATE
  KAVRILO_PROJECT_VERSION="${Kavrilo_VERSION_MAJOR}.${Kavrilo_VERSION_MINOR}.${Kavrilo_VERSION_PATCH}.${Kavrilo_VERSION_TWEAK}"
  KAVRILO_PATH_PROBE="$<TARGET_FILE:kavrilo_path_probe>")
add_executable(kavrilo_path_probe params/path_probe.cpp)
target_link_libraries(kavrilo_path_probe PRIVATE kavrilo_params)
kavrilo_stamp_version(kavrilo_path_probe)
add_dependencies(test_params kavrilo_path_probe)

# kavrilo-check processes changing one settings file at once.
kavrilo_test(test_shared_files
  SOURCES params/test_shared_files.cpp worker/worker_main.cpp
  LIBS kavrilo_params kavrilo_worker kavrilo_testportal Qt6::Core
  OWN_MAIN)
target_compile_definitions(test_shared_files PRIVATE
  KAVRILO_CHECK_PATH="$<TARGET_FILE:kavrilo-check>")
add_dependencies(test_shared_files kavrilo-check)
