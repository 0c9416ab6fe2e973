#pragma once
// Signing code: the development signing identity and the signing of a single
// executable (signature appended) or an application bundle (signature file).
// Used by the signing tool and by tests; never by the programs themselves.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/security/OpenSSL.h"

namespace security {

// A private key and its certificate.
struct SigningIdentity {
    Key key;
    Certificate certificate;

    // A new EC P-256 key with a self-signed code-signing certificate.
    static std::optional<SigningIdentity> generate(const std::string& commonName);
    // Reads "identity.key" and "identity.crt" (PEM) from a folder.
    static std::optional<SigningIdentity> load(const std::filesystem::path& folder);
    // Writes both files into the folder (made 0700; the key 0600). Refuses to
    // replace existing files.
    bool save(const std::filesystem::path& folder, std::string* error) const;
};

struct SigningRequest {
    std::string identifier;
    // The signer; none signs ad hoc.
    const SigningIdentity* identity = nullptr;
    // For a bundle: its main executable, relative to the bundle folder.
    std::string mainExecutable;
    // Further certificates the signature carries.
    std::vector<X509*> chain;
};

// Signs the file or bundle at path, replacing a previous signature. Returns an
// error message, or none on success.
[[nodiscard]] std::optional<std::string> signCode(const std::filesystem::path& path, const SigningRequest& request);

}  // namespace security
