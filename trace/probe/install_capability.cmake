# Install step: gives the installed helper cap_net_raw, warning instead of failing when it
# cannot (no setcap, not root, a file system without capabilities). A staged install (DESTDIR,
# as CPack makes) is left alone: packages lose capabilities, so the package's own install step
# grants it.
if(DEFINED ENV{DESTDIR} AND NOT "$ENV{DESTDIR}" STREQUAL "")
    return()
endif()
find_program(OSTRELLE_SETCAP setcap PATHS /usr/sbin /sbin)
if(NOT OSTRELLE_SETCAP)
    message(WARNING "setcap not found; route traces need: sudo setcap cap_net_raw+ep ${OSTRELLE_PROBE_INSTALLED}")
    return()
endif()
execute_process(COMMAND ${OSTRELLE_SETCAP} cap_net_raw+ep ${OSTRELLE_PROBE_INSTALLED}
    RESULT_VARIABLE result ERROR_VARIABLE error OUTPUT_QUIET)
if(result EQUAL 0)
    message(STATUS "Granted cap_net_raw: ${OSTRELLE_PROBE_INSTALLED}")
else()
    string(STRIP "${error}" error)
    message(WARNING "Could not grant cap_net_raw (${error}); route traces need: sudo setcap cap_net_raw+ep ${OSTRELLE_PROBE_INSTALLED}")
endif()
