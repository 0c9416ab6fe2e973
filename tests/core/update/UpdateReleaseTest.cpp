// Reading the release manifest: strict about the keys it knows, blind to the rest.

#include <gtest/gtest.h>

#include "MorvaneFanControl/core/update/UpdateRelease.h"

namespace morvane {
namespace {

// Baseline manifest with every key the decoder knows; each test copies it and changes one thing,
// so a failure points at that single change. "size" and "notes" are the optional keys the next
// test removes or nulls.
const Json complete = {{"version", "2.1"},
                       {"build", 42},
                       {"sha", "abc"},
                       {"url", "https://example.com/a.zip"},
                       {"sha256", "AB12"},
                       {"size", 10},
                       {"notes", {"one", "two"}},
                       {"update", true}};

// A key the decoder does not know ("future", holding an object) must not make the manifest
// unreadable.
TEST(UpdateReleaseTest, ReadsEveryFieldAndIgnoresUnknownKeys) {
    auto json = complete;
    json["future"] = {{"anything", 1}};
    const auto release = UpdateRelease::decode(json);
    ASSERT_TRUE(release);
    EXPECT_EQ(release->build, 42);
    EXPECT_EQ(release->url, QUrl("https://example.com/a.zip"));
    EXPECT_EQ(release->notes, (std::vector<std::string>{"one", "two"}));
    // Encoding and decoding again must give an equal release, so every field written by encode is
    // read back unchanged.
    EXPECT_EQ(UpdateRelease::decode(release->encode()), release);
}

// An optional key may be absent ("size" erased) or explicitly null ("notes"); both decode to an
// empty optional rather than a refusal.
TEST(UpdateReleaseTest, OptionalFieldsMayBeMissingOrNull) {
    auto json = complete;
    json.erase("size");
    json["notes"] = nullptr;
    const auto release = UpdateRelease::decode(json);
    ASSERT_TRUE(release);
    EXPECT_FALSE(release->size);
    EXPECT_FALSE(release->notes);
    EXPECT_EQ(release->update, true);
}

TEST(UpdateReleaseTest, AWrongKnownKeyMakesItUnreadable) {
    // Each pair replaces one known key with a wrong type or an unusable value: a null version, a
    // string or fractional build, an empty URL, a URL with a space in its host, a list of notes
    // holding a number.
    const std::vector<std::pair<const char*, Json>> changes = {
        {"version", nullptr},  {"build", "42"},        {"build", 4.5},    {"sha", 1},
        {"url", ""},           {"url", "http://a b/"}, {"sha256", false}, {"size", "10"},
        {"notes", {"one", 2}}, {"notes", "one"},       {"update", "yes"},
    };
    for (const auto& [key, value] : changes) {
        auto json = complete;
        // Starting from the full manifest each time keeps earlier changes from masking later ones.
        json[key] = value;
        EXPECT_FALSE(UpdateRelease::decode(json)) << key << " = " << value.dump();
    }
    // Bodies that parse to something other than an object, or do not parse as JSON at all, give no
    // release.
    EXPECT_FALSE(UpdateRelease::fromBody("[1, 2]"));
    EXPECT_FALSE(UpdateRelease::fromBody("<html>"));
}

}  // namespace
}  // namespace morvane
