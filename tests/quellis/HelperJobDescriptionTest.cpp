#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "Quellis/protocol/HelperInfo.h"

namespace {

std::string jobDescription() {
    std::ifstream file(MORVANE_SOURCE_DIR "/resources/dev.morvane.fancontrol.helper.plist", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// The first string after the key, as install-helper.sh reads it.
std::string stringAfter(const std::string& plist, const std::string& key) {
    const std::regex entry("<key>" + key + R"(</key>\s*(?:<array>\s*)?<string>([^<]*)</string>)");
    std::smatch match;
    return std::regex_search(plist, match, entry) ? match[1].str() : std::string{};
}

// The installer and the job description take these paths from the file; the
// application looks for the helper and its log where HelperInfo says.
TEST(HelperJobDescription, NamesTheLabelProgramAndLogTheApplicationExpects) {
    const std::string plist = jobDescription();
    ASSERT_FALSE(plist.empty());
    EXPECT_EQ(stringAfter(plist, "Label"), HelperInfo::label);
    EXPECT_EQ(stringAfter(plist, "ProgramArguments"), HelperInfo::installedPath);
    EXPECT_EQ(stringAfter(plist, "StandardErrorPath"), HelperInfo::logPath);
}

}  // namespace
