#pragma once
// Runs a command line with administrator rights, the way an AppleScript
// `do shell script "..." with administrator privileges` does.
//
// The source must be exactly one of
//
//   do shell script "<command>" with administrator privileges
//   do shell script "<command>" with administrator privileges with prompt "<prompt>"
//
// with AppleScript string literals (see AppleScriptSource.h); any other source
// fails with a syntax-error message and runs nothing. The command runs through
// `/bin/sh -c` as root: directly when this process is root already, otherwise
// through the elevator program (pkexec), which asks for permission. The
// elevator clears the environment, so SIMMAC_ROOT is passed on explicitly.
//
// Blocking: call it off the main thread. Safe to call from several threads.

#include <filesystem>
#include <string>
#include <string_view>

namespace admin {

struct Result {
    // The command ran and exited with status 0.
    bool ok = false;
    // On success the command's standard output (without a final line feed);
    // on failure what went wrong: the command's standard error and exit status,
    // a syntax error of the source, or, when the authentication dialog was
    // dismissed, a text containing "-128" (user cancelled).
    std::string message;
};

// The text of a dismissed authentication dialog.
inline constexpr std::string_view userCancelledMessage = "User canceled. (-128)";

// How the command gets its rights.
struct Runner {
    // Asks for permission and runs its arguments as root, with pkexec's exit
    // statuses: 126 when the dialog was dismissed, 127 when permission was refused.
    std::filesystem::path elevator = "/usr/bin/pkexec";
    // Runs the command directly when this process is root already. Off, every
    // command goes through the elevator.
    bool directWhenRoot = true;
};

Result runAppleScript(std::string_view source);
Result runAppleScript(std::string_view source, const Runner& runner);

}  // namespace admin
