# One account's month as one record, and every output as a formatter of it: a table of
# histories run through each formatter at one moment, the month's turn, a failed check.
kavrilo_test(test_figures
  SOURCES figures/test_figures.cpp figures/test_month_turn.cpp figures/test_answer_suspect.cpp
          ${PROJECT_SOURCE_DIR}/src/tools/CheckHistory.cpp
  LIBS kavrilo_figures kavrilo_status kavrilo_outputs kavrilo_views kavrilo_aftercheck kavrilo_session
       Qt6::Gui)
target_include_directories(test_figures PRIVATE ${PROJECT_SOURCE_DIR}/src/tools
  ${CMAKE_CURRENT_SOURCE_DIR}/outputs)
target_compile_definitions(test_figures PRIVATE KAVRILO_PROGRAM_FROM_LIBEXECDIR="../../bin/kavrilo")
