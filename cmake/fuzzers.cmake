# libFuzzer targets (clang only), each built with ASan and UBSan and the code under test
# compiled in, so that it carries the fuzzer's coverage instrumentation.
#
#   ostrelle_add_fuzzer(NAME SOURCES file... SEEDER target [CORPUS folder])
#
# adds the fuzzer NAME and a target NAME_corpus (with "_fuzz" dropped) that writes the seed
# corpus into CORPUS (corpus unless given) of the build folder by running SEEDER with that folder.
set(OSTRELLE_FUZZ_FLAGS -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
                        -fno-omit-frame-pointer)

function(ostrelle_add_fuzzer name)
    cmake_parse_arguments(FUZZ "" "SEEDER;CORPUS" "SOURCES" ${ARGN})
    if(NOT FUZZ_CORPUS)
        set(FUZZ_CORPUS corpus)
    endif()
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(WARNING "OSTRELLE_FUZZ needs clang; ${name} is not built")
        return()
    endif()
    add_executable(${name} ${FUZZ_SOURCES})
    target_compile_options(${name} PRIVATE ${OSTRELLE_FUZZ_FLAGS})
    target_link_options(${name} PRIVATE ${OSTRELLE_FUZZ_FLAGS})
    set_target_properties(${name} ${FUZZ_SEEDER} PROPERTIES AUTOMOC OFF)

    string(REGEX REPLACE "_fuzz$" "" stem ${name})
    set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${FUZZ_CORPUS})
    add_custom_target(${stem}_corpus
        COMMAND ${CMAKE_COMMAND} -E make_directory ${corpus}
        COMMAND ${FUZZ_SEEDER} ${corpus}
        DEPENDS ${FUZZ_SEEDER} ${name}
        COMMENT "Seed corpus of ${name}")
endfunction()
