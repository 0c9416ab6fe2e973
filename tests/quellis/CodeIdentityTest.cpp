// CodeIdentity over the signing stand-in: the check of signed code against
// requirement texts, and the requirement of an unsigned program.

#include <gtest/gtest.h>

#include <openssl/x509.h>

#include <fstream>
#include <functional>
#include <optional>

#include "Quellis/identity/CodeIdentity.h"
#include "platform/security/OpenSSL.h"
#include "platform/security/Signer.h"
#include "tests/support/TemporaryFolder.h"

namespace {

namespace fs = std::filesystem;
using security::SigningIdentity;

// SHA-1 of the certificate's DER bytes in upper-case hex: 20 bytes give the 40 characters checked
// at the end of the leaf test.
std::string leafOf(const SigningIdentity& identity) {
    return security::upperHex(security::sha1(security::certificateDer(identity.certificate.get())));
}

// Requires both the identifier and the leaf hash; pinned("a", "AB") gives identifier "a" and
// certificate leaf = H"AB".
std::string pinned(const std::string& identifier, const std::string& leaf) {
    return "identifier \"" + identifier + "\" and certificate leaf = H\"" + leaf + "\"";
}

// Creates parent folders, truncates, then sets the mode explicitly, so cases can overwrite files
// after signing with a known mode.
void writeFile(const fs::path& path, const std::string& content, fs::perms mode = fs::perms(0644)) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    fs::permissions(path, mode);
}

// An identity whose certificate has the subject and serial number of another
// one, but its own key: a signature by it names the other certificate.
SigningIdentity impostorOf(const SigningIdentity& victim) {
    // Copies the victim's subject into both subject and issuer, and its serial, then signs the
    // certificate again with the impostor's own key, since changing the fields leaves the old
    // signature not matching them.
    auto identity = SigningIdentity::generate("Impostor");
    X509* certificate = identity->certificate.get();
    X509_set_subject_name(certificate, X509_get_subject_name(victim.certificate.get()));
    X509_set_issuer_name(certificate, X509_get_subject_name(victim.certificate.get()));
    X509_set_serialNumber(certificate, X509_get_serialNumber(victim.certificate.get()));
    X509_sign(certificate, identity->key.get(), EVP_sha256());
    return std::move(*identity);
}

// Both identities are generated once for the suite and shared; each test builds a fresh bundle
// with a signed nested helper in a new temporary folder.
class CodeCheck : public ::testing::Test {
protected:
    static inline std::optional<SigningIdentity> ours, theirs;
    // optional so TearDown and SetUp can be called again within one test, dropping the old folder
    // and building a new one.
    std::optional<testsupport::TemporaryFolder> temporary;
    fs::path folder;
    fs::path bundle;

    static void SetUpTestSuite() {
        ours = SigningIdentity::generate("Ours");
        theirs = SigningIdentity::generate("Theirs");
    }
    static void TearDownTestSuite() {
        ours.reset();
        theirs.reset();
    }

    void SetUp() override {
        temporary.emplace("code-check");
        folder = temporary->path();
        bundle = folder / "Morvane Fan Control.app";
        writeFile(bundle / "Contents/Info.plist", "<plist/>");
        writeFile(bundle / "Contents/MacOS/MorvaneFanControl", "#!/bin/sh\nexit 0\n", fs::perms(0755));
        writeFile(bundle / "Contents/MacOS/vek-helper", "helper", fs::perms(0755));
        writeFile(bundle / "Contents/Resources/Localization/en.json", "{}");
        // Nested code with a signature of its own.
        security::SigningRequest nested{"dev.morvane.fancontrol.helper", &*ours, {}, {}};
        // The helper is signed before the bundle; the "nested code changed" case shows a change to
        // it fails the bundle's check.
        ASSERT_EQ(security::signCode(bundle / "Contents/MacOS/vek-helper", nested), std::nullopt);
    }
    void TearDown() override { temporary.reset(); }

    // Signs the bundle by default, or the path given; a null identity gives an ad hoc signature,
    // and chain lists extra certificates carried in the signature.
    void sign(const SigningIdentity* identity, std::vector<X509*> chain = {}, const fs::path& what = {}) {
        security::SigningRequest request{"dev.morvane.fancontrol", identity, "Contents/MacOS/MorvaneFanControl",
                                         std::move(chain)};
        ASSERT_EQ(security::signCode(what.empty() ? bundle : what, request), std::nullopt);
    }
};

TEST_F(CodeCheck, OnlyCodeSignedAsRequiredPasses) {
    const std::string ourPin = pinned("dev.morvane.fancontrol", leafOf(*ours));
    const std::string identifierOnly = R"(identifier "dev.morvane.fancontrol")";
    const auto impostor = impostorOf(*ours);

    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::string requirement;
        bool passes;
    };
    // Each case starts from a fresh unsigned bundle, applies prepare, then expects check against
    // requirement to give passes; ad hoc code has no certificate, so it can meet only the
    // identifier-only requirement.
    const std::vector<Case> cases{
        {"right signer and identifier", [&] { sign(&*ours); }, ourPin, true},
        {"right signer, identifier-only requirement", [&] { sign(&*ours); }, identifierOnly, true},
        {"another signer", [&] { sign(&*theirs); }, ourPin, false},
        {"our certificate carried, signed by another key", [&] { sign(&impostor, {ours->certificate.get()}); }, ourPin,
         false},
        {"one byte flipped",
         [&] {
             sign(&*ours);
             writeFile(bundle / "Contents/Info.plist", "<plisT/>");
         },
         ourPin, false},
        {"nested code changed",
         [&] {
             sign(&*ours);
             writeFile(bundle / "Contents/MacOS/vek-helper", "helpeR", fs::perms(0755));
         },
         ourPin, false},
        {"mode changed",
         [&] {
             sign(&*ours);
             // Only the mode changes, and the check still fails.
             fs::permissions(bundle / "Contents/Info.plist", fs::perms(0666));
         },
         ourPin, false},
        {"a file added",
         [&] {
             sign(&*ours);
             writeFile(bundle / "Contents/Resources/extra.txt", "");
         },
         ourPin, false},
        {"a folder added",
         [&] {
             sign(&*ours);
             fs::create_directory(bundle / "Contents/Plugins");
         },
         ourPin, false},
        {"a link added",
         [&] {
             sign(&*ours);
             // Fails even against the identifier-only requirement, so an added link is caught
             // without any certificate pin.
             fs::create_symlink("/etc/passwd", bundle / "Contents/Resources/link");
         },
         identifierOnly, false},
        {"a file beside the signature",
         [&] {
             sign(&*ours);
             // A file inside the signature folder that the signing did not write also fails the
             // check.
             writeFile(bundle / "Contents/_CodeSignature/CodeResources", "");
         },
         ourPin, false},
        {"a file removed",
         [&] {
             sign(&*ours);
             fs::remove(bundle / "Contents/Resources/Localization/en.json");
         },
         ourPin, false},
        {"signature damaged",
         [&] {
             sign(&*ours);
             // A damaged signature fails rather than being skipped, even under the identifier-only
             // requirement.
             writeFile(bundle / "Contents/_CodeSignature/CodeSignature", "garbage");
         },
         identifierOnly, false},
        {"identifier mismatch", [&] { sign(&*ours); }, pinned("dev.morvane.other", leafOf(*ours)), false},
        {"ad hoc against a pinned requirement", [&] { sign(nullptr); }, ourPin, false},
        {"ad hoc against an identifier-only requirement", [&] { sign(nullptr); }, identifierOnly, true},
        {"unsigned, pinned", [] {}, ourPin, false},
        {"unsigned, identifier only", [] {}, identifierOnly, false},
        {"a requirement that does not compile", [&] { sign(&*ours); }, R"(identifier "dev.morvane.fancontrol" or true)",
         false},
        {"a missing path", [&] { fs::remove_all(bundle); }, identifierOnly, false},
    };
    for (const auto& c : cases) {
        // A fresh unsigned bundle for every case.
        TearDown();
        // TearDown reset the temporary folder, removing the previous case's bundle; SetUp builds a
        // new one.
        SetUp();
        c.prepare();
        // The message names the failing case.
        EXPECT_EQ(CodeIdentity::check(bundle, c.requirement), c.passes) << c.what;
    }
}

TEST_F(CodeCheck, ASingleExecutableCarriesItsSignatureThroughACopy) {
    const fs::path program = folder / "vek-helper";
    // The literal is split so the hex escape ends after 7F; E and F are hex digits and would
    // otherwise join it.
    writeFile(program,
              "\x7F"
              "ELF program bytes",
              fs::perms(0755));
    sign(&*ours, {}, program);
    const fs::path installed = folder / "installed";
    // The copy alone passes the pin, so the signature travels inside the file's bytes.
    fs::copy_file(program, installed);
    const std::string pin = pinned("dev.morvane.fancontrol", leafOf(*ours));
    EXPECT_TRUE(CodeIdentity::check(installed, pin));

    // Signing again replaces the signature rather than signing it.
    sign(&*theirs, {}, installed);
    // After signing again with theirs, our pin fails and theirs passes: the new signature replaced
    // the old one.
    EXPECT_FALSE(CodeIdentity::check(installed, pin));
    EXPECT_TRUE(CodeIdentity::check(installed, pinned("dev.morvane.fancontrol", leafOf(*theirs))));

    std::string content;
    {
        std::ifstream in(program, std::ios::binary);
        content.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Changes one byte of the original program, still signed by ours, which then fails its check.
    content[1] = 'e';
    std::ofstream(program, std::ios::binary | std::ios::trunc) << content;
    EXPECT_FALSE(CodeIdentity::check(program, pin));
}

TEST_F(CodeCheck, TheLeafHashIsTheSignersCertificateOnly) {
    // The same code reference is asked after each signing, so leafHash reads the signature as it
    // is on disk at the call.
    SecStaticCodeRef code;
    ASSERT_EQ(SecStaticCodeCreateWithPath(bundle, kSecCSDefaultFlags, &code), errSecSuccess);
    EXPECT_EQ(CodeIdentity::leafHash(code), std::nullopt);  // unsigned

    sign(nullptr);
    EXPECT_EQ(CodeIdentity::leafHash(code), std::nullopt);  // ad hoc: no certificates

    // The signer comes first even when another certificate is carried too.
    sign(&*theirs, {ours->certificate.get()});
    // The signer's certificate comes first even though ours is carried too.
    EXPECT_EQ(CodeIdentity::leafHash(code), leafOf(*theirs));
    EXPECT_EQ(leafOf(*theirs).size(), 40u);
}

TEST(CodeIdentityOfAnUnsignedProgram, HasNoLeafAndOnlyTheIdentifierRequirement) {
    // The test program itself is not signed.
    EXPECT_EQ(CodeIdentity::ownLeafHash(), std::nullopt);
    // The program has no leaf, so the requirement holds only the identifier clause, with false as
    // its second member.
    EXPECT_EQ(CodeIdentity::requirement("dev.morvane.fancontrol"),
              (CodeIdentity::Requirement{R"(identifier "dev.morvane.fancontrol")", false}));
}

}  // namespace
