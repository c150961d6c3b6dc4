# The headless DNS lookup runner, for bench/mx_vs_dig.sh.
if(TARGET ostrelle_dns_ui)
    add_executable(mx_run ${CMAKE_CURRENT_LIST_DIR}/mx_run.cpp)
    target_link_libraries(mx_run PRIVATE ostrelle_dns_ui ostrelle_test_support Qt6::Test)
    set_target_properties(mx_run PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()
