# OSTRELLE_VERSION: the release, and for a build from a git checkout the commit's time (UTC)
# and hash after it (0.1+git20270102.165040.0a3b82a), so that the package of each commit is
# newer than the one before and apt installs it over it. Taken when CMake configures.
set(OSTRELLE_VERSION ${PROJECT_VERSION})
find_program(OSTRELLE_GIT git)
if(OSTRELLE_GIT AND EXISTS ${CMAKE_SOURCE_DIR}/.git)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${OSTRELLE_GIT} -C ${CMAKE_SOURCE_DIR} log -1
                --format=%cd.%h --date=format-local:%Y%m%d.%H%M%S
        OUTPUT_VARIABLE _commit OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE _git_status ERROR_QUIET)
    if(_git_status EQUAL 0 AND _commit MATCHES "^[0-9]+\\.[0-9]+\\.[0-9a-f]+$")
        set(OSTRELLE_VERSION ${PROJECT_VERSION}+git${_commit})
    endif()
endif()
