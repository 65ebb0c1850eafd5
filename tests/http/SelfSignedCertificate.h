/*
 * Builds a P-256 key and a short-lived certificate in memory, signed with that same key, for a
 * local TLS server to present.
 */
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

namespace qc {

// A certificate for 127.0.0.1 that no authority signed: what a client that verifies must refuse.
struct SelfSignedCertificate {
    struct KeyFree {
        void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
    };
    struct CertificateFree {
        void operator()(X509* certificate) const { X509_free(certificate); }
    };

    SelfSignedCertificate() {
        key.reset(EVP_EC_gen("P-256"));
        certificate.reset(X509_new());
        // When either allocation fails the object is left incomplete, so a caller can test the two
        // pointers.
        if (!key || !certificate) return;
        X509* c = certificate.get();
        // The field counts from zero: 2 means X.509 version 3.
        X509_set_version(c, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(c), 1);
        // Valid from a minute ago until an hour from now.
        X509_gmtime_adj(X509_getm_notBefore(c), -60);
        X509_gmtime_adj(X509_getm_notAfter(c), 3600);
        X509_set_pubkey(c, key.get());
        X509_NAME* name = X509_get_subject_name(c);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        // Issuer and subject are the same name, which makes it self-signed. The signature comes
        // last because it covers every field set above.
        X509_set_issuer_name(c, name);
        X509_sign(c, key.get(), EVP_sha256());
    }

    std::unique_ptr<EVP_PKEY, KeyFree> key;
    std::unique_ptr<X509, CertificateFree> certificate;
};

} // namespace qc
