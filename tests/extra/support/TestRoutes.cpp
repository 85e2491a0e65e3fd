/*
 * Answers the test server's requests by exact target. Most paths get fixed bodies and headers,
 * "/redirect?to=" gets a 307 to whatever follows it, and anything else gets a 404. A POST to
 * "/verifyReceipt" gets a JSON answer chosen from a base64 receipt in the body's "receipt-data"
 * member. gzip and decodeBase64 serve the "/gzip" body and that receipt.
 */
#include "extra/support/TestRoutes.h"

#include <zlib.h>

#include <openssl/evp.h>
#include <rapidjson/document.h>

namespace kiln::test {
namespace {

std::string gzip(const std::string& text) {
    z_stream stream{};
    // Window bits 15 + 16 ask zlib for a gzip wrapper instead of its own zlib header.
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // The output is sized as input plus 64 and filled by one Z_FINISH call; total_out then trims
    // it to the compressed length.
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

// EVP_DecodeBlock writes 3 bytes for every 4 characters, padding included, and returns a negative
// count on bad input, which yields an empty string.
std::string decodeBase64(const std::string& text) {
    std::string out(text.size(), '\0');
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (n < 0) {
        return {};
    }
    // EVP_DecodeBlock counts the padding as zero bytes.
    size_t padding = 0;
    if (!text.empty() && text.back() == '=') {
        padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
    }
    // Example: "YQ==" decodes to n = 3 with padding 2, leaving the single byte "a".
    out.resize(static_cast<size_t>(n) - padding);
    return out;
}

HttpReply verifyReceipt(const HttpRequestRecord& request) {
    HttpReply reply;
    rapidjson::Document body;
    body.Parse(request.body.c_str(), request.body.size());
    if (body.HasParseError() || !body.IsObject() || !body.HasMember("receipt-data") ||
        !body["receipt-data"].IsString()) {
        reply.body = "{\"status\":21000}";
        return reply;
    }
    std::string receipt = decodeBase64(body["receipt-data"].GetString());
    // Trailing zero bytes are dropped as well, so receipts whose '=' padding was cut off still
    // compare cleanly.
    while (!receipt.empty() && receipt.back() == '\0') {
        receipt.pop_back();
    }
    // Example: "valid|T1|com.p" gives bar1 = 5 and bar2 = 8, so kind "valid", tid "T1" and pid
    // "com.p"; without bars, tid and pid are empty.
    size_t bar1 = receipt.find('|');
    size_t bar2 = receipt.find('|', bar1 + 1);
    std::string kind = receipt.substr(0, bar1);
    std::string tid = bar1 == std::string::npos ? "" : receipt.substr(bar1 + 1, bar2 - bar1 - 1);
    std::string pid = bar2 == std::string::npos ? "" : receipt.substr(bar2 + 1);
    bool production = request.header("Host").rfind("127.0.0.1", 0) == 0;
    auto answer = [&](const std::string& product) {
        return "{\"status\":0,\"receipt\":{\"transaction_id\":\"" + tid + "\",\"product_id\":\"" + product + "\"}}";
    };
    if (kind == "valid" || (kind == "sandbox" && !production)) {
        reply.body = answer(pid);
    } else if (kind == "sandbox") {
        reply.body = "{\"status\":21007}";
    } else if (kind == "otherproduct") {
        reply.body = answer("another.product");
    } else if (kind == "html") {
        reply.body = "<html><body>Service unavailable</body></html>";
    } else if (kind == "empty") {
        reply.body = "{}";
    } else {
        reply.body = "{\"status\":21002}";
    }
    return reply;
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
    } else if (t == "/verifyReceipt" && request.method == "POST") {
        return verifyReceipt(request);
    } else if (t.rfind("/redirect?to=", 0) == 0) {
        reply.status = 307;
        // 13 is the length of "/redirect?to="; the Location is the rest of the target, unescaped.
        reply.headers = {{"Location", t.substr(13)}};
    } else {
        reply.status = 404;
    }
    return reply;
}

} // namespace kiln::test
