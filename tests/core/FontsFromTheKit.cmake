# Fails when a font is made anywhere but in the kit's font file: a screen, a
# chart or another component that asks the theme for its display font, sizes a
# font itself or names a family would bypass the kit's rule that a point is a
# device-independent pixel, and its fallback order. A witness shows that the
# check still sees the calls where they belong.
# Run with: cmake -DAPPLICATION=<MorvaneFanControl folder> -P FontsFromTheKit.cmake
cmake_minimum_required(VERSION 3.25)

set(kit_fonts "ui/kit/Fonts.cpp")
set(forbidden
    "Theme::display[ \t]*\\("
    "setPointSizeF?[ \t]*\\("
    "setPixelSize[ \t]*\\("
    "setFamil(y|ies)[ \t]*\\("
    "QFontDatabase::systemFont"
    "QFont[ \t]*[({][ \t]*(QStringLiteral|QString|\"|u\")")

# The lines of a file that make a font, as "file:line: text" entries; comments are skipped.
function(font_calls file out)
    file(STRINGS "${file}" lines)
    set(found)
    set(number 0)
    foreach(line IN LISTS lines)
        math(EXPR number "${number} + 1")
        string(REGEX REPLACE "//.*$" "" code "${line}")
        foreach(pattern IN LISTS forbidden)
            if(code MATCHES "${pattern}")
                string(STRIP "${code}" code)
                list(APPEND found "${file}:${number}: ${code}")
                break()
            endif()
        endforeach()
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

set(failures)
file(GLOB_RECURSE files RELATIVE "${APPLICATION}" "${APPLICATION}/ui/*.h" "${APPLICATION}/ui/*.cpp"
     "${APPLICATION}/screens/*.h" "${APPLICATION}/screens/*.cpp" "${APPLICATION}/app/*.h" "${APPLICATION}/app/*.cpp")
foreach(file IN LISTS files)
    if(file STREQUAL kit_fonts)
        continue()
    endif()
    font_calls("${APPLICATION}/${file}" found)
    list(APPEND failures ${found})
endforeach()

# The witness: the kit's font file sizes fonts and asks the theme.
font_calls("${APPLICATION}/${kit_fonts}" witness)
if(NOT witness MATCHES "setPointSizeF" OR NOT witness MATCHES "Theme::display")
    list(APPEND failures "${kit_fonts} neither sizes a font nor asks the theme: the check cannot see them")
endif()

if(failures)
    list(JOIN failures "\n  " text)
    message(FATAL_ERROR "Fonts made outside ${kit_fonts}:\n  ${text}")
endif()
message(STATUS "Every font of ${APPLICATION} comes from ${kit_fonts}")
