# The outputs after a check: the metrics text and file, the MQTT messages and address, their
# settings and the figures a check hands them.
kavrilo_test(test_outputs
  SOURCES outputs/test_metrics.cpp outputs/test_mqtt_messages.cpp
          outputs/test_output_settings.cpp outputs/OutputExample.h
  LIBS kavrilo_outputs kavrilo_keyring)
# GCC 12 sees std::regex's own std::function members as maybe uninitialised under the
# sanitizers' -O2: a false positive in the library, not in these tests.
target_compile_options(test_outputs PRIVATE -Wno-maybe-uninitialized)
target_include_directories(test_outputs PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/outputs
  ${CMAKE_CURRENT_SOURCE_DIR}/desktop ${CMAKE_CURRENT_SOURCE_DIR}/params)

# Both outputs against the real programs, started by the test: node_exporter's textfile
# collector, and mosquitto plain and over TLS (openssl makes the test's own CA).
find_program(KAVRILO_NODE_EXPORTER prometheus-node-exporter)
find_program(KAVRILO_MOSQUITTO mosquitto PATHS /usr/sbin)
find_program(KAVRILO_MOSQUITTO_SUB mosquitto_sub)
find_program(KAVRILO_MOSQUITTO_PASSWD mosquitto_passwd)
find_program(KAVRILO_OPENSSL openssl)
if(KAVRILO_NODE_EXPORTER AND KAVRILO_MOSQUITTO AND KAVRILO_MOSQUITTO_SUB
   AND KAVRILO_MOSQUITTO_PASSWD AND KAVRILO_OPENSSL)
  kavrilo_test(test_output_peers
    SOURCES outputs/test_peers.cpp outputs/Peers.cpp outputs/Peers.h
    LIBS kavrilo_outputs kavrilo_testportal CURL::libcurl Qt6::Core
    OWN_MAIN)
  # kavrilo-check as the timer runs it, with the broker's password from a file or a credential.
  add_dependencies(test_output_peers kavrilo-check)
  target_compile_definitions(test_output_peers PRIVATE
    KAVRILO_CHECK_PATH="$<TARGET_FILE:kavrilo-check>"
    KAVRILO_NODE_EXPORTER="${KAVRILO_NODE_EXPORTER}"
    KAVRILO_MOSQUITTO="${KAVRILO_MOSQUITTO}"
    KAVRILO_MOSQUITTO_SUB="${KAVRILO_MOSQUITTO_SUB}"
    KAVRILO_MOSQUITTO_PASSWD="${KAVRILO_MOSQUITTO_PASSWD}"
    KAVRILO_OPENSSL="${KAVRILO_OPENSSL}")
  target_compile_options(test_output_peers PRIVATE -Wno-maybe-uninitialized)
  target_include_directories(test_output_peers PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/outputs
    ${CMAKE_CURRENT_SOURCE_DIR}/figures)
else()
  message(WARNING "prometheus-node-exporter, mosquitto, mosquitto-clients or openssl missing: "
                  "test_output_peers is not built (scripts/deps.sh installs them)")
endif()
