# Every script given answers --help with its usage, status 0, and starts none
# of its work: it ends at once and leaves nothing in the folder it runs in.
# Run with: cmake -DSCRIPTS=<scripts folder> -DNAMES=<name>|... -DWORK=<scratch folder> -P ScriptsAnswerHelp.cmake
cmake_minimum_required(VERSION 3.25)

string(REPLACE "|" ";" NAMES "${NAMES}")
set(failures)
foreach(name IN LISTS NAMES)
    set(folder "${WORK}/${name}")
    file(REMOVE_RECURSE "${folder}")
    file(MAKE_DIRECTORY "${folder}")
    execute_process(COMMAND "${SCRIPTS}/${name}" --help WORKING_DIRECTORY "${folder}" TIMEOUT 20
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    file(GLOB left RELATIVE "${folder}" "${folder}/*" "${folder}/.*")
    if(NOT result EQUAL 0)
        list(APPEND failures "${name} --help ended with ${result}: ${errors}")
    elseif(NOT output MATCHES "\n *(scripts/)?${name}( |\n)")
        list(APPEND failures "${name} --help shows no usage line:\n${output}")
    elseif(left)
        list(APPEND failures "${name} --help left ${left} behind: it started its work")
    endif()
endforeach()

if(failures)
    list(JOIN failures "\n  " text)
    message(FATAL_ERROR "Scripts that do not answer --help:\n  ${text}")
endif()
message(STATUS "Each of ${NAMES} answers --help")
