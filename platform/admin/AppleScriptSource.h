#pragma once
// Reading the one AppleScript form the administrator runner accepts:
//
//   do shell script <string> with administrator privileges [with prompt <string>]
//
// Words are separated by blanks or tabs; blanks, tabs and line breaks may lead
// and trail. A string literal is written between double quotes; inside it a
// backslash starts one of the escapes \" \\ \n \r \t, and any other character
// after a backslash is an error. Nothing is guessed: anything else is an error.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace admin {

struct ShellScript {
    std::string command;
    std::optional<std::string> prompt;

    bool operator==(const ShellScript&) const = default;
};

struct SyntaxError {
    std::string message;
};

std::variant<ShellScript, SyntaxError> parseShellScript(std::string_view source);

}  // namespace admin
