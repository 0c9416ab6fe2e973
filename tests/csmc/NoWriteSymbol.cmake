# Fails when any of FILES defines the symbol SYMBOL, or when WITNESS (a file
# that must define it) does not, which shows that the check itself still sees
# the symbol. Run with: cmake -DNM=... -DSYMBOL=... -DWITNESS=... -DFILES=a;b -P NoWriteSymbol.cmake
function(defines file result)
    execute_process(COMMAND "${NM}" --defined-only "${file}"
        OUTPUT_VARIABLE symbols ERROR_VARIABLE errors RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${NM} failed on ${file}: ${errors}")
    endif()
    if(symbols MATCHES "[ \t]${SYMBOL}\n")
        set(${result} TRUE PARENT_SCOPE)
    else()
        set(${result} FALSE PARENT_SCOPE)
    endif()
endfunction()

defines("${WITNESS}" found)
if(NOT found)
    message(FATAL_ERROR "${WITNESS} does not define ${SYMBOL}: the check cannot see it")
endif()
foreach(file IN LISTS FILES)
    defines("${file}" found)
    if(found)
        message(FATAL_ERROR "${file} defines ${SYMBOL}, which only the helper may contain")
    endif()
    message(STATUS "${file}: no ${SYMBOL}")
endforeach()
