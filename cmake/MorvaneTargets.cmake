# How every target of the project is made.
#
# Sources: a target takes the files of its own folder, found by glob patterns
# relative to that folder and searched recursively (a new file needs no edit
# here). Without SOURCES a target takes every .cpp and .h below its folder; a
# folder that holds more than one target names each target's part by patterns
# (a plain file name is a pattern too). A pattern without wildcards that finds
# nothing is an error, and so is a target that ends up with no source.
#
#   morvane_library(<name> [INTERFACE] [SOURCES <pattern>...] [EXCLUDE <pattern>...])
#   morvane_executable(<name> [SOURCES <pattern>...] [EXCLUDE <pattern>...])
#
# A library is static, includes from the repository root
# (#include "Quellis/smc/SMC.h") and compiles with the project's warnings; an
# executable compiles with the warnings. Link them with target_link_libraries.

# Warnings every target of the project compiles with; errors with MORVANE_WERROR.
function(morvane_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
    if(MORVANE_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# The files of the current folder that the patterns find, minus the excluded ones.
function(morvane_sources out)
    cmake_parse_arguments(PARSE_ARGV 1 FIND "" "" "SOURCES;EXCLUDE")
    if(NOT FIND_SOURCES)
        set(FIND_SOURCES "*.cpp" "*.h")
    endif()
    set(found)
    foreach(pattern IN LISTS FIND_SOURCES)
        cmake_path(ABSOLUTE_PATH pattern BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" OUTPUT_VARIABLE where)
        file(GLOB_RECURSE matches CONFIGURE_DEPENDS "${where}")
        if(NOT matches AND NOT pattern MATCHES "[*?[]")
            message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}: no file ${pattern}")
        endif()
        list(APPEND found ${matches})
    endforeach()
    foreach(pattern IN LISTS FIND_EXCLUDE)
        cmake_path(ABSOLUTE_PATH pattern BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" OUTPUT_VARIABLE where)
        file(GLOB_RECURSE matches "${where}")
        if(matches)
            list(REMOVE_ITEM found ${matches})
        endif()
    endforeach()
    list(REMOVE_DUPLICATES found)
    set(${out} ${found} PARENT_SCOPE)
endfunction()

function(morvane_library name)
    cmake_parse_arguments(PARSE_ARGV 1 LIB "INTERFACE" "" "SOURCES;EXCLUDE")
    if(LIB_INTERFACE)
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE "${CMAKE_SOURCE_DIR}")
        return()
    endif()
    morvane_sources(sources SOURCES ${LIB_SOURCES} EXCLUDE ${LIB_EXCLUDE})
    list(FILTER sources INCLUDE REGEX "\\.(cpp|h)$")
    set(compiled ${sources})
    list(FILTER compiled INCLUDE REGEX "\\.cpp$")
    if(NOT compiled)
        message(FATAL_ERROR "morvane_library(${name}): no source file in ${CMAKE_CURRENT_SOURCE_DIR}")
    endif()
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}")
    morvane_warnings(${name})
endfunction()

function(morvane_executable name)
    cmake_parse_arguments(PARSE_ARGV 1 EXE "" "" "SOURCES;EXCLUDE")
    morvane_sources(sources SOURCES ${EXE_SOURCES} EXCLUDE ${EXE_EXCLUDE})
    if(NOT sources)
        message(FATAL_ERROR "morvane_executable(${name}): no source file in ${CMAKE_CURRENT_SOURCE_DIR}")
    endif()
    add_executable(${name} ${sources})
    morvane_warnings(${name})
endfunction()

# Adds every folder below the current one that has a CMakeLists.txt, in name
# order. A folder with sources but no CMakeLists.txt is an error, not skipped.
function(morvane_add_subfolders)
    file(GLOB folders LIST_DIRECTORIES true "${CMAKE_CURRENT_SOURCE_DIR}/*")
    list(SORT folders)
    foreach(folder IN LISTS folders)
        if(NOT IS_DIRECTORY "${folder}")
            continue()
        endif()
        if(EXISTS "${folder}/CMakeLists.txt")
            add_subdirectory("${folder}")
        else()
            file(GLOB_RECURSE stray "${folder}/*.cpp")
            if(stray)
                message(FATAL_ERROR "${folder} has sources but no CMakeLists.txt")
            endif()
        endif()
    endforeach()
endfunction()
