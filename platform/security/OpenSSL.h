#pragma once
// Owning pointers for the OpenSSL objects this stand-in uses, and digests.

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/cms.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace security {

struct BioFree {
    void operator()(BIO* bio) const { BIO_free_all(bio); }
};
struct CmsFree {
    void operator()(CMS_ContentInfo* cms) const { CMS_ContentInfo_free(cms); }
};
struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct X509Free {
    void operator()(X509* cert) const { X509_free(cert); }
};
struct X509StackFree {
    void operator()(STACK_OF(X509) * certs) const { sk_X509_pop_free(certs, X509_free); }
};
struct DigestFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
// A stack whose certificates belong to someone else (CMS_get0_signers): only the stack is freed.
struct BorrowedStackFree {
    void operator()(STACK_OF(X509) * certs) const { sk_X509_free(certs); }
};
struct ExtensionFree {
    void operator()(X509_EXTENSION* extension) const { X509_EXTENSION_free(extension); }
};
struct BigNumberFree {
    void operator()(BIGNUM* number) const { BN_free(number); }
};
// Memory OpenSSL allocated for the caller, such as the output of an i2d_ call.
struct BufferFree {
    void operator()(unsigned char* bytes) const { OPENSSL_free(bytes); }
};

using Bio = std::unique_ptr<BIO, BioFree>;
using Cms = std::unique_ptr<CMS_ContentInfo, CmsFree>;
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Certificate = std::unique_ptr<X509, X509Free>;
using CertificateStack = std::unique_ptr<STACK_OF(X509), X509StackFree>;
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestFree>;
using BorrowedCertificateStack = std::unique_ptr<STACK_OF(X509), BorrowedStackFree>;
using Extension = std::unique_ptr<X509_EXTENSION, ExtensionFree>;
using BigNumber = std::unique_ptr<BIGNUM, BigNumberFree>;
using Buffer = std::unique_ptr<unsigned char, BufferFree>;

using Bytes = std::vector<std::uint8_t>;

// The DER bytes of a certificate; empty on failure.
Bytes certificateDer(X509* certificate);

// Lowercase hexadecimal, two digits per byte.
std::string lowerHex(std::span<const std::uint8_t> bytes);
// Uppercase hexadecimal, two digits per byte.
std::string upperHex(std::span<const std::uint8_t> bytes);

// SHA-1 of the bytes (20 bytes); empty on failure.
Bytes sha1(std::span<const std::uint8_t> bytes);

}  // namespace security
