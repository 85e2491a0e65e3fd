#pragma once

#include <string>

typedef struct ssl_ctx_st SSL_CTX;

namespace kiln::test {

// The shared test authority (support/TestCertificateAuthority.h) as the
// extras' TLS servers take it: its CA file where the test asks, and a server
// context presenting the certificate it signed for 127.0.0.1 and localhost.
class ExtrasCertificateAuthority {
public:
    // Writes the authority's certificate (PEM) to `caFile`.
    explicit ExtrasCertificateAuthority(const std::string& caFile);
    ~ExtrasCertificateAuthority();
    ExtrasCertificateAuthority(const ExtrasCertificateAuthority&) = delete;
    ExtrasCertificateAuthority& operator=(const ExtrasCertificateAuthority&) = delete;

    bool ok() const { return _serverContext != nullptr; }
    const std::string& caFile() const { return _caFile; }
    // A server context presenting the signed certificate.
    SSL_CTX* serverContext() const { return _serverContext; }

private:
    std::string _caFile;
    SSL_CTX* _serverContext = nullptr;
};

} // namespace kiln::test
