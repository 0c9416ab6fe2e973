/*
 * Checks that CFormat::text gives what printf would for a pattern and its arguments, including
 * padding, a literal percent, empty and long results, and that it keeps a decimal point while the
 * process locale uses a decimal comma.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Quellis/support/CFormat.h"
#include "tests/support/TemporaryFolder.h"

namespace {

TEST(CFormat, FormatsAsPrintfDoes) {
    EXPECT_EQ(CFormat::text("%.1f °C", 71.46), "71.5 °C");
    EXPECT_EQ(CFormat::text("%04d-W%02d", 2026, 3), "2026-W03");
    EXPECT_EQ(CFormat::text("%.0f °C → %.0f %%", 80.0, 42.4), "80 °C → 42 %");
    EXPECT_EQ(CFormat::text("%s", ""), "");
    const std::string wide(300, 'x');
    // A 301-character result checks that long output comes back whole.
    EXPECT_EQ(CFormat::text("%s!", wide.c_str()), wide + "!");
}

// The application takes on the desktop's locale at start; a decimal comma
// there must not reach texts built with printf patterns.
TEST(CFormat, KeepsTheDecimalPointUnderADesktopLocaleWithADecimalComma) {
    testsupport::TemporaryFolder folder;
    const auto compiled = folder.path() / "pl_PL.UTF-8";
    const std::string command = "localedef -i pl_PL -f UTF-8 '" + compiled.string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0 || !std::filesystem::exists(compiled))
        GTEST_SKIP() << "localedef cannot build pl_PL here";
    // setlocale then looks for the locale just built in the temporary folder.
    setenv("LOCPATH", folder.path().c_str(), 1);
    ASSERT_NE(std::setlocale(LC_ALL, "pl_PL.UTF-8"), nullptr);
    char plain[16];
    std::snprintf(plain, sizeof plain, "%.1f", 71.5);
    // Proves snprintf itself now writes a comma, so the checks below mean something.
    EXPECT_EQ(std::string(plain), "71,5") << "the locale is not in force";

    EXPECT_EQ(CFormat::text("%.1f", 71.5), "71.5");
    EXPECT_EQ(CFormat::text("%.2f ms", 0.25), "0.25 ms");

    // Puts the process back to the C locale so later tests run without the comma.
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
}

}  // namespace
