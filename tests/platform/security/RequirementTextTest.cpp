/*
 * Checks the parser for requirement texts of exactly two forms. The first is an identifier in
 * double quotes. The second adds "and certificate leaf = H" followed by a quoted 40-digit
 * hexadecimal hash. A successful parse yields the identifier and the hash in upper case, or no
 * hash for the first form. Any other text gives an empty result.
 */
#include <gtest/gtest.h>

#include "platform/security/RequirementText.h"

namespace {

using security::RequirementText;

// Forty hexadecimal digits, the length the leaf form demands. The refused cases drop one digit,
// add one, or swap one for G.
const std::string hash = "0123456789ABCDEF0123456789ABCDEF01234567";

TEST(RequirementText, TheTwoFormsCompile) {
    struct Case {
        std::string text;
        std::string identifier;
        std::optional<std::string> leaf;
    };
    const std::vector<Case> cases{
        {R"(identifier "dev.morvane.fancontrol")", "dev.morvane.fancontrol", std::nullopt},
        {R"(identifier "dev.morvane.fancontrol" and certificate leaf = H")" + hash + "\"", "dev.morvane.fancontrol",
         hash},
        // Blanks are free between tokens; hexadecimal digits in either case.
        {"  identifier\t\"a b\"  and certificate leaf=H\"0123456789abcdef0123456789abcdef01234567\" ", "a b", hash},
    };
    for (const auto& c : cases) {
        const auto parsed = RequirementText::parse(c.text);
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(parsed->identifier, c.identifier);
        EXPECT_EQ(parsed->leafHash, c.leaf);
    }
}

TEST(RequirementText, AnythingElseDoesNotCompile) {
    // Refused: missing or empty quotes, an escaped quote or a line break inside the identifier, a
    // dangling "and", an "or", a wrong hash length or digit, a hash without H, another certificate
    // field, trailing clauses, other keywords and stray punctuation.
    const std::vector<std::string> texts{
        "",
        "identifier",
        "identifier dev.morvane.fancontrol",
        R"(identifier "")",
        R"(identifier "unterminated)",
        R"(identifier "a\"b")",
        "identifier \"a\nb\"",
        R"(identifier "a" and)",
        R"(identifier "a" or certificate leaf = H")" + hash + "\"",
        R"(identifier "a" and certificate leaf = H")" + hash.substr(1) + "\"",
        R"(identifier "a" and certificate leaf = H")" + hash + "0\"",
        R"(identifier "a" and certificate leaf = H")" + hash.substr(1) + "G\"",
        R"(identifier "a" and certificate leaf = ")" + hash + "\"",
        R"(identifier "a" and certificate root = H")" + hash + "\"",
        R"(identifier "a" and certificate leaf = H")" + hash + R"(" and identifier "b")",
        R"(anchor apple)",
        R"(identifier "a" identifier "b")",
        R"(identifier "a";)",
    };
    for (const auto& text : texts) EXPECT_FALSE(RequirementText::parse(text)) << text;
}

}  // namespace
