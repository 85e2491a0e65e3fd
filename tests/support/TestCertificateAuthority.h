#pragma once

#include <string>

namespace kiln::test {

// A certificate authority made for one test run, and a server certificate it
// signed for "localhost" and 127.0.0.1, written as PEM files. Clients trust
// the CA file; the test servers present the server certificate.
class TestCertificateAuthority {
public:
    // Generates the keys and certificates into `folder`; false on failure.
    bool create(const std::string& folder);

    const std::string& caFile() const { return _caFile; }
    const std::string& certFile() const { return _certFile; }
    const std::string& keyFile() const { return _keyFile; }
    // A second authority's CA file: a client trusting only it must refuse
    // the server.
    const std::string& strangerCaFile() const { return _strangerCaFile; }

private:
    std::string _caFile;
    std::string _certFile;
    std::string _keyFile;
    std::string _strangerCaFile;
};

} // namespace kiln::test
