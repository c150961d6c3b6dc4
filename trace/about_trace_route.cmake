#The About window, a Qt library of its own beside the trace logic.
add_library(ostrelle_trace_ui STATIC about_trace_route.cpp about_text.cpp)
    target_include_directories(ostrelle_trace_ui PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
        target_link_libraries(ostrelle_trace_ui PUBLIC ostrelle_ui)
