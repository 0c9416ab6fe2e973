#pragma once
// What the code objects of CodeSigning.h hold, and the storage of signatures.

#include <filesystem>
#include <memory>
#include <string>

#include "platform/security/CodeSigning.h"
#include "platform/security/FileReads.h"
#include "platform/security/Manifest.h"
#include "platform/security/OpenSSL.h"

struct SecStaticCode {
    enum class Kind { file, bundle };
    Kind kind = Kind::file;
    // The single file, or the bundle's folder.
    std::filesystem::path path;
    // Running code: the executable the process runs, opened once. For a file it
    // is the file itself; for a bundle its main executable, at mainPath inside.
    std::shared_ptr<security::FileDescriptor> opened;
    std::string mainPath;
};

struct SecCode {
    SecStaticCodeRef staticCode;
    // Running code: the process's /proc folder, opened once (see SecCodeCopyGuestWithPID).
    std::shared_ptr<const security::FileDescriptor> process;
};

struct SecRequirement {
    std::string identifier;
    std::optional<std::string> leafHash;
};

namespace security {

// The bundle's signature file, relative to the bundle folder.
inline constexpr const char* bundleSignatureFolder = "Contents/_CodeSignature";
inline constexpr const char* bundleSignatureFile = "Contents/_CodeSignature/CodeSignature";

// A signature as stored. For a single file also how many bytes it covers.
struct StoredSignature {
    Bytes der;
    std::uint64_t contentLength = 0;
};

// The signature appended to an open file: errSecCSUnsigned when it has none,
// errSecCSSignatureFailed when the trailer is damaged.
OSStatus readEmbeddedSignature(const FileDescriptor& file, StoredSignature* signature);
// The signature file of a bundle.
OSStatus readBundleSignature(const std::filesystem::path& bundle, StoredSignature* signature);
// Reads the stored signature of any static code.
OSStatus readSignature(const SecStaticCode& code, StoredSignature* signature);

// Checks the files on disk against the signed manifest: exactly the signed set,
// with their sizes, modes and hashes. A file's hash may come from hashes
// (null for none) when the file has not changed since it was hashed there.
OSStatus verifyContents(const SecStaticCode& code, const StoredSignature& signature, const Manifest& manifest,
                        VerifiedHashes* hashes);

// The trailer appended after the DER of an embedded signature.
inline constexpr char embeddedMagic[8] = {'M', 'V', 'C', 'S', 'I', 'G', '0', '1'};
inline constexpr std::size_t embeddedTrailerSize = 16;

}  // namespace security
