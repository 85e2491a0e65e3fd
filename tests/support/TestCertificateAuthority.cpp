/*
 * Builds a throwaway certificate authority with OpenSSL: three P-256 EC keys, a self-signed
 * authority, a server certificate signed by it, and an unrelated self-signed authority, each
 * written as PEM. makeCertificate fills and signs one certificate, addExtension attaches each
 * X.509v3 extension with the signer in context, and create runs them in order, since the server
 * certificate needs the authority's certificate and key.
 */
#include "support/TestCertificateAuthority.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>

namespace kiln::test {

namespace {

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;

KeyPtr newKey() {
    // Null on failure, which create checks before any certificate is made.
    return KeyPtr(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"), &EVP_PKEY_free);
}

bool addExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // Issuer and subject go into the context so that values such as hash and keyid:always can read
    // the certificate's own public key and the issuer's key identifier.
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) {
        return false;
    }
    // X509_add_ext adds a copy, so the extension made here is freed either way.
    bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

// A certificate for `key` named `commonName`, signed by `issuerKey` (itself
// when `issuer` is null).
CertPtr makeCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, long serial,
                        bool authority) {
    CertPtr cert(X509_new(), &X509_free);
    X509* c = cert.get();
    // Version value 2 means X.509 v3, which extensions require.
    X509_set_version(c, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(c), serial);
    // Valid from an hour ago to a day ahead, so small clock differences don't make it not yet
    // valid.
    X509_gmtime_adj(X509_getm_notBefore(c), -3600);
    X509_gmtime_adj(X509_getm_notAfter(c), 24 * 3600);
    X509_set_pubkey(c, key);
    X509_NAME* name = X509_get_subject_name(c);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1,
                               -1, 0);
    // With no issuer the certificate is self-signed: issuer name equals subject name, and the
    // certificate itself is the signer in the extension context.
    X509_set_issuer_name(c, issuer ? X509_get_subject_name(issuer) : name);
    X509* signer = issuer ? issuer : c;
    bool ok = true;
    if (authority) {
        ok = addExtension(c, signer, NID_basic_constraints, "critical,CA:TRUE") &&
             addExtension(c, signer, NID_key_usage, "critical,keyCertSign,cRLSign") &&
             addExtension(c, signer, NID_subject_key_identifier, "hash");
    } else {
        ok = addExtension(c, signer, NID_basic_constraints, "critical,CA:FALSE") &&
             addExtension(c, signer, NID_key_usage, "critical,digitalSignature,keyEncipherment") &&
             addExtension(c, signer, NID_ext_key_usage, "serverAuth") &&
             addExtension(c, signer, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1") &&
             addExtension(c, signer, NID_authority_key_identifier, "keyid:always");
    }
    // A failed extension or signature yields a null pointer rather than a partly built
    // certificate.
    if (!ok || X509_sign(c, issuerKey, EVP_sha256()) == 0) {
        return CertPtr(nullptr, &X509_free);
    }
    return cert;
}

bool writeCert(const std::string& path, X509* cert) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        return false;
    }
    bool ok = PEM_write_X509(f, cert) == 1;
    // The close result counts too, so a failed final flush reports false even after a successful
    // write.
    return std::fclose(f) == 0 && ok;
}

bool writeKey(const std::string& path, EVP_PKEY* key) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        return false;
    }
    // No cipher and no passphrase: the key is written unencrypted, so a server loads it without a
    // prompt.
    bool ok = PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    return std::fclose(f) == 0 && ok;
}

} // namespace

bool TestCertificateAuthority::create(const std::string& folder) {
    KeyPtr caKey = newKey();
    KeyPtr serverKey = newKey();
    KeyPtr strangerKey = newKey();
    if (!caKey || !serverKey || !strangerKey) {
        return false;
    }
    CertPtr ca = makeCertificate(caKey.get(), "Kiln Test CA", nullptr, caKey.get(), 1, true);
    if (!ca) {
        return false;
    }
    CertPtr server = makeCertificate(serverKey.get(), "localhost", ca.get(), caKey.get(), 2, false);
    CertPtr stranger = makeCertificate(strangerKey.get(), "Kiln Stranger CA", nullptr, strangerKey.get(), 3, true);
    if (!server || !stranger) {
        return false;
    }
    // The paths are set once every certificate exists; a later write failure still leaves them
    // set.
    _caFile = folder + "/test-ca.pem";
    _certFile = folder + "/test-server.pem";
    _keyFile = folder + "/test-server-key.pem";
    _strangerCaFile = folder + "/stranger-ca.pem";
    return writeCert(_caFile, ca.get()) && writeCert(_certFile, server.get()) &&
           writeKey(_keyFile, serverKey.get()) && writeCert(_strangerCaFile, stranger.get());
}

} // namespace kiln::test
