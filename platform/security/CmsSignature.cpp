/*
 * Decodes and builds the CMS form of signatures with OpenSSL. openSignature accepts exactly one
 * DER structure and dispatches on its type: Data is an ad-hoc signature whose content is the
 * manifest, while SignedData must have one signer whose signature is verified before the manifest
 * is read from the verified content. makeSignature encodes the manifest and wraps it in SignedData
 * when a signer is given, otherwise in Data, and refuses output above maxSignatureBytes. Both
 * directions go through Manifest for the content, and the OpenSSL error queue is cleared on the
 * decode and verify failure paths.
 */
#include "platform/security/CmsSignature.h"

#include <openssl/err.h>
#include <openssl/objects.h>

#include <string>

namespace security {

namespace {

std::optional<Bytes> bioBytes(BIO* bio) {
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    // A negative length means the memory BIO could not report its data; an empty BIO gives an
    // empty Bytes rather than none.
    if (length < 0) return std::nullopt;
    return Bytes(data, data + length);
}

OSStatus decodeManifest(const Bytes& content, OpenedSignature* opened) {
    auto manifest = Manifest::decode(std::string_view(reinterpret_cast<const char*>(content.data()), content.size()));
    // A manifest that does not parse counts as a bad signature, not an internal error.
    if (!manifest) return errSecCSSignatureFailed;
    opened->manifest = std::move(*manifest);
    return errSecSuccess;
}

OSStatus openAdHoc(CMS_ContentInfo* cms, OpenedSignature* opened) {
    ASN1_OCTET_STRING** content = CMS_get0_content(cms);
    if (!content || !*content) return errSecCSSignatureFailed;
    const unsigned char* data = ASN1_STRING_get0_data(*content);
    const Bytes bytes(data, data + ASN1_STRING_length(*content));
    // Leaving certificates empty is what marks the result as ad hoc for OpenedSignature::adHoc.
    opened->certificates.clear();
    return decodeManifest(bytes, opened);
}

OSStatus openSigned(CMS_ContentInfo* cms, OpenedSignature* opened) {
    // Only SignedData whose encapsulated content is plain data is accepted, with exactly one
    // SignerInfo; zero or several signers fail.
    if (OBJ_obj2nid(CMS_get0_eContentType(cms)) != NID_pkcs7_data) return errSecCSSignatureFailed;
    STACK_OF(CMS_SignerInfo)* signerInfos = CMS_get0_SignerInfos(cms);
    if (!signerInfos || sk_CMS_SignerInfo_num(signerInfos) != 1) return errSecCSSignatureFailed;

    Bio content(BIO_new(BIO_s_mem()));
    if (!content) return errSecCSInternalError;
    // Signature and content digest only; the requirement pins the certificate.
    if (CMS_verify(cms, nullptr, nullptr, nullptr, content.get(), CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY) != 1) {
        // Clears the OpenSSL error queue so a failed verification leaves no stale errors behind
        // for later calls.
        ERR_clear_error();
        return errSecCSSignatureFailed;
    }
    // The certificate that verified the signer's signature.
    const BorrowedCertificateStack signers(CMS_get0_signers(cms));
    if (!signers || sk_X509_num(signers.get()) != 1) return errSecCSSignatureFailed;
    X509* signer = sk_X509_value(signers.get(), 0);
    opened->certificates.clear();
    // The signer goes first so that certificates.front() is the leaf a requirement hashes;
    // X509_cmp below skips it in the full list so it is not added twice.
    opened->certificates.push_back(certificateDer(signer));
    CertificateStack all(CMS_get1_certs(cms));
    for (int i = 0; all && i < sk_X509_num(all.get()); ++i) {
        X509* certificate = sk_X509_value(all.get(), i);
        if (X509_cmp(certificate, signer) != 0) opened->certificates.push_back(certificateDer(certificate));
    }
    // An empty DER from certificateDer is taken as an encoding failure, not as a bad signature.
    for (const auto& der : opened->certificates)
        if (der.empty()) return errSecCSInternalError;

    // The manifest is read from the BIO that CMS_verify wrote, so it comes only from content whose
    // digest was checked.
    const auto bytes = bioBytes(content.get());
    if (!bytes) return errSecCSInternalError;
    return decodeManifest(*bytes, opened);
}

}  // namespace

OSStatus openSignature(const Bytes& der, OpenedSignature* opened) {
    // Empty input, or input above 4 MiB, is refused before any parsing.
    if (der.empty() || der.size() > maxSignatureBytes) return errSecCSSignatureFailed;
    const unsigned char* cursor = der.data();
    Cms cms(d2i_CMS_ContentInfo(nullptr, &cursor, static_cast<long>(der.size())));
    // The DER must be one structure and nothing after it.
    if (!cms || cursor != der.data() + der.size()) {
        ERR_clear_error();
        return errSecCSSignatureFailed;
    }
    switch (OBJ_obj2nid(CMS_get0_type(cms.get()))) {
        case NID_pkcs7_data: return openAdHoc(cms.get(), opened);
        case NID_pkcs7_signed: return openSigned(cms.get(), opened);
        default: return errSecCSSignatureFailed;
    }
}

std::optional<Bytes> makeSignature(const Manifest& manifest, X509* signer, EVP_PKEY* key,
                                   const std::vector<X509*>& chain) {
    const std::string content = manifest.encode();
    Bio input(BIO_new_mem_buf(content.data(), static_cast<int>(content.size())));
    if (!input) return std::nullopt;
    Cms cms;
    if (signer) {
        CertificateStack extra(sk_X509_new_null());
        if (!extra) return std::nullopt;
        for (X509* certificate : chain) {
            // Each certificate gets its own reference, held by reference until the push succeeds,
            // so a failed push still gives that reference back.
            if (X509_up_ref(certificate) != 1) return std::nullopt;
            Certificate reference(certificate);
            if (sk_X509_push(extra.get(), certificate) <= 0) return std::nullopt;
            reference.release();  // the stack holds it now
        }
        cms.reset(CMS_sign(signer, key, extra.get(), input.get(), CMS_BINARY | CMS_NOSMIMECAP));
    } else {
        cms.reset(CMS_data_create(input.get(), CMS_BINARY));
    }
    if (!cms) {
        ERR_clear_error();
        return std::nullopt;
    }
    unsigned char* der = nullptr;
    const int length = i2d_CMS_ContentInfo(cms.get(), &der);
    const Buffer owned(der);
    if (length <= 0) return std::nullopt;
    Bytes bytes(der, der + length);
    // The same size limit as openSignature applies to output, so every signature written here
    // passes the reader's size check.
    if (bytes.size() > maxSignatureBytes) return std::nullopt;
    return bytes;
}

}  // namespace security
