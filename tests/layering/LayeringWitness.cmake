# Shows that the layering check still sees every kind of forbidden include:
# over a small tree in which every module includes what it may, the check
# passes; with one forbidden include added, of each kind in turn, it fails and
# names that include.
# Run with the arguments of Layering.cmake but ROOT, and -DWORK=<scratch folder>.
cmake_minimum_required(VERSION 3.25)

set(check "${CMAKE_CURRENT_LIST_DIR}/Layering.cmake")

# Every module including what it may: itself, the modules below, its Qt.
set(allowed
    "platform/xpc/Frame.h|platform/posix/FileDescriptor.h"
    "platform/xpc/Frame.cpp|Frame.h"
    "csmc/csmc.c|platform/iokit/IOKit.h"
    "Quellis/smc/SMC.h|csmc/csmc.h"
    "Quellis/smc/SMC.cpp|platform/json/Json.h"
    "simmac/Machine.cpp|Quellis/smc/FourCC.h"
    "tools/codesign/main.cpp|platform/security/Signer.h"
    "vek_helper/Service.cpp|Quellis/protocol/HelperInfo.h"
    "vek_helper/Service.h|asio.hpp"
    "MorvaneFanControl/core/model/AppModel.h|Quellis/smc/SMC.h"
    "MorvaneFanControl/core/model/AppModel.cpp|QObject"
    "MorvaneFanControl/core/model/Watch.cpp|QtNetwork/QLocalSocket"
    "MorvaneFanControl/ui/kit/Fonts.h|MorvaneFanControl/core/model/AppModel.h"
    "MorvaneFanControl/ui/kit/Fonts.cpp|QWidget"
    "MorvaneFanControl/screens/windows/MainView.h|MorvaneFanControl/ui/kit/Fonts.h"
    "MorvaneFanControl/screens/windows/MainView.cpp|QtWidgets/QLabel"
    "MorvaneFanControl/app/main.cpp|MorvaneFanControl/screens/windows/MainView.h")

# One forbidden include each: the including file, the include, and what the
# check must say about it.
set(forbidden
    # a lower module including a higher one
    "platform/iokit/IOKit.cpp|Quellis/smc/SMC.h|platform/ may not include Quellis/"
    "platform/xpc/Listener.cpp|vek_helper/Service.h|platform/ may not include vek_helper/"
    "platform/iokit/IOKit.cpp|../../Quellis/smc/SMC.h|platform/ may not include Quellis/"
    "vek_helper/Service.cpp|../MorvaneFanControl/core/model/AppModel.h|vek_helper/ may not include MorvaneFanControl/core/"
    "csmc/csmc.c|Quellis/smc/SMC.h|csmc/ may not include Quellis/"
    "Quellis/smc/SMC.cpp|simmac/Machine.h|Quellis/ may not include simmac/"
    "Quellis/l10n/L10n.cpp|MorvaneFanControl/core/model/AppModel.h|Quellis/ may not include MorvaneFanControl/core/"
    "vek_helper/Service.cpp|MorvaneFanControl/core/helper/HelperClient.h|vek_helper/ may not include MorvaneFanControl/core/"
    "MorvaneFanControl/core/model/AppModel.cpp|MorvaneFanControl/ui/kit/Fonts.h|MorvaneFanControl/core/ may not include MorvaneFanControl/ui/"
    "MorvaneFanControl/core/model/AppModel.cpp|MorvaneFanControl/app/AppDelegate.h|MorvaneFanControl/core/ may not include MorvaneFanControl/app/"
    "MorvaneFanControl/ui/kit/Fonts.cpp|MorvaneFanControl/screens/windows/MainView.h|MorvaneFanControl/ui/ may not include MorvaneFanControl/screens/"
    "MorvaneFanControl/screens/windows/MainView.cpp|MorvaneFanControl/app/AppDelegate.h|MorvaneFanControl/screens/ may not include MorvaneFanControl/app/"
    # a module including one beside it
    "vek_helper/Service.cpp|simmac/Machine.h|vek_helper/ may not include simmac/"
    "simmac/Machine.cpp|vek_helper/Service.h|simmac/ may not include vek_helper/"
    "tools/codesign/main.cpp|simmac/Machine.h|tools/ may not include simmac/"
    "MorvaneFanControl/core/model/AppModel.cpp|vek_helper/Service.h|MorvaneFanControl/core/ may not include vek_helper/"
    "MorvaneFanControl/core/model/AppModel.cpp|simmac/Machine.h|MorvaneFanControl/core/ may not include simmac/"
    # a module including the tests or the benchmarks
    "Quellis/smc/SMC.cpp|tests/support/ManualClock.h|Quellis/ may not include tests/"
    "MorvaneFanControl/screens/windows/MainView.cpp|benchmarks/lib/Figures.h|MorvaneFanControl/screens/ may not include benchmarks/"
    # Qt in a module without Qt, in each way Qt names its headers
    "platform/files/AtomicFile.cpp|QFile|platform/ uses no Qt"
    "csmc/csmc.c|QtCore/QString|csmc/ uses no Qt"
    "Quellis/smc/SMC.cpp|QString|Quellis/ uses no Qt"
    "Quellis/support/Date.cpp|qglobal.h|Quellis/ uses no Qt"
    "simmac/Machine.cpp|QCoreApplication|simmac/ uses no Qt"
    "tools/codesign/main.cpp|QtCore|tools/ uses no Qt"
    "vek_helper/Service.cpp|QLocalServer|vek_helper/ uses no Qt"
    "vek_helper/Service.h|QtNetwork/QLocalSocket|vek_helper/ uses no Qt"
    # Qt Widgets in the application's core
    "MorvaneFanControl/core/model/AppModel.cpp|QWidget|MorvaneFanControl/core/ has no widgets"
    "MorvaneFanControl/core/model/AppModel.h|QtWidgets/QLabel|MorvaneFanControl/core/ has no widgets"
    "MorvaneFanControl/core/theme/Theme.cpp|QSvgWidget|MorvaneFanControl/core/ has no widgets")

# A tree of the allowed includes, and the one extra include when given.
function(make_tree root extra)
    file(REMOVE_RECURSE "${root}")
    foreach(entry IN LISTS allowed extra)
        if(NOT entry)
            continue()
        endif()
        string(REPLACE "|" ";" fields "${entry}")
        list(GET fields 0 file)
        list(GET fields 1 included)
        file(APPEND "${root}/${file}" "#include <${included}>\n")
    endforeach()
endfunction()

function(run_check root out_result out_text)
    execute_process(COMMAND "${CMAKE_COMMAND}" "-DROOT=${root}" "-DQT_INCLUDES=${QT_INCLUDES}" "-DWIDGETS=${WIDGETS}"
                            -P "${check}"
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    set(${out_result} "${result}" PARENT_SCOPE)
    set(${out_text} "${output}${errors}" PARENT_SCOPE)
endfunction()

set(failures)
make_tree("${WORK}/allowed" "")
run_check("${WORK}/allowed" result text)
if(NOT result EQUAL 0)
    list(APPEND failures "the check refuses a tree of allowed includes:\n${text}")
endif()

set(case 0)
foreach(entry IN LISTS forbidden)
    math(EXPR case "${case} + 1")
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 file)
    list(GET fields 1 included)
    list(GET fields 2 expected)
    make_tree("${WORK}/case-${case}" "${file}|${included}")
    run_check("${WORK}/case-${case}" result text)
    string(FIND "${text}" "${file} includes ${included}" named)
    string(FIND "${text}" "${expected}" said)
    if(result EQUAL 0 OR named EQUAL -1 OR said EQUAL -1)
        list(APPEND failures "${file} including <${included}> is not seen as \"${expected}\":\n${text}")
    endif()
endforeach()

if(failures)
    list(JOIN failures "\n  " text)
    message(FATAL_ERROR "The layering check is blind:\n  ${text}")
endif()
message(STATUS "The layering check sees all ${case} forbidden includes")
