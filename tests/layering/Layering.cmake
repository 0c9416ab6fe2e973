# Fails when a module includes what it may not: a module above it or beside
# it, Qt where the module has none, or Qt Widgets where it has no widgets.
#
#   module                      may include (besides itself)        Qt
#   platform                    -                                   no (but the desktop folders below)
#   csmc                        platform                            no
#   Quellis                     platform, csmc                      no
#   simmac, tools, vek_helper   platform, csmc, Quellis             no
#   MorvaneFanControl/core      platform, csmc, Quellis             without Widgets
#   MorvaneFanControl/ui        the above and core                  yes
#   MorvaneFanControl/screens   the above and ui                    yes
#   MorvaneFanControl/app       the above and screens               yes
#
# No module includes the tests or the benchmarks. A project header is named
# from the repository root ("Quellis/smc/SMC.h") or from the including file's
# folder ("Frame.h", "../../Quellis/smc/SMC.h"): a name that finds a file
# there counts as that file. Qt headers are the
# ones named like Qt's (<QString>, <QtCore/QString>, <qglobal.h>) and every
# name in the Qt include folders given; Qt Widgets headers are those of the
# widget modules (<QtWidgets/...>, <QtSvgWidgets/...>) and the names in the
# widget modules' folders given.
#
# Run with:
#   cmake -DROOT=<source tree> [-DQT_INCLUDES=<folder>|...] [-DWIDGETS=<widget module folder>|...] -P Layering.cmake
# tests/layering/LayeringWitness.cmake runs it over trees with one forbidden
# include of each kind.
cmake_minimum_required(VERSION 3.25)

if(NOT IS_DIRECTORY "${ROOT}")
    message(FATAL_ERROR "No source tree at '${ROOT}'")
endif()

# Folders of platform that stand in for desktop services and may use Qt.
set(desktop_platform_folders)

set(modules platform csmc Quellis simmac tools vek_helper
    MorvaneFanControl/core MorvaneFanControl/ui MorvaneFanControl/screens MorvaneFanControl/app)
set(below_platform)
set(below_csmc platform)
set(below_Quellis platform csmc)
set(below_simmac platform csmc Quellis)
set(below_tools platform csmc Quellis)
set(below_vek_helper platform csmc Quellis)
set(below_MorvaneFanControl/core platform csmc Quellis)
set(below_MorvaneFanControl/ui platform csmc Quellis MorvaneFanControl/core)
set(below_MorvaneFanControl/screens platform csmc Quellis MorvaneFanControl/core MorvaneFanControl/ui)
set(below_MorvaneFanControl/app
    platform csmc Quellis MorvaneFanControl/core MorvaneFanControl/ui MorvaneFanControl/screens)
# How much Qt each module may include: none, core (everything but Widgets), all.
set(qt_platform none)
set(qt_csmc none)
set(qt_Quellis none)
set(qt_simmac none)
set(qt_tools none)
set(qt_vek_helper none)
set(qt_MorvaneFanControl/core core)
set(qt_MorvaneFanControl/ui all)
set(qt_MorvaneFanControl/screens all)
set(qt_MorvaneFanControl/app all)

string(REPLACE "|" ";" QT_INCLUDES "${QT_INCLUDES}")
string(REPLACE "|" ";" WIDGETS "${WIDGETS}")

# The header names in Qt's include folders.
set(qt_names)
foreach(folder IN LISTS QT_INCLUDES)
    file(GLOB names RELATIVE "${folder}" "${folder}/Q*" "${folder}/q*.h")
    list(APPEND qt_names ${names})
endforeach()
set(widget_names)
foreach(folder IN LISTS WIDGETS)
    file(GLOB names RELATIVE "${folder}" "${folder}/*")
    if(NOT names)
        message(FATAL_ERROR "No Qt Widgets headers in ${folder}: the check cannot see them")
    endif()
    list(APPEND widget_names ${names})
endforeach()

function(qt_kind included out)
    set(kind "")
    if(included MATCHES "^Qt[A-Za-z0-9]*Widgets/")
        set(kind widgets)
    elseif(included MATCHES "^Qt[A-Za-z0-9]*/" OR included MATCHES "^Qt[A-Z][A-Za-z0-9]*$")
        set(kind qt)
    elseif(NOT included MATCHES "/")
        list(FIND widget_names "${included}" widget)
        list(FIND qt_names "${included}" named)
        if(NOT widget EQUAL -1)
            set(kind widgets)
        elseif(NOT named EQUAL -1 OR included MATCHES "^Q[A-Z][A-Za-z0-9]*$" OR included MATCHES "^q[a-z0-9_]+\\.h$")
            set(kind qt)
        endif()
    endif()
    set(${out} "${kind}" PARENT_SCOPE)
endfunction()

# The module a project include names, or nothing for other headers.
function(module_of included out)
    set(found "")
    foreach(module IN LISTS modules)
        if(included MATCHES "^${module}/")
            set(found "${module}")
        endif()
    endforeach()
    if(NOT found AND included MATCHES "^(MorvaneFanControl|tests|benchmarks)/")
        set(found "${CMAKE_MATCH_1}")
    endif()
    set(${out} "${found}" PARENT_SCOPE)
endfunction()

set(failures)
set(seen_project FALSE)
foreach(module IN LISTS modules)
    file(GLOB_RECURSE files "${ROOT}/${module}/*.h" "${ROOT}/${module}/*.cpp" "${ROOT}/${module}/*.c")
    foreach(file IN LISTS files)
        file(RELATIVE_PATH where "${ROOT}" "${file}")
        set(qt_allowed ${qt_${module}})
        if(module STREQUAL "platform")
            foreach(folder IN LISTS desktop_platform_folders)
                if(where MATCHES "^platform/${folder}/")
                    set(qt_allowed all)
                endif()
            endforeach()
        endif()
        file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
        foreach(line IN LISTS lines)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*$" "\\1" included "${line}")
            # A name beside the including file is that file, wherever it lies.
            get_filename_component(folder "${file}" DIRECTORY)
            get_filename_component(beside "${included}" ABSOLUTE BASE_DIR "${folder}")
            if(EXISTS "${beside}" AND NOT IS_DIRECTORY "${beside}")
                file(RELATIVE_PATH named "${ROOT}" "${beside}")
                module_of("${named}" target)
            else()
                module_of("${included}" target)
            endif()
            if(target)
                set(seen_project TRUE)
                list(FIND below_${module} "${target}" allowed)
                if(NOT target STREQUAL module AND allowed EQUAL -1)
                    list(APPEND failures "${where} includes ${included}: ${module}/ may not include ${target}/")
                endif()
                continue()
            endif()
            qt_kind("${included}" kind)
            if(kind AND qt_allowed STREQUAL "none")
                list(APPEND failures "${where} includes ${included}, a Qt header: ${module}/ uses no Qt")
            elseif(kind STREQUAL "widgets" AND qt_allowed STREQUAL "core")
                list(APPEND failures "${where} includes ${included}, a Qt Widgets header: ${module}/ has no widgets")
            endif()
        endforeach()
    endforeach()
endforeach()
if(NOT seen_project)
    list(APPEND failures "no module includes a header of the project: the check cannot see them")
endif()

if(failures)
    list(JOIN failures "\n  " text)
    message(FATAL_ERROR "Layering broken:\n  ${text}")
endif()
message(STATUS "Modules of ${ROOT} include only downward, and Qt only where they may")
