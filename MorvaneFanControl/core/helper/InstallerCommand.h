#pragma once
// The texts the installer builds: the script's command line of single-quoted
// shell words, and the AppleScript that runs it with administrator rights.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace morvane::InstallerCommand {

// "'" + the item with every "'" written "'\''" + "'".
std::string shellWord(std::string_view item);
// The script's path followed by the arguments, each a shell word, joined by single blanks.
std::string commandLine(const std::filesystem::path& script, const std::vector<std::string>& arguments);
// do shell script "<command line>" with administrator privileges with prompt "<prompt>":
// in the command line every backslash doubled and then every double quote
// preceded by a backslash; in the prompt every double quote made a single quote.
std::string appleScript(std::string_view commandLine, std::string_view prompt);

}  // namespace morvane::InstallerCommand
