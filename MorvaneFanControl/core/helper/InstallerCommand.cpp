/*
 * Builds the installer's command text in two layers: shell quoting of each word first, then
 * AppleScript string escaping around the whole line.
 */
#include "MorvaneFanControl/core/helper/InstallerCommand.h"

namespace morvane::InstallerCommand {

// Inside single quotes the shell takes everything literally, so a quote ends the quoting, adds an
// escaped quote and reopens it: it's becomes 'it'\''s'.
std::string shellWord(std::string_view item) {
    std::string word = "'";
    for (const char c : item) {
        if (c == '\'')
            word += "'\\''";
        else
            word += c;
    }
    return word + "'";
}

std::string commandLine(const std::filesystem::path& script, const std::vector<std::string>& arguments) {
    std::string line = shellWord(script.string());
    for (const auto& argument : arguments) line += " " + shellWord(argument);
    return line;
}

std::string appleScript(std::string_view commandLine, std::string_view prompt) {
    std::string source = "do shell script \"";
    for (const char c : commandLine) {
        if (c == '\\')
            source += "\\\\";
        else if (c == '"')
            source += "\\\"";
        else
            source += c;
    }
    source += "\" with administrator privileges with prompt \"";
    // Double quotes in the prompt are replaced, not escaped; backslashes pass unchanged.
    for (const char c : prompt) source += c == '"' ? '\'' : c;
    return source + "\"";
}

}  // namespace morvane::InstallerCommand
