// Checks code on disk against its signed manifest.
#include <algorithm>
#include <system_error>

#include "platform/security/Manifest.h"
#include "platform/security/StaticCode.h"

namespace security {

namespace {

// One signed file: opened without following links, a regular file of the signed
// size and mode, with the signed hash.
bool fileMatches(const FileDescriptor& file, const ManifestFile& signedFile, std::uint64_t contentLength,
                 VerifiedHashes* hashes) {
    // A link, device or folder fails S_ISREG, and the permission bits must equal the signed mode
    // exactly.
    const auto status = statOf(file);
    if (!status || !S_ISREG(status->st_mode) || permissionBits(status->st_mode) != signedFile.mode) return false;
    // The length compared is the caller's contentLength, not st_size, so for a single file the
    // appended signature bytes are left out of the size and hash.
    if (contentLength != signedFile.size) return false;
    // Hashes only the first contentLength bytes; hashes may already hold the result for a file
    // that has not changed.
    const auto hash = sha256Prefix(file, contentLength, hashes);
    return hash && *hash == signedFile.sha256;
}

OSStatus verifyFile(const SecStaticCode& code, const StoredSignature& signature, const Manifest& manifest,
                    VerifiedHashes* hashes) {
    // A single-file manifest must hold exactly one file entry with the empty path and no main or
    // folders; anything else fails as a bad signature.
    if (manifest.main || !manifest.folders.empty() || manifest.files.size() != 1 || !manifest.files[0].path.empty())
        return errSecCSSignatureFailed;
    FileDescriptor reopened;
    // Running code is checked through the descriptor opened when it was found, so the file hashed
    // is the one that runs even if its path now names another.
    const FileDescriptor* file = code.opened.get();
    if (!file) {
        reopened = openForReading(code.path);
        if (!reopened) return errSecCSStaticCodeNotFound;
        file = &reopened;
    }
    return fileMatches(*file, manifest.files[0], signature.contentLength, hashes) ? errSecSuccess : errSecCSBadResource;
}

struct ScannedFile {
    std::string path;
    std::uint32_t mode;
    std::uint64_t size;
};

// Walks the bundle without following links. Anything that is neither a folder
// nor a regular file, or anything but the signature in its folder, fails.
OSStatus scanBundle(const std::filesystem::path& root, std::vector<ScannedFile>& files,
                    std::vector<ManifestFolder>& folders) {
    std::error_code error;
    // The error_code overloads keep a vanished or unreadable entry from throwing; a failure at the
    // root means no code, later failures mean a changed bundle.
    std::filesystem::recursive_directory_iterator walk(root, error), end;
    if (error) return errSecCSStaticCodeNotFound;
    for (; walk != end; walk.increment(error)) {
        if (error) return errSecCSBadResource;
        const auto& entry = *walk;
        const std::string relative = entry.path().lexically_relative(root).generic_string();
        struct stat status {};
        // lstat does not follow links, so a link is seen as a link and fails in the last branch
        // below.
        if (::lstat(entry.path().c_str(), &status) != 0) return errSecCSBadResource;
        // The signature folder is neither recorded nor walked into, and it may hold nothing but
        // the CodeSignature entry.
        if (relative == bundleSignatureFolder) {
            walk.disable_recursion_pending();
            if (!S_ISDIR(status.st_mode)) return errSecCSBadResource;
            std::filesystem::directory_iterator inside(entry.path(), error);
            if (error) return errSecCSBadResource;
            for (const auto& item : inside)
                if (item.path().filename() != "CodeSignature") return errSecCSBadResource;
            continue;
        }
        if (S_ISDIR(status.st_mode)) {
            folders.push_back({relative, permissionBits(status.st_mode)});
        } else if (S_ISREG(status.st_mode)) {
            files.push_back({relative, permissionBits(status.st_mode), static_cast<std::uint64_t>(status.st_size)});
        } else {
            return errSecCSBadResource;
        }
    }
    // Sorting by path lets both lists be compared index by index with the manifest, which
    // therefore must list them in the same order.
    auto byPath = [](const auto& a, const auto& b) { return a.path < b.path; };
    std::sort(files.begin(), files.end(), byPath);
    std::sort(folders.begin(), folders.end(), byPath);
    return errSecSuccess;
}

OSStatus verifyBundle(const SecStaticCode& code, const Manifest& manifest, VerifiedHashes* hashes) {
    if (!manifest.main) return errSecCSSignatureFailed;
    // Running code must be the bundle's main executable.
    if (code.opened && code.mainPath != *manifest.main) return errSecCSBadResource;

    std::vector<ScannedFile> files;
    std::vector<ManifestFolder> folders;
    if (const OSStatus status = scanBundle(code.path, files, folders); status != errSecSuccess) return status;
    // The structure first, so that a changed set of files fails before hashing.
    if (folders != manifest.folders || files.size() != manifest.files.size()) return errSecCSBadResource;
    bool mainSigned = false;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto& signedFile = manifest.files[i];
        if (files[i].path != signedFile.path || files[i].mode != signedFile.mode || files[i].size != signedFile.size)
            return errSecCSBadResource;
        // Example: a main of "Contents/MacOS/x" must also appear among the signed files, or the
        // manifest is refused as a bad signature.
        mainSigned = mainSigned || signedFile.path == *manifest.main;
    }
    if (!mainSigned) return errSecCSSignatureFailed;

    for (const auto& signedFile : manifest.files) {
        // The main executable of running code is hashed through its opened descriptor at its
        // current size instead of being opened again by path.
        if (code.opened && signedFile.path == code.mainPath) {
            const auto status = statOf(*code.opened);
            if (!status || !fileMatches(*code.opened, signedFile, static_cast<std::uint64_t>(status->st_size), hashes))
                return errSecCSBadResource;
            continue;
        }
        // Each file is opened again here, so one swapped since the scan still has to pass
        // fileMatches' type, mode, size and hash checks.
        const FileDescriptor file = openForReading(code.path / signedFile.path);
        const auto status = statOf(file);
        if (!status || !fileMatches(file, signedFile, static_cast<std::uint64_t>(status->st_size), hashes))
            return errSecCSBadResource;
    }
    return errSecSuccess;
}

}  // namespace

OSStatus verifyContents(const SecStaticCode& code, const StoredSignature& signature, const Manifest& manifest,
                        VerifiedHashes* hashes) {
    // The kind decides the check: a bundle scans its folder, and anything else is a single file
    // whose signed length comes from the stored signature.
    return code.kind == SecStaticCode::Kind::bundle ? verifyBundle(code, manifest, hashes)
                                                    : verifyFile(code, signature, manifest, hashes);
}

}  // namespace security
