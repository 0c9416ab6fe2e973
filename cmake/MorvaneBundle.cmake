# Layout of the application bundle in the build folder:
#   Morvane Fan Control.app/Contents/{Info.plist,MacOS/,Resources/}
set(MORVANE_BUNDLE_DIR "${CMAKE_BINARY_DIR}/Morvane Fan Control.app")
set(MORVANE_BUNDLE_CONTENTS "${MORVANE_BUNDLE_DIR}/Contents")
set(MORVANE_BUNDLE_MACOS "${MORVANE_BUNDLE_CONTENTS}/MacOS")
set(MORVANE_BUNDLE_RESOURCES "${MORVANE_BUNDLE_CONTENTS}/Resources")
file(MAKE_DIRECTORY "${MORVANE_BUNDLE_MACOS}" "${MORVANE_BUNDLE_RESOURCES}")

# Places an executable target inside the bundle, beside the application; the
# bundle's signature covers it.
function(morvane_bundle_executable target)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${MORVANE_BUNDLE_MACOS}")
    set_property(GLOBAL APPEND PROPERTY MORVANE_BUNDLE_PARTS ${target})
endfunction()

# Names a target that copies files into the bundle; the bundle is signed after it.
function(morvane_bundle_content target)
    set_property(GLOBAL APPEND PROPERTY MORVANE_BUNDLE_PARTS ${target})
endfunction()

execute_process(
    COMMAND git rev-parse --short=12 HEAD
    WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}"
    OUTPUT_VARIABLE MORVANE_COMMIT
    OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_QUIET)
if(NOT MORVANE_COMMIT)
    set(MORVANE_COMMIT "unknown")
endif()
