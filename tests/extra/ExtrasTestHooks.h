#pragma once

#include <memory>
#include <string>

struct lua_State;

namespace kiln::test {

class ExtrasCertificateAuthority;
class ExtrasHttpServer;

// What the extras' Lua tests reach through kiln_test besides frames: the
// servers they talk to and the in-house platform layers they drive. Alive
// for one script; what it started is stopped and reset when it goes.
//   kiln_test.http_url(path), kiln_test.https_url(path): the test servers
//   kiln_test.server_requests(): what the servers received, in order
//   kiln_test.sleep(ms), kiln_test.now(): real time for the workers
//   kiln_test.set_reachability{wifi=, internet=, hosts={name=status}}
class ExtrasTestHooks {
public:
    ExtrasTestHooks(lua_State* L, const std::string& tmpDir);
    ~ExtrasTestHooks();
    ExtrasTestHooks(const ExtrasTestHooks&) = delete;
    ExtrasTestHooks& operator=(const ExtrasTestHooks&) = delete;

private:
    std::string _oldWritable;
    std::unique_ptr<ExtrasCertificateAuthority> _authority;
    std::unique_ptr<ExtrasHttpServer> _plain;
    std::unique_ptr<ExtrasHttpServer> _secure;
};

} // namespace kiln::test
