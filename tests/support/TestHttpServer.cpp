/*
 * A small HTTP/1.1 server on TestSocketServer: serve parses one request per connection from its
 * head and any Content-Length body, records it and finds a handler by path, and the handler's
 * TestHttpReply drives send, which can delay, cut, trickle, chunk or repeat the body to act as a
 * slow or broken server. Routes and the request log share _routesMutex, since connection threads
 * write them while the test reads the log and adds routes.
 */
#include "support/TestHttpServer.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace kiln::test {

std::string TestHttpRequest::header(const std::string& name) const {
    // The first match wins, names compared without regard to letter case; an absent header and an
    // empty one both give an empty string, which hasHeader tells apart.
    for (const auto& h : headers) {
        if (strcasecmp(h.first.c_str(), name.c_str()) == 0) {
            return h.second;
        }
    }
    return std::string();
}

bool TestHttpRequest::hasHeader(const std::string& name) const {
    for (const auto& h : headers) {
        if (strcasecmp(h.first.c_str(), name.c_str()) == 0) {
            return true;
        }
    }
    return false;
}

namespace {

// `size` bytes of the body at `at`, a body repeated wrapping round.
std::string bodySlice(const std::string& body, size_t at, size_t size) {
    std::string part;
    part.reserve(size);
    while (part.size() < size) {
        // Wraps by modulo: body abc, at 2, size 4 copies c, then abc, giving cabc.
        const size_t from = (at + part.size()) % body.size();
        part.append(body, from, std::min(size - part.size(), body.size() - from));
    }
    return part;
}

} // namespace

TestHttpReply TestHttpReply::text(int status, const std::string& reason, const std::string& body) {
    TestHttpReply reply;
    reply.status = status;
    reply.reason = reason;
    reply.body = body;
    reply.headers.push_back({"Content-Type", "text/plain"});
    return reply;
}

TestHttpReply TestHttpReply::redirect(int status, const std::string& location) {
    // The status is the caller's, such as 301 or 302; the reason phrase is always Moved.
    TestHttpReply reply = text(status, "Moved", "moved");
    reply.headers.push_back({"Location", location});
    return reply;
}

TestHttpReply TestHttpReply::file(const TestHttpRequest& request, const std::string& content) {
    TestHttpReply reply;
    reply.headers.push_back({"Accept-Ranges", "bytes"});
    std::string range = request.header("Range");
    size_t first = 0;
    // Index of the last byte; for empty content it is 0, and any range then gets 416, since first
    // >= 0 = size.
    size_t last = content.empty() ? 0 : content.size() - 1;
    if (range.rfind("bytes=", 0) == 0) {
        std::string spec = range.substr(6);
        size_t dash = spec.find('-');
        if (dash != std::string::npos) {
            first = std::strtoul(spec.substr(0, dash).c_str(), nullptr, 10);
            if (dash + 1 < spec.size()) {
                // An end past the content is clamped: for 10 bytes, bytes=4-20 gives 206,
                // Content-Range bytes 4-9/10 and a 6-byte body; bytes=4- gives the same.
                last = std::min<size_t>(last, std::strtoul(spec.substr(dash + 1).c_str(), nullptr, 10));
            }
        }
        if (first >= content.size()) {
            reply.status = 416;
            reply.reason = "Range Not Satisfiable";
            reply.headers.push_back({"Content-Range", "bytes */" + std::to_string(content.size())});
            return reply;
        }
        reply.status = 206;
        reply.reason = "Partial Content";
        reply.headers.push_back({"Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(last) +
                                                      "/" + std::to_string(content.size())});
        reply.body = content.substr(first, last - first + 1);
        return reply;
    }
    // Without a Range header, or with one not starting bytes=, the status stays 200 and the whole
    // content goes out.
    reply.body = content;
    return reply;
}

TestHttpServer::TestHttpServer() = default;

TestHttpServer::~TestHttpServer() {
    stop();
}

void TestHttpServer::route(const std::string& path, Handler handler) {
    std::lock_guard<std::mutex> lock(_routesMutex);
    // Replaces any earlier handler for the same path.
    _routes[path] = std::move(handler);
}

void TestHttpServer::file(const std::string& path, const std::string& content) {
    // The content is captured by copy, so the caller's string need not outlive the route.
    route(path, [content](const TestHttpRequest& request) { return TestHttpReply::file(request, content); });
}

std::string TestHttpServer::url(const std::string& path) const {
    return std::string(isTls() ? "https" : "http") + "://127.0.0.1:" + std::to_string(port()) + path;
}

std::vector<TestHttpRequest> TestHttpServer::requests() const {
    std::lock_guard<std::mutex> lock(_routesMutex);
    return _requests;
}

std::vector<TestHttpRequest> TestHttpServer::requestsFor(const std::string& path) const {
    std::vector<TestHttpRequest> found;
    for (const TestHttpRequest& r : requests()) {
        if (r.path == path) {
            found.push_back(r);
        }
    }
    return found;
}

void TestHttpServer::clearRequests() {
    std::lock_guard<std::mutex> lock(_routesMutex);
    _requests.clear();
}

void TestHttpServer::serve(TestConnection& connection) {
    std::string head;
    if (!connection.readHead(&head)) {
        return;
    }
    TestHttpRequest request;
    std::istringstream lines(head);
    std::string line;
    std::getline(lines, line);
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    std::istringstream first(line);
    first >> request.method >> request.target;
    // Request line GET /a?b=1 HTTP/1.1 gives method GET, target /a?b=1 and path /a; with no
    // question mark the path is the whole target.
    request.path = request.target.substr(0, request.target.find('?'));
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        size_t colon = line.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        // Lines without a colon are skipped; only leading spaces are trimmed from a value.
        size_t start = line.find_first_not_of(' ', colon + 1);
        request.headers.push_back({line.substr(0, colon), start == std::string::npos ? "" : line.substr(start)});
    }
    std::string length = request.header("Content-Length");
    if (!length.empty()) {
        size_t size = std::strtoul(length.c_str(), nullptr, 10);
        request.body.resize(size);
        // Body bytes read along with the head wait in the connection's pending buffer, so
        // readExact takes those first.
        if (size > 0 && !connection.readExact(&request.body[0], size)) {
            return;
        }
    }
    Handler handler;
    {
        std::lock_guard<std::mutex> lock(_routesMutex);
        // Recorded before routing, so requests that end in a 404 are logged too.
        _requests.push_back(request);
        auto found = _routes.find(request.path);
        if (found != _routes.end()) {
            handler = found->second;
        }
    }
    // The handler was copied under the lock and runs outside it, so it may call route or requests
    // without deadlocking on the same mutex.
    TestHttpReply reply = handler ? handler(request) : TestHttpReply::text(404, "Not Found", "no such page");
    send(connection, request, reply);
}

void TestHttpServer::send(TestConnection& connection, const TestHttpRequest& request, const TestHttpReply& reply) {
    // pause returns false once the server stops, and the reply is then dropped.
    if (reply.delayMs > 0 && !pause(reply.delayMs)) {
        return;
    }
    // Nothing is written; handle then closes the connection.
    if (reply.noResponse) {
        return;
    }
    std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reply.reason + "\r\n";
    for (const auto& h : reply.headers) {
        head += h.first + ": " + h.second + "\r\n";
    }
    // Example: body abcd with repeat 3 gives 12 bytes.
    const size_t whole = reply.body.size() * reply.repeat;
    if (reply.length == TestHttpReply::Length::Declared) {
        head += "Content-Length: " + std::to_string(whole) + "\r\n";
    } else if (reply.length == TestHttpReply::Length::Chunked) {
        head += "Transfer-Encoding: chunked\r\n";
    }
    head += "Connection: close\r\n\r\n";
    // A HEAD request gets only the head, with the length a GET would have.
    if (!connection.write(head) || request.method == "HEAD") {
        return;
    }
    size_t limit = std::min(reply.cutAfter, whole);
    // One piece of the whole limit unless trickling, never 0, so the loop always advances; with
    // whole 12, cutAfter 5 and trickleBytes 2 the pieces are 2, 2 and 1.
    size_t piece = reply.trickleBytes > 0 ? reply.trickleBytes : (limit > 0 ? limit : 1);
    for (size_t at = 0; at < limit; at += piece) {
        if (reply.trickleDelayMs > 0 && !pause(reply.trickleDelayMs)) {
            return;
        }
        const size_t size = std::min(piece, limit - at);
        if (reply.length == TestHttpReply::Length::Chunked) {
            char line[32];
            // The chunk size in hex: 26 bytes as 1a.
            std::snprintf(line, sizeof(line), "%zx\r\n", size);
            if (!connection.write(line + bodySlice(reply.body, at, size) + "\r\n")) {
                return;
            }
            continue;
        }
        // Straight from the body: no copy of a long one (costly under the
        // sanitizers).
        for (size_t done = 0; done < size;) {
            const size_t from = (at + done) % reply.body.size();
            const size_t length = std::min(size - done, reply.body.size() - from);
            if (!connection.write(reply.body.data() + from, length)) {
                return;
            }
            done += length;
        }
    }
    // The last chunk goes out only when nothing was cut, so a cut chunked body ends without it.
    if (reply.length == TestHttpReply::Length::Chunked && limit == whole) {
        connection.write("0\r\n\r\n");
    }
    if (reply.holdMs > 0) {
        // The connection stays open and silent until the hold ends or the server stops; handle
        // closes it afterwards.
        pause(reply.holdMs);
    }
}

} // namespace kiln::test
