/*
 * Implements the Security-style code-signing calls on top of signature reading, CMS opening,
 * requirement parsing and content checks. A SecCode pairs a SecStaticCode with the opened process
 * folder; the static code records a path, a kind (single file or bundle), the executable opened
 * for running code, and the bundle-relative main path. Checks run in a fixed order: runtime rules
 * for process code, then reading and opening the stored signature, then the requirement, and only
 * then the file hashing in verifyContents. Every entry point reports an OSStatus, which
 * SecCodeStatusDescription turns into English text.
 */
#include "platform/security/CodeSigning.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <string>

#include "platform/security/CmsSignature.h"
#include "platform/security/HardenedRuntime.h"
#include "platform/security/RequirementText.h"
#include "platform/security/StaticCode.h"

namespace {

using security::FileDescriptor;
using security::OpenedSignature;
using security::StoredSignature;

// "X.app/Contents/MacOS/name": the bundle folder, or empty when the path is not
// a bundle's executable.
std::filesystem::path enclosingBundle(const std::filesystem::path& executable) {
    // Example: "/A/X.app/Contents/MacOS/x" gives "/A/X.app/Contents/MacOS", "/A/X.app/Contents"
    // and "/A/X.app", which is returned; "/usr/bin/x" fails the name checks and gives an empty
    // path.
    const auto macOS = executable.parent_path();
    const auto contents = macOS.parent_path();
    const auto bundle = contents.parent_path();
    if (macOS.filename() != "MacOS" || contents.filename() != "Contents" || bundle.extension() != ".app") return {};
    return bundle;
}

OSStatus openStored(const SecStaticCode& code, StoredSignature& stored, OpenedSignature& opened) {
    // Any failure to read the stored signature, errSecCSUnsigned included, is returned before the
    // CMS is opened.
    if (const OSStatus status = security::readSignature(code, &stored); status != errSecSuccess) return status;
    return security::openSignature(stored.der, &opened);
}

}  // namespace

OSStatus SecCodeCopyGuestWithPID(pid_t pid, SecCSFlags, SecCodeRef* code) {
    // A pid of 0 or below never names a process, so it fails at once.
    if (!code || pid <= 0) return errSecCSStaticCodeNotFound;
    // The process folder is opened first: should the process end and its id be
    // reused, reads through this descriptor fail instead of naming the new one.
    const std::string folder = "/proc/" + std::to_string(pid);
    auto process = std::make_shared<const FileDescriptor>(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!*process) return errSecCSStaticCodeNotFound;
    auto executable = std::make_shared<FileDescriptor>(::openat(process->get(), "exe", O_RDONLY | O_CLOEXEC));
    if (!*executable) return errSecCSStaticCodeNotFound;
    std::array<char, 4096> link{};
    // The link supplies only the path; the contents are checked through the descriptor opened
    // above.
    const ssize_t length = ::readlinkat(process->get(), "exe", link.data(), link.size() - 1);
    if (length <= 0) return errSecCSStaticCodeNotFound;
    const std::filesystem::path path(std::string(link.data(), static_cast<std::size_t>(length)));

    auto staticCode = std::make_shared<SecStaticCode>();
    staticCode->path = path;
    staticCode->opened = executable;
    StoredSignature embedded;
    const OSStatus status = security::readEmbeddedSignature(*executable, &embedded);
    // Only an unsigned executable is taken as its bundle's main executable; one carrying its own
    // signature, or any other read status, stays single-file code.
    if (status == errSecCSUnsigned) {
        if (auto bundle = enclosingBundle(path); !bundle.empty()) {
            staticCode->kind = SecStaticCode::Kind::bundle;
            staticCode->path = bundle;
            // Example: "/A/X.app/Contents/MacOS/x" under bundle "/A/X.app" gives mainPath
            // "Contents/MacOS/x", which verifyBundle compares with the manifest's main entry.
            staticCode->mainPath = path.lexically_relative(bundle).generic_string();
        }
    }
    *code = std::make_shared<SecCode>(SecCode{std::move(staticCode), std::move(process)});
    return errSecSuccess;
}

OSStatus SecCodeCopySelf(SecCSFlags flags, SecCodeRef* code) {
    return SecCodeCopyGuestWithPID(::getpid(), flags, code);
}

OSStatus SecCodeCopyStaticCode(const SecCodeRef& code, SecCSFlags, SecStaticCodeRef* staticCode) {
    if (!code || !code->staticCode || !staticCode) return errSecCSStaticCodeNotFound;
    *staticCode = code->staticCode;
    return errSecSuccess;
}

OSStatus SecStaticCodeCreateWithPath(const std::filesystem::path& path, SecCSFlags, SecStaticCodeRef* staticCode) {
    if (!staticCode) return errSecCSStaticCodeNotFound;
    std::error_code error;
    // The error_code overload makes a missing path return a status instead of throwing; status
    // follows links, so a link to a folder counts as a bundle.
    const auto status = std::filesystem::status(path, error);
    if (error) return errSecCSStaticCodeNotFound;
    auto code = std::make_shared<SecStaticCode>();
    code->path = path;
    if (std::filesystem::is_directory(status))
        code->kind = SecStaticCode::Kind::bundle;
    else if (!std::filesystem::is_regular_file(status))
        return errSecCSStaticCodeNotFound;
    *staticCode = std::move(code);
    return errSecSuccess;
}

OSStatus SecCodeCopySigningInformation(const SecStaticCodeRef& code, SecCSFlags flags,
                                       SecSigningInformation* information) {
    if (!code || !information) return errSecCSStaticCodeNotFound;
    *information = {};
    StoredSignature stored;
    OpenedSignature opened;
    const OSStatus status = openStored(*code, stored, opened);
    // Unsigned code is success with both fields empty, while a signature that fails to read or
    // verify returns its failure.
    if (status == errSecCSUnsigned) return errSecSuccess;  // unsigned code: no identifier, no certificates
    if (status != errSecSuccess) return status;
    information->identifier = opened.manifest.identifier;
    // Without the flag, or for an ad-hoc signature, certificates stays none; otherwise the
    // signer's certificate comes first.
    if ((flags & kSecCSSigningInformation) && !opened.adHoc()) {
        std::vector<SecCertificate> certificates;
        // Moving out of opened is fine because it is local and not used afterwards.
        for (auto& der : opened.certificates) certificates.push_back({std::move(der)});
        information->certificates = std::move(certificates);
    }
    return errSecSuccess;
}

OSStatus SecRequirementCreateWithString(const std::string& text, SecCSFlags, SecRequirementRef* requirement) {
    if (!requirement) return errSecCSReqInvalid;
    auto parsed = security::RequirementText::parse(text);
    if (!parsed) return errSecCSReqInvalid;
    *requirement =
        std::make_shared<SecRequirement>(SecRequirement{std::move(parsed->identifier), std::move(parsed->leafHash)});
    return errSecSuccess;
}

OSStatus SecStaticCodeCheckValidity(const SecStaticCodeRef& code, SecCSFlags, const SecRequirementRef& requirement,
                                    security::VerifiedHashes* hashes) {
    if (!code) return errSecCSStaticCodeNotFound;
    StoredSignature stored;
    OpenedSignature opened;
    if (const OSStatus status = openStored(*code, stored, opened); status != errSecSuccess) return status;
    if (requirement) {
        // The identifier, then the leaf pin, are both checked before verifyContents, so code from
        // another signer fails without any file being hashed.
        if (opened.manifest.identifier != requirement->identifier) return errSecCSReqFailed;
        if (requirement->leafHash) {
            if (opened.adHoc()) return errSecCSReqFailed;
            // The pin compares the uppercase hex SHA-1 of the signer's DER certificate with the
            // requirement's digits; an empty digest counts as a mismatch.
            const auto digest = security::sha1(opened.certificates.front());
            if (digest.empty() || security::upperHex(digest) != *requirement->leafHash) return errSecCSReqFailed;
        }
    }
    return security::verifyContents(*code, stored, opened.manifest, hashes);
}

OSStatus SecCodeCheckValidity(const SecCodeRef& code, SecCSFlags flags, const SecRequirementRef& requirement,
                              std::string* violation, security::VerifiedHashes* hashes) {
    if (!code || !code->staticCode) return errSecCSStaticCodeNotFound;
    // Only code from SecCodeCopyGuestWithPID carries a process; its runtime rules are checked
    // before the signature, so a violation is reported even when the signature would also fail.
    if (code->process) {
        if (auto problem = security::runtimeViolation(*code->process, *code->staticCode)) {
            if (violation) *violation = std::move(*problem);
            return errSecCSRuntimeViolation;
        }
    }
    return SecStaticCodeCheckValidity(code->staticCode, flags, requirement, hashes);
}

std::string SecCodeStatusDescription(OSStatus status) {
    switch (status) {
        case errSecSuccess: return "valid";
        case errSecCSStaticCodeNotFound: return "code not found";
        case errSecCSUnsigned: return "code is not signed";
        case errSecCSSignatureFailed: return "invalid signature";
        case errSecCSBadResource: return "a signed file was changed, added or removed";
        case errSecCSReqInvalid: return "requirement does not compile";
        case errSecCSReqFailed: return "code does not satisfy the requirement";
        case errSecCSInternalError: return "internal error";
        case errSecCSRuntimeViolation: return "the running code breaks the hardened runtime";
        // Unknown codes show their number, for example "status -1".
        default: return "status " + std::to_string(status);
    }
}
