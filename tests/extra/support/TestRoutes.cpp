#include "extra/support/TestRoutes.h"

#include <zlib.h>

namespace kiln::test {
namespace {

std::string gzip(const std::string& text) {
    z_stream stream{};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    std::string out(text.size() + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

} // namespace

HttpReply testRoute(const HttpRequestRecord& request) {
    HttpReply reply;
    const std::string& t = request.target;
    if (t == "/hello") {
        reply.body = "hello";
        reply.headers = {{"Set-Cookie", "session=abc; Path=/"}};
    } else if (t == "/echo") {
        reply.body = request.method + "|" + request.header("Content-Type") + "|" + request.header("X-Kiln") + "|" +
                     request.header("Cookie") + "|" + request.body;
    } else if (t == "/zero") {
        reply.body = std::string("ab\0cd", 5);
    } else if (t == "/big") {
        reply.body = std::string(100000, 'x');
    } else if (t == "/slow") {
        reply.body = std::string(4000, 's');
        reply.dripBytes = 100;
        reply.dripMs = 50;
    } else if (t == "/hang") {
        reply.hang = true;
    } else if (t == "/missing") {
        reply.status = 404;
        reply.body = "no";
    } else if (t == "/gzip") {
        reply.body = gzip(std::string(3000, 'g'));
        reply.headers = {{"Content-Encoding", "gzip"}};
    } else if (t.rfind("/redirect?to=", 0) == 0) {
        reply.status = 307;
        reply.headers = {{"Location", t.substr(13)}};
    } else {
        reply.status = 404;
    }
    return reply;
}

} // namespace kiln::test
