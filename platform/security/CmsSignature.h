#pragma once
// The CMS form of a signature: SignedData with one signer over the manifest, or
// for an ad-hoc signature CMS Data holding the manifest.

#include <optional>
#include <vector>

#include "platform/security/CodeSigning.h"
#include "platform/security/Manifest.h"
#include "platform/security/OpenSSL.h"

namespace security {

// Largest signature accepted or written.
inline constexpr std::size_t maxSignatureBytes = 4 * 1024 * 1024;

struct OpenedSignature {
    Manifest manifest;
    // The certificates, the signer's first; empty for an ad-hoc signature.
    std::vector<Bytes> certificates;
    bool adHoc() const { return certificates.empty(); }
};

// Decodes the DER, and for SignedData verifies the single signer's signature
// over the content with the certificate the structure carries. No chain or trust
// is evaluated: requirements pin the leaf instead.
OSStatus openSignature(const Bytes& der, OpenedSignature* opened);

// The DER of a signature over the manifest. Without a signer it is ad hoc.
// chain: further certificates to carry (may be empty).
std::optional<Bytes> makeSignature(const Manifest& manifest, X509* signer, EVP_PKEY* key,
                                   const std::vector<X509*>& chain);

}  // namespace security
