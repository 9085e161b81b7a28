// A real HTTPS server on 127.0.0.1 for the tests of the HTTP client and its callers. It makes its
// own self-signed certificates when it starts (one for 127.0.0.1, one for another host name),
// writes both into a CA file the client is told to trust, and answers each connection with the
// reply the test chose. It serves one connection at a time and stops with the test.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

namespace ct::test {

struct TlsReply {
    enum class Kind {
        Respond,      // status, headers and the whole body
        Stall,        // reads the request and never answers
        Truncated,    // announces contentLength, sends the body, closes early
        Endless,      // streams chunks of body without end until the client hangs up
    };
    Kind kind = Kind::Respond;
    int status = 200;
    std::string reason = "OK";
    std::string contentType = "application/json";
    std::string body;
    size_t contentLength = 0;  // Truncated: the length announced
};

class TlsTestServer {
public:
    // `wrongHost`: present the certificate made for another host name.
    explicit TlsTestServer(bool wrongHost = false);
    ~TlsTestServer();

    void SetReply(const TlsReply& r);
    // https://127.0.0.1:PORT
    std::string Url(const std::string& path = "/") const;
    // The CA file that trusts the server's certificates (both of them).
    const std::string& caFile() const;
    int connections() const;
    size_t bytesSent() const;  // body bytes written, over every connection

    // A port on 127.0.0.1 where nothing listens.
    static int ClosedPort();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace ct::test
