/*
 * Parses the two accepted requirement forms in two passes. tokenize splits the text into words,
 * quoted texts, H-quoted hashes and equals signs, and parse then matches exactly two or seven
 * tokens against the fixed shape. Any character outside these tokens, such as a digit or a
 * parenthesis outside quotes, fails tokenizing.
 */
#include "platform/security/RequirementText.h"

#include <cctype>
#include <vector>

namespace security {

namespace {

struct Token {
    enum Kind { word, text, hash, equals } kind;
    std::string value;
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Reads a quoted text starting at the quote; none when it is not closed or holds
// a character that is not allowed.
std::optional<std::string> quoted(std::string_view input, std::size_t& at) {
    ++at;  // the opening quote
    std::string value;
    while (at < input.size() && input[at] != '"') {
        const auto c = static_cast<unsigned char>(input[at]);
        // There are no escapes, so a backslash is refused outright, as are control characters; a
        // quote ends the text instead of being part of it.
        if (c == '\\' || c < 0x20 || c == 0x7F) return std::nullopt;
        value += input[at++];
    }
    // The end was reached without a closing quote.
    if (at >= input.size()) return std::nullopt;
    ++at;  // the closing quote
    return value;
}

std::optional<std::vector<Token>> tokenize(std::string_view input) {
    std::vector<Token> tokens;
    std::size_t at = 0;
    while (at < input.size()) {
        const char c = input[at];
        if (isBlank(c)) {
            ++at;
        } else if (c == '=') {
            tokens.push_back({Token::equals, {}});
            ++at;
        } else if (c == '"') {
            auto value = quoted(input, at);
            if (!value) return std::nullopt;
            tokens.push_back({Token::text, std::move(*value)});
        } else if (c == 'H' && at + 1 < input.size() && input[at + 1] == '"') {
            ++at;
            auto value = quoted(input, at);
            if (!value) return std::nullopt;
            tokens.push_back({Token::hash, std::move(*value)});
        } else if (std::isalpha(static_cast<unsigned char>(c))) {
            std::string word;
            while (at < input.size() && std::isalpha(static_cast<unsigned char>(input[at]))) word += input[at++];
            tokens.push_back({Token::word, std::move(word)});
        } else {
            return std::nullopt;
        }
    }
    return tokens;
}

bool isWord(const Token& token, std::string_view word) { return token.kind == Token::word && token.value == word; }

std::optional<std::string> leafHashValue(const std::string& value) {
    if (value.size() != 40) return std::nullopt;
    std::string upper;
    for (const char c : value) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
        // Normalized to uppercase, so a hash written in lowercase pins the same certificate.
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return upper;
}

}  // namespace

std::optional<RequirementText> RequirementText::parse(std::string_view text) {
    const auto tokens = tokenize(text);
    if (!tokens || tokens->size() < 2) return std::nullopt;
    const auto& t = *tokens;
    if (!isWord(t[0], "identifier") || t[1].kind != Token::text || t[1].value.empty()) return std::nullopt;
    RequirementText requirement{t[1].value, std::nullopt};
    // Two tokens is the identifier-only form; any other count except seven is refused below.
    if (t.size() == 2) return requirement;
    if (t.size() != 7 || !isWord(t[2], "and") || !isWord(t[3], "certificate") || !isWord(t[4], "leaf") ||
        t[5].kind != Token::equals || t[6].kind != Token::hash)
        return std::nullopt;
    // The hash text must be exactly 40 hex digits; other lengths or characters fail.
    requirement.leafHash = leafHashValue(t[6].value);
    if (!requirement.leafHash) return std::nullopt;
    return requirement;
}

}  // namespace security
