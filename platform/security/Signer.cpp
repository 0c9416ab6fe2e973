/*
 * Creates, loads and saves a self-signed code-signing identity, and signs either a single file or
 * a bundle folder. For a file, signFile hashes the content without any earlier signature, builds a
 * one-entry manifest, and rewrites the file as content, DER signature and trailer, in the layout
 * readEmbeddedSignature parses. For a bundle, signBundle clears the signature folder, lists every
 * folder and regular file with its mode, size and hash, sorts them as Manifest::decode demands,
 * and writes the signature to its own file. Both go through makeSignature and replace files
 * atomically.
 */
#include "platform/security/Signer.h"

#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <algorithm>
#include <array>

#include "platform/files/AtomicFile.h"
#include "platform/security/CmsSignature.h"
#include "platform/security/Manifest.h"
#include "platform/security/StaticCode.h"

namespace security {

namespace {

// File names under the identity folder, used by both load and save.
constexpr const char* keyFile = "identity.key";
constexpr const char* certificateFile = "identity.crt";

bool addExtension(X509* certificate, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // Subject and issuer are the same certificate, as it is self-signed.
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    const Extension extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value));
    return extension && X509_add_ext(certificate, extension.get(), -1) == 1;
}

// The parts one after the other, written so that a reader sees the old or
// the new file, never a part.
[[nodiscard]] std::optional<std::string> replaceFile(const std::filesystem::path& target,
                                                     const std::vector<const Bytes*>& parts, mode_t mode) {
    std::string bytes;
    std::size_t size = 0;
    // Sized once from all parts, then filled in order.
    for (const Bytes* part : parts) size += part->size();
    bytes.reserve(size);
    for (const Bytes* part : parts) bytes.append(reinterpret_cast<const char*>(part->data()), part->size());
    // Only the permission, set-id and sticky bits are passed on.
    return files::writeAtomically(target, bytes, static_cast<std::filesystem::perms>(mode & 07777));
}

[[nodiscard]] std::optional<std::string> signFile(const std::filesystem::path& path, const SigningRequest& request) {
    const FileDescriptor file = openForReading(path);
    const auto status = statOf(file);
    if (!status || !S_ISREG(status->st_mode)) return "not a regular file: " + path.string();
    StoredSignature previous;
    std::uint64_t length = static_cast<std::uint64_t>(status->st_size);
    const OSStatus embedded = readEmbeddedSignature(file, &previous);
    // An earlier embedded signature is cut off: only the bytes before it are kept and hashed, so
    // signing twice does not sign the old signature. Any other failure to read it stops signing.
    if (embedded == errSecSuccess)
        length = previous.contentLength;
    else if (embedded != errSecCSUnsigned)
        return "damaged signature in " + path.string();
    auto content = readAt(file, 0, length);
    const auto hash = sha256Prefix(file, length);
    if (!content || !hash) return "cannot read " + path.string();

    Manifest manifest;
    manifest.identifier = request.identifier;
    // The empty path marks the single executable's entry.
    manifest.files.push_back({"", permissionBits(status->st_mode), length, *hash});
    X509* signer = request.identity ? request.identity->certificate.get() : nullptr;
    EVP_PKEY* key = request.identity ? request.identity->key.get() : nullptr;
    const auto der = makeSignature(manifest, signer, key, request.chain);
    if (!der) return "cannot make the signature";
    Bytes trailer(embeddedTrailerSize);
    // Eight bytes of the DER size, most significant first: a size of 300 gives six zero bytes,
    // then 0x01 and 0x2C, the order readEmbeddedSignature reads back.
    for (int i = 0; i < 8; ++i)
        trailer[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(der->size() >> (56 - 8 * i));
    std::copy(std::begin(embeddedMagic), std::end(embeddedMagic), trailer.begin() + 8);
    // The new file keeps the old file's permission bits.
    return replaceFile(path, {&*content, &*der, &trailer}, status->st_mode & 07777);
}

[[nodiscard]] std::optional<std::string> signBundle(const std::filesystem::path& bundle,
                                                    const SigningRequest& request) {
    if (request.mainExecutable.empty()) return "a bundle needs its main executable";
    std::error_code error;
    const auto folder = bundle / bundleSignatureFolder;
    // Removed before the walk so that its earlier content is not listed in the new manifest; a
    // failure to remove is not checked here.
    std::filesystem::remove_all(folder, error);
    Manifest manifest;
    manifest.identifier = request.identifier;
    // Normalized to match the walk's relative paths: ./Contents/MacOS/X becomes Contents/MacOS/X.
    manifest.main = std::filesystem::path(request.mainExecutable).lexically_normal().generic_string();

    std::filesystem::recursive_directory_iterator walk(bundle, error), end;
    if (error) return "cannot read " + bundle.string();
    for (; walk != end; walk.increment(error)) {
        if (error) return "cannot read " + bundle.string();
        const std::string relative = walk->path().lexically_relative(bundle).generic_string();
        struct stat status {};
        // lstat, not stat, so a symbolic link is seen as a link and refused below rather than
        // followed.
        if (::lstat(walk->path().c_str(), &status) != 0) return "cannot read " + walk->path().string();
        if (S_ISDIR(status.st_mode)) {
            manifest.folders.push_back({relative, permissionBits(status.st_mode)});
        } else if (S_ISREG(status.st_mode)) {
            // The size and mode come from the opened descriptor, and the hash covers exactly that
            // size.
            const FileDescriptor file = openForReading(walk->path());
            const auto opened = statOf(file);
            if (!opened) return "cannot read " + walk->path().string();
            const auto size = static_cast<std::uint64_t>(opened->st_size);
            const auto hash = sha256Prefix(file, size);
            if (!hash) return "cannot read " + walk->path().string();
            manifest.files.push_back({relative, permissionBits(opened->st_mode), size, *hash});
        } else {
            return "cannot sign a link or special file: " + walk->path().string();
        }
    }
    auto byPath = [](const auto& a, const auto& b) { return a.path < b.path; };
    std::sort(manifest.files.begin(), manifest.files.end(), byPath);
    // Sorted because decode refuses unsorted paths, and the directory walk gives no order.
    std::sort(manifest.folders.begin(), manifest.folders.end(), byPath);
    // The main executable must be one of the listed regular files.
    if (std::none_of(manifest.files.begin(), manifest.files.end(),
                     [&](const ManifestFile& file) { return file.path == *manifest.main; }))
        return "no main executable " + *manifest.main + " in " + bundle.string();

    X509* signer = request.identity ? request.identity->certificate.get() : nullptr;
    EVP_PKEY* key = request.identity ? request.identity->key.get() : nullptr;
    const auto der = makeSignature(manifest, signer, key, request.chain);
    if (!der) return "cannot make the signature";
    // Created only once a signature exists, with 0755 before the umask.
    if (::mkdir(folder.c_str(), 0755) != 0) return "cannot create " + folder.string();
    return replaceFile(bundle / bundleSignatureFile, {&*der}, 0644);
}

}  // namespace

std::optional<SigningIdentity> SigningIdentity::generate(const std::string& commonName) {
    SigningIdentity identity;
    identity.key.reset(EVP_EC_gen("P-256"));
    identity.certificate.reset(X509_new());
    X509* certificate = identity.certificate.get();
    if (!identity.key || !certificate) return std::nullopt;

    std::array<unsigned char, 16> serial{};
    if (RAND_bytes(serial.data(), static_cast<int>(serial.size())) != 1) return std::nullopt;
    // Clearing the top bit keeps the 16-byte serial a positive ASN.1 integer.
    serial[0] &= 0x7F;
    const BigNumber number(BN_bin2bn(serial.data(), static_cast<int>(serial.size()), nullptr));
    const bool serialSet = number && BN_to_ASN1_INTEGER(number.get(), X509_get_serialNumber(certificate));

    X509_NAME* name = X509_get_subject_name(certificate);
    // Version 2 is X.509 v3, which the extensions need. The certificate is valid from 60 seconds
    // before now for 10 × 365 days (315360000 seconds), is limited to signing code, and is signed
    // with its own key.
    const bool built =
        serialSet && X509_set_version(certificate, 2) == 1 &&
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0) == 1 &&
        X509_set_issuer_name(certificate, name) == 1 &&
        X509_gmtime_adj(X509_getm_notBefore(certificate), -60) != nullptr &&
        X509_gmtime_adj(X509_getm_notAfter(certificate), 10L * 365 * 24 * 3600) != nullptr &&
        X509_set_pubkey(certificate, identity.key.get()) == 1 &&
        addExtension(certificate, NID_basic_constraints, "critical,CA:FALSE") &&
        addExtension(certificate, NID_key_usage, "critical,digitalSignature") &&
        addExtension(certificate, NID_ext_key_usage, "codeSigning") &&
        X509_sign(certificate, identity.key.get(), EVP_sha256()) > 0;
    if (!built) {
        // Clears OpenSSL's error queue so the failure does not linger for later calls.
        ERR_clear_error();
        return std::nullopt;
    }
    return identity;
}

std::optional<SigningIdentity> SigningIdentity::load(const std::filesystem::path& folder) {
    SigningIdentity identity;
    Bio key(BIO_new_file((folder / keyFile).c_str(), "r"));
    Bio certificate(BIO_new_file((folder / certificateFile).c_str(), "r"));
    if (key) identity.key.reset(PEM_read_bio_PrivateKey(key.get(), nullptr, nullptr, nullptr));
    if (certificate) identity.certificate.reset(PEM_read_bio_X509(certificate.get(), nullptr, nullptr, nullptr));
    // Both files must load, and the key must match the certificate's public key.
    if (!identity.key || !identity.certificate ||
        X509_check_private_key(identity.certificate.get(), identity.key.get()) != 1) {
        ERR_clear_error();
        return std::nullopt;
    }
    return identity;
}

bool SigningIdentity::save(const std::filesystem::path& folder, std::string* error) const {
    auto fail = [&](const std::string& message) {
        if (error) *error = message;
        return false;
    };
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    // The folder is made owner-only even when it already existed.
    if (::chmod(folder.c_str(), 0700) != 0) return fail("cannot secure " + folder.string());
    auto write = [&](const char* name, mode_t mode, auto writer) {
        const auto path = folder / name;
        // O_EXCL makes an existing file a failure, so an identity is never written over;
        // O_NOFOLLOW refuses a link at the final name.
        FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
        if (!file) return false;
        Bio bio(BIO_new(BIO_s_mem()));
        if (!bio || writer(bio.get()) != 1) return false;
        char* data = nullptr;
        const long length = BIO_get_mem_data(bio.get(), &data);
        // A single write must take the whole PEM text, so a short write fails, and fsync must
        // succeed too.
        return length > 0 && ::write(file.get(), data, static_cast<std::size_t>(length)) == length &&
               ::fsync(file.get()) == 0;
    };
    // The private key is written unencrypted, readable by its owner only.
    if (!write(keyFile, 0600, [&](BIO* bio) {
            return PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
        }))
        return fail("cannot write the key in " + folder.string());
    if (!write(certificateFile, 0644, [&](BIO* bio) { return PEM_write_bio_X509(bio, certificate.get()); }))
        return fail("cannot write the certificate in " + folder.string());
    return true;
}

std::optional<std::string> signCode(const std::filesystem::path& path, const SigningRequest& request) {
    // Quotes and backslashes are refused because the requirement language cannot hold them in an
    // identifier.
    if (request.identifier.empty() || request.identifier.find_first_of("\"\\") != std::string::npos)
        return "bad identifier";
    std::error_code error;
    // A folder is signed as a bundle, anything else as a single file.
    if (std::filesystem::is_directory(path, error)) return signBundle(path, request);
    return signFile(path, request);
}

}  // namespace security
