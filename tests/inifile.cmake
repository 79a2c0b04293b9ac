kavrilo_test(test_inifile SOURCES inifile/test_inifile.cpp inifile/test_tariff_location.cpp
  LIBS kavrilo_inifile)
target_compile_definitions(test_inifile PRIVATE
  KAVRILO_SAMPLE_INI="${PROJECT_SOURCE_DIR}/resources/kavrilo.ini")
