// The signing tool as the build and developers use it, and the programs the
// build signed with it.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/TemporaryFolder.h"

namespace {

namespace fs = std::filesystem;

// status is the command's exit code, or -1 when popen failed or the shell did not exit normally.
struct Run {
    int status;
    std::string output;
};

// Runs a shell command line built from quoted words only.
Run run(const std::string& command) {
    Run result{-1, {}};
    // Standard error is dropped, so output holds standard output only. The command goes through
    // the shell, so every path in it must come from quoted.
    FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe) return result;
    std::array<char, 4096> buffer{};
    std::size_t count;
    while ((count = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) result.output.append(buffer.data(), count);
    // pclose waits for the shell and returns its wait status; a death by signal turns into -1.
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Single quotes make the shell pass a path with spaces as one word.
std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }
std::string tool() { return quoted(CODESIGN_TOOL); }
// Text up to the first line feed, or the whole text when there is none, because npos as the count
// takes the rest.
std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// A requirement pinning an identifier and a leaf hash, quoted for the shell: pinned("a", "AB")
// gives 'identifier "a" and certificate leaf = H"AB"'.
std::string pinned(const std::string& identifier, const std::string& leaf) {
    return "'identifier \"" + identifier + "\" and certificate leaf = H\"" + leaf + "\"'";
}

class CodeSignTool : public ::testing::Test {
protected:
    // Each test gets its own folder, removed with the fixture. folder is initialised after
    // temporary because it is declared after it.
    testsupport::TemporaryFolder temporary{"codesign-tool"};
    fs::path folder = temporary.path();
};

TEST_F(CodeSignTool, MakesAPrivateIdentityOnceAndPrintsTheFingerprintOpenSslPrints) {
    const fs::path identity = folder / "signing";
    ASSERT_EQ(run(tool() + " identity " + quoted(identity)).status, 0);
    struct stat key {};
    ASSERT_EQ(::stat((identity / "identity.key").c_str(), &key), 0);
    // Only the owner may read or write the private key: group and others get no bits.
    EXPECT_EQ(key.st_mode & 0777, 0600u);

    const std::string leaf =
        firstLine(run(tool() + " leaf-hash --certificate " + quoted(identity / "identity.crt")).output);
    std::string fingerprint =
        run("openssl x509 -noout -fingerprint -sha1 -in " + quoted(identity / "identity.crt")).output;
    // Keeps the text after '=' up to the line's end and removes its colons. It must then equal the
    // tool's hash, 40 hex characters for a 20-byte SHA-1 digest.
    fingerprint = firstLine(fingerprint.substr(fingerprint.find('=') + 1));
    std::erase(fingerprint, ':');
    EXPECT_EQ(leaf.size(), 40u);
    EXPECT_EQ(leaf, fingerprint);

    // A second run keeps the identity.
    ASSERT_EQ(run(tool() + " identity " + quoted(identity)).status, 0);
    EXPECT_EQ(firstLine(run(tool() + " leaf-hash --certificate " + quoted(identity / "identity.crt")).output), leaf);
}

TEST_F(CodeSignTool, SignsABundleAndVerifiesItAgainstARequirement) {
    const fs::path identity = folder / "signing";
    ASSERT_EQ(run(tool() + " identity " + quoted(identity)).status, 0);
    const std::string leaf =
        firstLine(run(tool() + " leaf-hash --certificate " + quoted(identity / "identity.crt")).output);
    const fs::path bundle = folder / "Probe.app";
    fs::create_directories(bundle / "Contents/MacOS");
    // The unsigned probe becomes the bundle's main executable under Contents/MacOS; its output is
    // checked below.
    fs::copy_file(PROBE_UNSIGNED, bundle / "Contents/MacOS/probe");

    EXPECT_EQ(run(tool() + " sign --identifier dev.morvane.fancontrol --identity " + quoted(identity) + " --main " +
                  quoted(bundle / "Contents/MacOS/probe") + " " + quoted(bundle))
                  .status,
              0);
    // After signing, the bundle's leaf hash is that of the identity's certificate.
    EXPECT_EQ(firstLine(run(tool() + " leaf-hash " + quoted(bundle)).output), leaf);
    EXPECT_EQ(
        run(tool() + " verify --requirement " + pinned("dev.morvane.fancontrol", leaf) + " " + quoted(bundle)).status,
        0);
    // A requirement with another identifier is a failed check (status 1), not a usage error
    // (status 2).
    EXPECT_EQ(run(tool() + " verify --requirement " + pinned("dev.morvane.other", leaf) + " " + quoted(bundle)).status,
              1);

    // The bundle's main executable finds the bundle as its own code.
    const auto probe = run(quoted(bundle / "Contents/MacOS/probe"));
    // The probe prints three lines: the requirement text, its strength and its own leaf hash.
    EXPECT_EQ(probe.output,
              "identifier \"dev.morvane.fancontrol\" and certificate leaf = H\"" + leaf + "\"\nstrong\n" + leaf + "\n");

    // Usage errors are told apart from failed checks.
    EXPECT_EQ(run(tool() + " sign --adhoc --identity " + quoted(identity) + " --identifier x " + quoted(bundle)).status,
              2);
    // Like --adhoc combined with --identity above, verify without --requirement is a usage error,
    // status 2.
    EXPECT_EQ(run(tool() + " verify " + quoted(bundle)).status, 2);
}

// SIGNING_DIR, SIGNING_MODE, PROBE and PROBE_ADHOC describe what the build did. The ad hoc probe
// always reports a weak requirement and no leaf hash.
TEST(BuildSigning, TheBuildSignsWithItsDevelopmentIdentityOrAdHocOnPurpose) {
    const std::string leaf =
        firstLine(run(tool() + " leaf-hash --certificate " + quoted(fs::path(SIGNING_DIR) / "identity.crt")).output);
    const auto strong = run(quoted(PROBE));
    const auto adHoc = run(quoted(PROBE_ADHOC));
    EXPECT_EQ(adHoc.output, "identifier \"dev.morvane.fancontrol\"\nweak\nnone\n");
    // With a certificate, the leaf must be a full 40 characters before the probe's output is
    // compared. In any other mode the main probe must print exactly what the ad hoc one prints.
    if (std::string(SIGNING_MODE) == "certificate") {
        ASSERT_EQ(leaf.size(), 40u);
        EXPECT_EQ(strong.output, "identifier \"dev.morvane.fancontrol\" and certificate leaf = H\"" + leaf +
                                     "\"\nstrong\n" + leaf + "\n");
        // The probe is checked against its own identifier, not the one it asks about.
        EXPECT_EQ(run(tool() + " verify --requirement " + pinned("dev.morvane.tests.probe", leaf) + " " + quoted(PROBE))
                      .status,
                  0);
    } else {
        EXPECT_EQ(strong.output, adHoc.output);
    }
    // The key stays private to the build folder's owner.
    struct stat key {};
    // Only checked when the key exists; when it does, group and others have no permission bits.
    if (::stat((fs::path(SIGNING_DIR) / "identity.key").c_str(), &key) == 0) {
        EXPECT_EQ(key.st_mode & 0077, 0u);
    }
}

}  // namespace
