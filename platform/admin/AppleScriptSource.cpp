/*
 * Parses the single accepted AppleScript form with a forward-only cursor over the source. Reader
 * skips blanks, matches words and decodes string literals, and parseShellScript calls these in the
 * form's fixed order. The first mismatch becomes a SyntaxError with the "AppleScript syntax error:
 * " prefix. Reader holds a string_view, so the source must outlive it.
 */
#include "platform/admin/AppleScriptSource.h"

namespace admin {

namespace {

class Reader {
public:
    explicit Reader(std::string_view source) : source_(source) {}

    bool atEnd() const { return position_ == source_.size(); }

    void skipBlanks() {
        while (!atEnd() && (source_[position_] == ' ' || source_[position_] == '\t')) ++position_;
    }

    // Unlike skipBlanks, this also passes line breaks; parseShellScript uses it only before the
    // first word and after the last part, where line breaks may appear.
    void skipTrailing() {
        while (!atEnd() && (source_[position_] == ' ' || source_[position_] == '\t' || source_[position_] == '\n' ||
                            source_[position_] == '\r')) {
            ++position_;
        }
    }

    // One word, followed by a blank, a tab, a double quote or the end.
    bool word(std::string_view expected) {
        skipBlanks();
        // substr stops at the end of the source, so a word too long for the remaining text
        // compares short and fails instead of reading past the end.
        if (source_.substr(position_, expected.size()) != expected) return false;
        const std::size_t after = position_ + expected.size();
        // The word must end at a separator, so "do" does not match the start of "dot"; a line
        // break also ends it, because trailing line breaks may follow the last word.
        if (after < source_.size() && source_[after] != ' ' && source_[after] != '\t' && source_[after] != '"' &&
            source_[after] != '\n' && source_[after] != '\r') {
            return false;
        }
        position_ = after;
        return true;
    }

    // Matches a phrase word by word, so any run of blanks or tabs may separate its words; "with
    // prompt" becomes word("with") and then word("prompt"). On failure the position stays after
    // the words already matched.
    bool words(std::string_view phrase) {
        while (!phrase.empty()) {
            const std::size_t blank = phrase.find(' ');
            if (!word(phrase.substr(0, blank))) return false;
            phrase = blank == std::string_view::npos ? std::string_view{} : phrase.substr(blank + 1);
        }
        return true;
    }

    // A string literal; none with the reason in error.
    std::optional<std::string> literal(std::string& error) {
        skipBlanks();
        if (atEnd() || source_[position_] != '"') {
            error = "expected a string";
            return std::nullopt;
        }
        ++position_;
        std::string text;
        while (!atEnd()) {
            const char c = source_[position_++];
            if (c == '"') return text;
            if (c != '\\') {
                text += c;
                continue;
            }
            // A backslash as the last character of the source leaves the string unclosed.
            if (atEnd()) break;
            switch (source_[position_++]) {
                case '"': text += '"'; break;
                case '\\': text += '\\'; break;
                case 'n': text += '\n'; break;
                case 'r': text += '\r'; break;
                case 't': text += '\t'; break;
                default:
                    // position_ was already advanced, so position_ - 1 is the character that
                    // followed the backslash.
                    error = "unknown escape \\" + std::string(1, source_[position_ - 1]) + " in a string";
                    return std::nullopt;
            }
        }
        error = "a string is not closed";
        return std::nullopt;
    }

private:
    std::string_view source_;
    std::size_t position_ = 0;
};

SyntaxError syntaxError(const std::string& what) { return {"AppleScript syntax error: " + what}; }

}  // namespace

std::variant<ShellScript, SyntaxError> parseShellScript(std::string_view source) {
    Reader reader(source);
    reader.skipTrailing();
    if (!reader.words("do shell script")) return syntaxError("expected \"do shell script\"");
    std::string error;
    auto command = reader.literal(error);
    if (!command) return syntaxError(error);
    if (!reader.words("with administrator privileges"))
        return syntaxError("expected \"with administrator privileges\"");
    ShellScript script{std::move(*command), std::nullopt};
    reader.skipBlanks();
    // If "with" matches but "prompt" does not, the cursor is left after "with", and the leftover
    // text is then rejected as unexpected text after the command.
    if (!reader.atEnd() && reader.words("with prompt")) {
        auto prompt = reader.literal(error);
        if (!prompt) return syntaxError(error);
        script.prompt = std::move(*prompt);
    }
    reader.skipTrailing();
    if (!reader.atEnd()) return syntaxError("unexpected text after the command");
    // The escapes cannot produce a NUL, but the source itself can hold one; a C-string argument
    // would cut such a command short.
    if (script.command.find('\0') != std::string::npos) return syntaxError("the command contains a NUL character");
    return script;
}

}  // namespace admin
