kavrilo_test(test_inifile SOURCES inifile/test_inifile.cpp LIBS kavrilo_inifile)
target_compile_definitions(test_inifile PRIVATE
  KAVRILO_SAMPLE_INI="${PROJECT_SOURCE_DIR}/resources/kavrilo.ini")
