# The examples of alerts and the dashboard: promtool checks the rules and runs their unit tests
# over series shaped as the metrics file's; a real Prometheus scrapes node_exporter over a
# metrics file kavrilo-check wrote and answers every query of the dashboard and every
# expression of the rules.
find_program(KAVRILO_PROMTOOL promtool)
find_program(KAVRILO_PROMETHEUS prometheus)
if(KAVRILO_PROMTOOL)
  add_test(NAME promtool_check_rules
    COMMAND ${KAVRILO_PROMTOOL} check rules ${PROJECT_SOURCE_DIR}/examples/kavrilo-alerts.yml)
  add_test(NAME promtool_test_rules
    COMMAND ${KAVRILO_PROMTOOL} test rules kavrilo-alerts.test.yml
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/examples)
else()
  message(WARNING "promtool missing: the example rules are not checked (scripts/deps.sh "
                  "installs prometheus)")
endif()
if(KAVRILO_PROMETHEUS AND KAVRILO_NODE_EXPORTER)
  kavrilo_test(test_dashboard
    SOURCES examples/test_dashboard.cpp outputs/Peers.cpp outputs/Peers.h worker/worker_main.cpp
    LIBS kavrilo_history kavrilo_testportal kavrilo_params CURL::libcurl Qt6::Core
    OWN_MAIN)
  add_dependencies(test_dashboard kavrilo-check)
  target_compile_definitions(test_dashboard PRIVATE
    KAVRILO_CHECK_PATH="$<TARGET_FILE:kavrilo-check>"
    KAVRILO_NODE_EXPORTER="${KAVRILO_NODE_EXPORTER}"
    KAVRILO_PROMETHEUS="${KAVRILO_PROMETHEUS}"
    KAVRILO_EXAMPLES="${PROJECT_SOURCE_DIR}/examples")
  target_include_directories(test_dashboard PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/outputs)
else()
  message(WARNING "prometheus or prometheus-node-exporter missing: test_dashboard is not "
                  "built (scripts/deps.sh installs them)")
endif()
