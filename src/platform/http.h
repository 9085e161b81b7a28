// The HTTP client: GET requests run by libcurl on a background worker; each outcome is handed to
// the frame thread and becomes visible at the start of a World::Step, never in between, so a
// timed sequence can simply wait on `isDone()`:
//
//   auto req = world().GetService<Http>().Get(url);
//   const HttpRequest* r = req.get();   // (an awaiter that owns a shared_ptr trips GCC 12)
//   co_await Until([r] { return r->isDone(); });
//   if (req->result() == HttpResult::Success) Use(req->text());
//
// HTTPS peers are verified against the system's certificate store, or against the file named by
// the world setting "ca-file" when it is given (a test's own certificate authority); the
// setting is read when a request is sent. Only http
// and https addresses are fetched, redirects included.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "core.h"

namespace ct {

enum class HttpResult {
    InProgress,
    Success,              // a response arrived and its status is below 400
    ConnectionError,      // no complete response: refused, timed out, TLS refused, cut short
    ProtocolError,        // the server answered with an HTTP error status (400 and up)
    DataProcessingError,  // the response was refused by the client (body over the size limit)
};

struct HttpRequestOptions {
    double connectTimeout = 10;            // seconds to establish the connection (TLS included)
    double timeout = 30;                   // seconds for the whole request; 0: no limit
    size_t maxBodyBytes = 1024 * 1024;     // a longer body is refused; 0: no limit
};

// One request. Written only on the frame thread, when its outcome is handed over.
class HttpRequest {
public:
    const std::string& url() const { return url_; }
    bool isDone() const { return result_ != HttpResult::InProgress; }
    HttpResult result() const { return result_; }
    long responseCode() const { return responseCode_; }  // 0 when no response arrived
    // A printable reason for anything but Success: the status line of an HTTP error
    // ("HTTP/1.1 404 Not Found") or the client's description of the failure.
    const std::string& error() const { return error_; }
    // The response body as received (also for an HTTP error status).
    const std::string& text() const { return body_; }

private:
    friend class Http;
    friend struct HttpRequestWriter;  // the backend
    std::string url_;
    HttpResult result_ = HttpResult::InProgress;
    long responseCode_ = 0;
    std::string error_;
    std::string body_;
};

class Http : public Service {
public:
    static std::unique_ptr<Http> CreateService(World& w);
    ~Http() override;

    // Starts a GET at once; never blocks. An address that is not http or https fails (reported
    // through the request like any other failure).
    std::shared_ptr<const HttpRequest> Get(const std::string& url, const HttpRequestOptions& options = {});

    // Blocks until every request sent so far has its outcome waiting for the frame thread, or
    // `seconds` of real time pass; true when nothing is in flight. For tests that talk to a real
    // server and for orderly shut-downs; the game never waits.
    bool WaitForWorker(double seconds);
    size_t InFlight() const;

    struct Impl;

private:
    explicit Http(World& w);
    std::unique_ptr<Impl> impl_;
};

}  // namespace ct
