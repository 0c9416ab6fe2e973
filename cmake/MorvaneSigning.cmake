# Build-time code signing.
#
# The build signs its programs with a development identity that the signing
# tool generates once into the build folder (MORVANE_SIGNING_DIR: a private key
# and a self-signed certificate, never committed and never built into a
# program), so a default build is strong: the helper pins the certificate.
# MORVANE_ADHOC_SIGNING=ON signs everything ad hoc instead (identifier-only
# checks), for a development build that wants exactly that.
#
#   morvane_sign(<target> IDENTIFIER <id> [BUNDLE <folder>] [ADHOC])
#
# signs the executable target after every link; with BUNDLE it signs the whole
# bundle folder (main executable: the target) once everything that goes into the
# bundle is built: every part registered with morvane_bundle_executable or
# morvane_bundle_content (MorvaneBundle.cmake), and their own signatures.
# ADHOC signs this one target ad hoc whatever the option says. Every signed
# program or bundle calls morvane_sign itself; nothing is signed behind its back.
#
# Set for users: MORVANE_SIGNING_DIR, MORVANE_SIGNING_MODE ("certificate" or
# "adhoc"), and the target morvane_signing_identity.

option(MORVANE_ADHOC_SIGNING "Sign the programs ad hoc instead of with the development identity" OFF)

set(MORVANE_SIGNING_DIR "${CMAKE_BINARY_DIR}/signing" CACHE INTERNAL "Development signing identity")
if(MORVANE_ADHOC_SIGNING)
    set(MORVANE_SIGNING_MODE "adhoc")
else()
    set(MORVANE_SIGNING_MODE "certificate")
endif()

# The identity is generated once; the tool keeps a valid identity it finds.
add_custom_target(morvane_signing_identity
    COMMAND morvane-codesign identity "${MORVANE_SIGNING_DIR}"
    COMMENT "Development signing identity in ${MORVANE_SIGNING_DIR}"
    VERBATIM)

function(_morvane_sign_arguments out adhoc)
    if(adhoc OR MORVANE_ADHOC_SIGNING)
        set(${out} --adhoc PARENT_SCOPE)
    else()
        set(${out} --identity "${MORVANE_SIGNING_DIR}" PARENT_SCOPE)
    endif()
endfunction()

function(morvane_sign target)
    cmake_parse_arguments(PARSE_ARGV 1 SIGN "ADHOC" "IDENTIFIER;BUNDLE" "")
    if(NOT SIGN_IDENTIFIER)
        message(FATAL_ERROR "morvane_sign(${target}): IDENTIFIER is required")
    endif()
    get_target_property(signed ${target} MORVANE_SIGNED)
    if(signed)
        message(FATAL_ERROR "morvane_sign(${target}): already signed")
    endif()
    set_property(TARGET ${target} PROPERTY MORVANE_SIGNED TRUE)
    _morvane_sign_arguments(how "${SIGN_ADHOC}")

    if(SIGN_BUNDLE)
        # Runs on every build after everything placed in the bundle (see
        # _morvane_finish_signing), since the bundle's files come from many targets.
        set(signature_target ${target}_bundle_signature)
        add_custom_target(${signature_target} ALL
            COMMAND morvane-codesign sign --identifier "${SIGN_IDENTIFIER}" ${how}
                    --main "$<TARGET_FILE:${target}>" "${SIGN_BUNDLE}"
            COMMENT "Signing ${SIGN_BUNDLE} as ${SIGN_IDENTIFIER}"
            VERBATIM)
        add_dependencies(${signature_target} ${target} morvane-codesign)
        if(NOT SIGN_ADHOC AND NOT MORVANE_ADHOC_SIGNING)
            add_dependencies(${signature_target} morvane_signing_identity)
        endif()
        set_property(GLOBAL APPEND PROPERTY MORVANE_BUNDLE_SIGNATURES "${signature_target}|${SIGN_BUNDLE}")
        return()
    endif()

    get_target_property(target_dir ${target} SOURCE_DIR)
    set(command morvane-codesign sign --identifier "${SIGN_IDENTIFIER}" ${how} "$<TARGET_FILE:${target}>")
    add_dependencies(${target} morvane-codesign)
    if(NOT SIGN_ADHOC AND NOT MORVANE_ADHOC_SIGNING)
        add_dependencies(${target} morvane_signing_identity)
    endif()
    if(target_dir STREQUAL CMAKE_CURRENT_SOURCE_DIR)
        add_custom_command(TARGET ${target} POST_BUILD COMMAND ${command} VERBATIM)
    else()
        # A target of another folder cannot take a post-build step from here:
        # sign it in a step of its own after each link.
        set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${target}.signed")
        add_custom_command(OUTPUT "${stamp}"
            COMMAND ${command}
            COMMAND ${CMAKE_COMMAND} -E touch "${stamp}"
            DEPENDS ${target}
            COMMENT "Signing ${target} as ${SIGN_IDENTIFIER}"
            VERBATIM)
        add_custom_target(${target}_signature ALL DEPENDS "${stamp}")
        set_property(TARGET ${target} PROPERTY MORVANE_SIGNATURE_TARGET ${target}_signature)
    endif()
endfunction()

# A bundle is signed after every part placed in it and after their own
# signatures. The parts register themselves as they are defined, some after the
# bundle's main executable, so the dependencies are added once all are known.
function(_morvane_finish_signing)
    get_property(bundles GLOBAL PROPERTY MORVANE_BUNDLE_SIGNATURES)
    get_property(parts GLOBAL PROPERTY MORVANE_BUNDLE_PARTS)
    foreach(entry IN LISTS bundles)
        string(REPLACE "|" ";" fields "${entry}")
        list(GET fields 0 signature_target)
        foreach(part IN LISTS parts)
            add_dependencies(${signature_target} ${part})
            get_target_property(own ${part} MORVANE_SIGNATURE_TARGET)
            if(own)
                add_dependencies(${signature_target} ${own})
            endif()
        endforeach()
    endforeach()
endfunction()

cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL _morvane_finish_signing)
