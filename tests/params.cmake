kavrilo_test(test_params
  SOURCES params/test_fileversion.cpp params/test_datapair.cpp params/test_registry.cpp
    params/test_store.cpp params/test_autostart.cpp
  LIBS kavrilo_params)
kavrilo_stamp_version(test_params)
target_compile_definitions(test_params PRIVATE
  KAVRILO_PROJECT_VERSION="${Kavrilo_VERSION_MAJOR}.${Kavrilo_VERSION_MINOR}.${Kavrilo_VERSION_PATCH}.${Kavrilo_VERSION_TWEAK}")
