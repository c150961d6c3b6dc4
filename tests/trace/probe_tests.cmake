# Tests of the ICMP helper ostrelle-probe: its pure packet and protocol code (unit) and the
# helper itself inside network namespaces (integration, root only).
add_executable(probe_tests
    ${CMAKE_CURRENT_LIST_DIR}/probe_packet_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/probe_protocol_test.cpp)
target_link_libraries(probe_tests PRIVATE ostrelle_probe_core GTest::gtest_main)
set_target_properties(probe_tests PROPERTIES AUTOMOC OFF)
gtest_discover_tests(probe_tests PROPERTIES LABELS unit)

add_executable(probe_integration_tests ${CMAKE_CURRENT_LIST_DIR}/probe_integration_test.cpp)
target_link_libraries(probe_integration_tests PRIVATE ostrelle_test_net GTest::gtest_main)
target_compile_definitions(probe_integration_tests PRIVATE
    OSTRELLE_PROBE_PATH="$<TARGET_FILE:ostrelle-probe>")
set_target_properties(probe_integration_tests PROPERTIES AUTOMOC OFF)
add_dependencies(probe_integration_tests ostrelle-probe)
gtest_discover_tests(probe_integration_tests PROPERTIES LABELS integration TIMEOUT 120)
