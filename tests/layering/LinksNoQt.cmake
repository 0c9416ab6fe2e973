# Fails when a program that uses no Qt loads a Qt library: neither among the
# libraries its file names (readelf -d) nor among all it loads with them
# (ldd). A witness, a program that does use Qt, shows that the check sees a
# Qt library.
# Run with: cmake -DREADELF=<readelf> -DPROGRAMS=<file>;... [-DWITNESS=<file>] -P LinksNoQt.cmake
cmake_minimum_required(VERSION 3.25)

# The Qt libraries file loads, as a list; fails when it cannot be read.
function(qt_libraries file out)
    execute_process(COMMAND "${READELF}" -d "${file}" RESULT_VARIABLE read OUTPUT_VARIABLE needed ERROR_VARIABLE errors)
    if(NOT read EQUAL 0)
        message(FATAL_ERROR "readelf cannot read ${file}: ${errors}")
    endif()
    execute_process(COMMAND ldd "${file}" RESULT_VARIABLE listed OUTPUT_VARIABLE loaded ERROR_VARIABLE errors)
    if(NOT listed EQUAL 0)
        message(FATAL_ERROR "ldd cannot list the libraries of ${file}: ${errors}")
    endif()
    string(REGEX MATCHALL "libQt[^] \t\n]*" found "${needed}\n${loaded}")
    list(REMOVE_DUPLICATES found)
    set(${out} "${found}" PARENT_SCOPE)
endfunction()

set(failures)
foreach(program IN LISTS PROGRAMS)
    qt_libraries("${program}" found)
    if(found)
        list(JOIN found ", " names)
        list(APPEND failures "${program} loads ${names}")
    endif()
endforeach()
if(WITNESS)
    qt_libraries("${WITNESS}" found)
    if(NOT found)
        list(APPEND failures "the check finds no Qt library in ${WITNESS}, which uses Qt: it cannot see them")
    endif()
endif()

if(failures)
    list(JOIN failures "\n  " text)
    message(FATAL_ERROR "Qt where there is none:\n  ${text}")
endif()
message(STATUS "No Qt library in ${PROGRAMS}")
