# The headless trace runner and the window start measurement.
add_executable(trace_run trace_run.cpp)
target_link_libraries(trace_run PRIVATE ostrelle_app Qt6::Test)
target_compile_definitions(trace_run PRIVATE OSTRELLE_PROBE_PATH="$<TARGET_FILE:ostrelle-probe>")
set_target_properties(trace_run PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

add_executable(window_start window_start.cpp)
target_link_libraries(window_start PRIVATE ostrelle_app)
set_target_properties(window_start PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
