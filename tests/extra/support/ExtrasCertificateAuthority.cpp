#include "extra/support/ExtrasCertificateAuthority.h"

#include <sys/stat.h>

#include <cerrno>
#include <fstream>

#include <openssl/ssl.h>

#include "support/TestCertificateAuthority.h"

namespace kiln::test {

ExtrasCertificateAuthority::ExtrasCertificateAuthority(const std::string& caFile) : _caFile(caFile) {
    // The shared authority writes its files into a folder of its own (two
    // authorities may share a test folder); the CA goes where it was asked for.
    const std::string folder = caFile + ".d";
    TestCertificateAuthority authority;
    if ((::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) || !authority.create(folder)) {
        return;
    }
    {
        std::ifstream in(authority.caFile(), std::ios::binary);
        std::ofstream out(caFile, std::ios::binary);
        out << in.rdbuf();
        if (!in || !out) {
            return;
        }
    }
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (context &&
        SSL_CTX_use_certificate_file(context, authority.certFile().c_str(), SSL_FILETYPE_PEM) == 1 &&
        SSL_CTX_use_PrivateKey_file(context, authority.keyFile().c_str(), SSL_FILETYPE_PEM) == 1 &&
        SSL_CTX_check_private_key(context) == 1) {
        _serverContext = context;
    } else {
        SSL_CTX_free(context);
    }
}

ExtrasCertificateAuthority::~ExtrasCertificateAuthority() { SSL_CTX_free(_serverContext); }

} // namespace kiln::test
