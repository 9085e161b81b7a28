// The HTTP client against a real HTTPS server on 127.0.0.1 that trusts only the test's own
// certificates.
#include <gtest/gtest.h>

#include "platform/http.h"
#include "support/HeadlessWorldTest.h"
#include "support/TempDir.h"
#include "support/TlsTestServer.h"

namespace ct::test {
namespace {

// Each test scripts a local TLS server's reply, sends a request with Fetch and checks the finished
// request. An outcome takes two stages to arrive: the worker finishes the transfer, then a world
// step publishes it. Fetch asserts that order for successes and failures alike.
class HttpTest : public HeadlessWorldTest {
protected:
    // Sends one GET, waits for the worker (bounded), and steps the frame that hands it over.
    std::shared_ptr<const HttpRequest> Fetch(const std::string& url, const std::string& caFile, HttpRequestOptions o = {}) {
        // Has to be set before Get, because the setting is read when a request is sent. Tests pass
        // an empty path to leave out the server's own certificate.
        world->settings["ca-file"] = caFile;
        Http& http = world->GetService<Http>();
        auto req = http.Get(url, o);
        // Holds for refused addresses too: a failure waits for the frame just as a success does.
        EXPECT_FALSE(req->isDone());
        EXPECT_TRUE(http.WaitForWorker(10));
        EXPECT_FALSE(req->isDone()) << "outcomes become visible only during a frame";
        world->Step(DT);
        EXPECT_TRUE(req->isDone());
        return req;
    }
};

TEST_F(HttpTest, BodyAndStatusOfAVerifiedServer) {
    TlsTestServer server;
    TlsReply r;
    r.body = R"({"a":1})";
    server.SetReply(r);
    auto req = Fetch(server.Url("/projectgame/vorblast/id.json"), server.caFile());
    EXPECT_EQ(req->result(), HttpResult::Success) << req->error();
    EXPECT_EQ(req->responseCode(), 200);
    EXPECT_EQ(req->text(), r.body);
}

TEST_F(HttpTest, ErrorStatusCarriesTheStatusLineAndTheBody) {
    TlsTestServer server;
    TlsReply r;
    r.status = 404;
    r.reason = "Not Found";
    r.body = "<html>gone</html>";
    server.SetReply(r);
    auto req = Fetch(server.Url(), server.caFile());
    // The exchange itself completed, so an HTTP error status is kept apart from ConnectionError
    // and leaves the code and body readable.
    EXPECT_EQ(req->result(), HttpResult::ProtocolError);
    EXPECT_EQ(req->responseCode(), 404);
    EXPECT_EQ(req->error(), "HTTP/1.1 404 Not Found");
    EXPECT_EQ(req->text(), r.body);
}

TEST_F(HttpTest, UntrustedOrMismatchedCertificatesAreRefused) {
    {
        TlsTestServer server;  // its own certificate, but the system store does not know it
        auto req = Fetch(server.Url(), "");
        EXPECT_EQ(req->result(), HttpResult::ConnectionError);
        EXPECT_NE(req->error().find("certificate"), std::string::npos) << req->error();
    }
    {
        // The matching CA file is supplied below, so trust cannot be the cause of the failure;
        // only the host name check is left.
        TlsTestServer server(/*wrongHost=*/true);  // trusted, but made out to another host
        auto req = Fetch(server.Url(), server.caFile());
        EXPECT_EQ(req->result(), HttpResult::ConnectionError);
        EXPECT_NE(req->error().find("127.0.0.1"), std::string::npos) << req->error();
    }
}

TEST_F(HttpTest, EndlessBodyIsCutOffAtTheCap) {
    TlsTestServer server;
    TlsReply r;
    r.kind = TlsReply::Kind::Endless;
    server.SetReply(r);
    HttpRequestOptions o;
    // 1024 * 1024 is the 1048576 that the error message must quote.
    o.maxBodyBytes = 1024 * 1024;
    auto req = Fetch(server.Url(), server.caFile(), o);
    EXPECT_EQ(req->result(), HttpResult::DataProcessingError);
    EXPECT_EQ(req->error(), "response body larger than 1048576 bytes");
    // What arrived before the cap is dropped, so a caller never sees a partial body.
    EXPECT_TRUE(req->text().empty());
    // The client hung up: the server got far less than the 100 MB it would have sent.
    EXPECT_LT(server.bytesSent(), 16u * 1024 * 1024);
}

TEST_F(HttpTest, StallEndsAtTheTotalDeadline) {
    TlsTestServer server;
    TlsReply r;
    r.kind = TlsReply::Kind::Stall;
    server.SetReply(r);
    HttpRequestOptions o;
    // Far below the bound of 10 in Fetch, so it is the request's own deadline that ends the wait.
    o.timeout = 0.5;
    auto req = Fetch(server.Url(), server.caFile(), o);
    EXPECT_EQ(req->result(), HttpResult::ConnectionError);
    EXPECT_NE(req->error().find("Timeout"), std::string::npos) << req->error();
}

TEST_F(HttpTest, OnlyWebAddressesAreFetched) {
    TempDir tmp;
    // The file really exists, so an empty text below shows that its scheme was refused, not that
    // the file was missing.
    std::string file = tmp.Write("secret.txt", "not for the network");
    for (std::string url : {"file://" + file, std::string("gopher://127.0.0.1/"), std::string("not a url")}) {
        auto req = Fetch(url, "");
        EXPECT_EQ(req->result(), HttpResult::ConnectionError) << url;
        EXPECT_TRUE(req->text().empty()) << url;
        EXPECT_FALSE(req->error().empty()) << url;
    }
}

TEST_F(HttpTest, RefusedConnection) {
    auto req = Fetch("https://127.0.0.1:" + std::to_string(TlsTestServer::ClosedPort()) + "/", "");
    EXPECT_EQ(req->result(), HttpResult::ConnectionError);
    // No reply ever arrived, so there is no status to report.
    EXPECT_EQ(req->responseCode(), 0);
}

TEST_F(HttpTest, RequestsRunSideBySide) {
    TlsTestServer stalled;
    TlsReply s;
    s.kind = TlsReply::Kind::Stall;
    stalled.SetReply(s);
    TlsTestServer quick;
    TlsReply q;
    q.body = "[]";
    quick.SetReply(q);
    Http& http = world->GetService<Http>();
    HttpRequestOptions o;
    // Longer than the polling loop can wait: 200 rounds of 0.05 make 10, so the stalled request
    // cannot end by its own deadline first.
    o.timeout = 20;
    world->settings["ca-file"] = stalled.caFile();  // read as each request is sent
    auto slow = http.Get(stalled.Url(), o);
    world->settings["ca-file"] = quick.caFile();
    auto fast = http.Get(quick.Url(), o);
    // Stepping every round is what lets isDone change; waiting alone would never publish the quick
    // reply.
    for (int i = 0; i < 200 && !fast->isDone(); ++i) {
        http.WaitForWorker(0.05);
        world->Step(DT);
    }
    EXPECT_EQ(fast->result(), HttpResult::Success);
    // Still pending, which proves the quick request did not queue behind it.
    EXPECT_FALSE(slow->isDone());
}

}  // namespace
}  // namespace ct::test
