#include "extra/support/ExtrasCertificateAuthority.h"

#include <cstdio>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace kiln::test {
namespace {

bool addExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension) {
        return false;
    }
    bool ok = X509_add_ext(cert, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return ok;
}

X509* makeCertificate(EVP_PKEY* key, const char* commonName, long serial, X509* issuer, EVP_PKEY* issuerKey,
                      bool authority) {
    X509* cert = X509_new();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Kiln tests"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1,
                               0);
    X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
    X509* signer = issuer ? issuer : cert;
    bool ok = authority ? addExtension(cert, signer, NID_basic_constraints, "critical,CA:TRUE") &&
                              addExtension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign") &&
                              addExtension(cert, signer, NID_subject_key_identifier, "hash")
                        : addExtension(cert, signer, NID_basic_constraints, "critical,CA:FALSE") &&
                              addExtension(cert, signer, NID_key_usage, "critical,digitalSignature,keyEncipherment") &&
                              addExtension(cert, signer, NID_ext_key_usage, "serverAuth") &&
                              addExtension(cert, signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost") &&
                              addExtension(cert, signer, NID_authority_key_identifier, "keyid:always");
    if (!ok || X509_sign(cert, issuerKey ? issuerKey : key, EVP_sha256()) == 0) {
        X509_free(cert);
        return nullptr;
    }
    return cert;
}

} // namespace

ExtrasCertificateAuthority::ExtrasCertificateAuthority(const std::string& caFile) : _caFile(caFile) {
    EVP_PKEY* caKey = EVP_EC_gen("P-256");
    EVP_PKEY* serverKey = EVP_EC_gen("P-256");
    X509* caCert = caKey ? makeCertificate(caKey, "Kiln test authority", 1, nullptr, nullptr, true) : nullptr;
    X509* serverCert =
        caCert && serverKey ? makeCertificate(serverKey, "127.0.0.1", 2, caCert, caKey, false) : nullptr;
    bool ok = serverCert != nullptr;
    if (ok) {
        FILE* file = std::fopen(caFile.c_str(), "wb");
        ok = file && PEM_write_X509(file, caCert) == 1;
        if (file) {
            ok = std::fclose(file) == 0 && ok;
        }
    }
    if (ok) {
        SSL_CTX* context = SSL_CTX_new(TLS_server_method());
        if (context && SSL_CTX_use_certificate(context, serverCert) == 1 &&
            SSL_CTX_use_PrivateKey(context, serverKey) == 1 && SSL_CTX_check_private_key(context) == 1) {
            _serverContext = context;
        } else {
            SSL_CTX_free(context);
        }
    }
    X509_free(serverCert);
    X509_free(caCert);
    EVP_PKEY_free(serverKey);
    EVP_PKEY_free(caKey);
}

ExtrasCertificateAuthority::~ExtrasCertificateAuthority() {
    SSL_CTX_free(_serverContext);
}

} // namespace kiln::test
