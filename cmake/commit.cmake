# Run at every build (cmake -P): writes OUT, the header naming the commit the build is made
# from, PRUMO_COMMIT, and PRUMO_COMMIT_COMMENT for the version resource; both are left out
# when the commit is unknown. The header is rewritten only when it changes, so a build of the
# same commit recompiles nothing.
#   COMMIT  the commit, when the build names it (a release builds from an export, no .git)
#   SOURCE  the source folder; without COMMIT, its checkout's HEAD, with "-dirty" when a
#           tracked file differs from it
#   GIT     git, or empty
cmake_minimum_required(VERSION 3.20)

set(commit "${COMMIT}")
if(commit STREQUAL "" AND GIT)
    # Only the source's own checkout: an export unpacked inside another repository is not it.
    execute_process(COMMAND "${GIT}" -C "${SOURCE}" rev-parse --show-toplevel
                    OUTPUT_VARIABLE top RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    file(REAL_PATH "${SOURCE}" source)
    if(NOT failed AND top)
        file(REAL_PATH "${top}" top)
    endif()
    if(NOT failed AND top STREQUAL source)
        execute_process(COMMAND "${GIT}" -C "${SOURCE}" rev-parse HEAD
                        OUTPUT_VARIABLE commit RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        if(failed)
            set(commit "")
        else()
            execute_process(COMMAND "${GIT}" -C "${SOURCE}" status --porcelain --untracked-files=no
                            OUTPUT_VARIABLE changes RESULT_VARIABLE failed ERROR_QUIET)
            if(failed OR NOT changes STREQUAL "")
                string(APPEND commit "-dirty")
            endif()
        endif()
    endif()
endif()

set(header "// Generated at build time: the commit the build is made from; do not edit.\n#pragma once\n")
if(NOT commit STREQUAL "")
    string(APPEND header "\n#define PRUMO_COMMIT \"${commit}\"\n#define PRUMO_COMMIT_COMMENT \"commit ${commit}\"\n")
endif()
set(old "")
if(EXISTS "${OUT}")
    file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL header)
    file(WRITE "${OUT}" "${header}")
endif()
