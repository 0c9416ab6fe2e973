#pragma once
// Stand-in for the code-signing calls of the Security framework, over OpenSSL CMS.
//
// What a signature is here
// ------------------------
// A signature is a CMS structure (DER) whose content is a manifest: a compact
// JSON object naming the signing identifier and every signed file with its
// SHA-256, size and mode (see Manifest.h for the exact keys).
//   - Signed with a certificate ("strong"): CMS SignedData with exactly one
//     signer and the signer's certificate (plus any chain certificates).
//   - Ad hoc: CMS Data carrying the same manifest, no signer, no certificate.
//   - Unsigned code has no signature at all.
//
// Where it lives
//   - An application bundle "X.app": "X.app/Contents/_CodeSignature/CodeSignature".
//     The manifest covers every file and folder below "X.app" except that one
//     folder (which must hold nothing else), nested code included, and names the
//     bundle's main executable ("Contents/MacOS/<name>").
//   - A single executable: appended to the file itself, so that it survives a
//     copy. The file ends in  [program bytes][CMS DER][DER length: 8 bytes big
//     endian]["MVCSIG01"]; the manifest has one entry with the empty path for the
//     program bytes (everything before the CMS).
//
// Checking (SecStaticCodeCheckValidity) is strict and fails closed: the CMS must
// decode and verify, the manifest must parse, the identifier and (when pinned)
// the signer's leaf certificate must match the requirement, and the files on
// disk must be exactly the signed set with the signed sizes, modes and hashes.
// Cheap steps run first, so code from another signer is refused before any file
// is hashed.
//
// Running code (SecCodeCopySelf, SecCodeCopyGuestWithPID) is the executable the
// process actually runs, read through /proc/<pid>/exe and opened once: when that
// file carries a signature of its own it is the code; otherwise, when it is the
// main executable of a bundle ("X.app/Contents/MacOS/<name>"), the bundle is the
// code and the main executable's hash is taken from the opened file.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using OSStatus = std::int32_t;
using SecCSFlags = std::uint32_t;

inline constexpr OSStatus errSecSuccess = 0;
// Failure codes of this stand-in.
inline constexpr OSStatus errSecCSStaticCodeNotFound = -67001;  // nothing at the path, or no such process
inline constexpr OSStatus errSecCSUnsigned = -67002;            // no signature
inline constexpr OSStatus errSecCSSignatureFailed = -67003;     // signature does not decode or verify
inline constexpr OSStatus errSecCSBadResource = -67004;         // a signed file changed, was added or removed
inline constexpr OSStatus errSecCSReqInvalid = -67005;          // requirement text does not compile
inline constexpr OSStatus errSecCSReqFailed = -67006;           // valid code that does not satisfy the requirement
inline constexpr OSStatus errSecCSInternalError = -67007;       // an I/O or library failure
inline constexpr OSStatus errSecCSRuntimeViolation = -67008;    // running code others can change (HardenedRuntime.h)

inline constexpr SecCSFlags kSecCSDefaultFlags = 0;
inline constexpr SecCSFlags kSecCSCheckAllArchitectures = 1;
inline constexpr SecCSFlags kSecCSSigningInformation = 2;
inline constexpr SecCSFlags kSecCSCheckNestedCode = 8;
inline constexpr SecCSFlags kSecCSStrictValidate = 16;

struct SecCode;
struct SecStaticCode;
namespace security {
class VerifiedHashes;
}
struct SecRequirement;
using SecCodeRef = std::shared_ptr<const SecCode>;
using SecStaticCodeRef = std::shared_ptr<const SecStaticCode>;
using SecRequirementRef = std::shared_ptr<const SecRequirement>;

// A certificate, held as its DER bytes.
struct SecCertificate {
    std::vector<std::uint8_t> der;
};

// What SecCodeCopySigningInformation reports.
struct SecSigningInformation {
    // The signing identifier; none for unsigned code.
    std::optional<std::string> identifier;
    // The certificates of a certificate signature, the one that verified the
    // signature first; none for ad-hoc and unsigned code.
    std::optional<std::vector<SecCertificate>> certificates;
};

// The running program's own code.
OSStatus SecCodeCopySelf(SecCSFlags flags, SecCodeRef* code);
// The code a process runs, opened now through /proc/<pid>/exe.
OSStatus SecCodeCopyGuestWithPID(pid_t pid, SecCSFlags flags, SecCodeRef* code);
OSStatus SecCodeCopyStaticCode(const SecCodeRef& code, SecCSFlags flags, SecStaticCodeRef* staticCode);

// Code on disk: a bundle folder or a single file.
OSStatus SecStaticCodeCreateWithPath(const std::filesystem::path& path, SecCSFlags flags, SecStaticCodeRef* staticCode);

// Signing information; with kSecCSSigningInformation it includes the certificates.
// The CMS signature is verified (so the first certificate is the signer); the
// files are not hashed.
OSStatus SecCodeCopySigningInformation(const SecStaticCodeRef& code, SecCSFlags flags,
                                       SecSigningInformation* information);

// Compiles a requirement text. The language understood is
//     identifier "ID"
//     identifier "ID" and certificate leaf = H"<40 hexadecimal digits>"
// with blanks between the tokens; anything else is errSecCSReqInvalid.
OSStatus SecRequirementCreateWithString(const std::string& text, SecCSFlags flags, SecRequirementRef* requirement);

// Whether the code is validly signed and, when a requirement is given, satisfies
// it. Validation is always complete and strict, whatever the flags. With hashes
// (this platform's own addition, VerifiedHashes.h) a signed file that has not
// changed since it was hashed there is not read again.
OSStatus SecStaticCodeCheckValidity(const SecStaticCodeRef& code, SecCSFlags flags,
                                    const SecRequirementRef& requirement, security::VerifiedHashes* hashes = nullptr);

// Whether running code is validly signed, satisfies the requirement and keeps
// the hardened runtime's rules (HardenedRuntime.h); for errSecCSRuntimeViolation
// the rule it breaks goes into violation. Code not from a process gets the
// static check only.
OSStatus SecCodeCheckValidity(const SecCodeRef& code, SecCSFlags flags, const SecRequirementRef& requirement,
                              std::string* violation = nullptr, security::VerifiedHashes* hashes = nullptr);

// A short English description of a status, for tools and logs.
std::string SecCodeStatusDescription(OSStatus status);
