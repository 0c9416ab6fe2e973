# Read by CTest with the tests of a program that has a time-out (see
# morvane_test): stretches that time-out by MORVANE_TEST_TIME_FACTOR from the
# environment, as the tests' own waits are (tests/support/TimeLimits.h).
#   morvane_stretch_timeouts(<tests> <seconds> <factor when the environment sets none>)

# A factor as hundredths ("1.5" -> 150); empty when the text is no positive number.
function(morvane_factor_hundredths text out)
    set(${out} "" PARENT_SCOPE)
    if(NOT text MATCHES "^([0-9]*)(\\.([0-9]*))?$" OR text STREQUAL "" OR text STREQUAL ".")
        return()
    endif()
    set(whole "${CMAKE_MATCH_1}")
    set(fraction "${CMAKE_MATCH_3}00")
    string(SUBSTRING "${fraction}" 0 2 fraction)
    if(whole STREQUAL "")
        set(whole 0)
    endif()
    math(EXPR hundredths "${whole} * 100 + 1${fraction} - 100")
    if(hundredths GREATER 0)
        set(${out} ${hundredths} PARENT_SCOPE)
    endif()
endfunction()

function(morvane_stretch_timeouts tests seconds fallback)
    morvane_factor_hundredths("$ENV{MORVANE_TEST_TIME_FACTOR}" hundredths)
    if(NOT hundredths)
        morvane_factor_hundredths("${fallback}" hundredths)
    endif()
    math(EXPR timeout "(${seconds} * ${hundredths} + 99) / 100")
    foreach(test IN LISTS tests)
        set_tests_properties("${test}" PROPERTIES TIMEOUT ${timeout})
    endforeach()
endfunction()
