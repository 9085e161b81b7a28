// The connectivity checker: the route report from real routing-table files, and reachability
// checks with libcurl against a server on 127.0.0.1.
#include <gtest/gtest.h>

#include "platform/connectivity.h"
#include "support/LoopbackHttpServer.h"
#include "support/TempDir.h"

namespace ct::test {
namespace {

constexpr float DT = 1.0f / 60.0f;
const char* V4_HEAD = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
// Builds one row of the IPv4 table, tab-separated in the column order of V4_HEAD. Only the columns
// that the cases vary are parameters; a default route has zeros in both destination and mask.
std::string V4(const std::string& iface, const std::string& dest, const std::string& flags, const std::string& mask) {
    return iface + "\t" + dest + "\t010200C0\t" + flags + "\t0\t0\t0\t" + mask + "\t0\t0\t0\n";
}
std::string V6Default(const std::string& iface, const std::string& flags = "00000003") {
    return std::string(32, '0') + " 00 " + std::string(32, '0') + " 00 fe800000000000000000000000000001 00000400 00000001 "
           "00000000 " + flags + " " + iface + "\n";
}

struct RouteCase {
    const char* name;
    std::string v4, v6;
    NetworkReachability want;
};

class RouteTables : public ::testing::TestWithParam<RouteCase> {};

TEST_P(RouteTables, DefaultRouteDecides) {
    const RouteCase& c = GetParam();
    EXPECT_EQ(ReachabilityFromRouteTables(V4_HEAD + c.v4, c.v6), c.want);
}

// A default route counts only when it is up and not on the loopback interface. route_down is the
// row of lan with the lowest flag bit cleared. wifi_beats_carrier puts the carrier row first, so
// the answer cannot come from simply taking the first default route in the table.
INSTANTIATE_TEST_SUITE_P(
    Cases, RouteTables,
    ::testing::Values(
        RouteCase{"lan", V4("eth0", "00000000", "0003", "00000000"), "", NetworkReachability::ReachableViaLocalAreaNetwork},
        RouteCase{"carrier", V4("wwan0", "00000000", "0003", "00000000"), "", NetworkReachability::ReachableViaCarrierDataNetwork},
        RouteCase{"wifi_beats_carrier", V4("wwan0", "00000000", "0003", "00000000") + V4("wlan0", "00000000", "0003", "00000000"), "",
                  NetworkReachability::ReachableViaLocalAreaNetwork},
        RouteCase{"subnet_only", V4("eth0", "000200C0", "0001", "00FFFFFF"), "", NetworkReachability::NotReachable},
        RouteCase{"loopback_default", V4("lo", "00000000", "0003", "00000000"), "", NetworkReachability::NotReachable},
        RouteCase{"route_down", V4("eth0", "00000000", "0002", "00000000"), "", NetworkReachability::NotReachable},
        RouteCase{"ipv6_only", "", V6Default("wlan0"), NetworkReachability::ReachableViaLocalAreaNetwork},
        RouteCase{"ipv6_reject", "", V6Default("lo", "00200200"), NetworkReachability::NotReachable},
        RouteCase{"nothing", "", "", NetworkReachability::NotReachable}),
    [](const auto& info) { return std::string(info.param.name); });

struct Checker : ::testing::Test {
    // Declared before the world so that it is destroyed after it: the folder outlasts the checker
    // that reads from it.
    TempDir dir;
    std::unique_ptr<World> w;
    Connectivity* net = nullptr;
    // May be called again within one test: the old world is then destroyed and net points at the
    // new world's checker. Pointers taken from the earlier one are no longer valid.
    void Make(const std::string& mode = "auto") {
        WorldOptions o;
        o.logToStderr = false;
        w = std::make_unique<World>(o);
        w->settings["network"] = mode;
        net = &w->GetService<Connectivity>();
        net->routeTableFolder = dir.path().string();
        // Long enough that no second check starts by itself during a test, which keeps the request
        // counts exact. The test of repeated checks shortens it.
        net->checkInterval = 60;
        net->checkTimeout = 3;
    }
    void Route(const std::string& v4) { dir.Write("route", V4_HEAD + v4); }
};

TEST_F(Checker, TheRouteReportIsReadFromTheTablesAtMostOncePerFrame) {
    Make();
    Route(V4("eth0", "00000000", "0003", "00000000"));
    EXPECT_EQ(net->reachability(), NetworkReachability::ReachableViaLocalAreaNetwork);
    // The file now holds the header alone, but the answer read earlier in this frame stands until
    // Step begins a new one.
    Route("");
    EXPECT_EQ(net->reachability(), NetworkReachability::ReachableViaLocalAreaNetwork) << "one reading per frame";
    w->Step(DT);
    EXPECT_EQ(net->reachability(), NetworkReachability::NotReachable);
    std::filesystem::remove(dir.path() / "route");
    w->Step(DT);
    EXPECT_EQ(net->reachability(), NetworkReachability::NotReachable) << "no table at all: no route";
}

TEST_F(Checker, ForcedRouteReportIsSaidInTheLog) {
    Make("offline");
    // The table offers a working LAN route, so NotReachable can only come from the forced mode.
    // The file stays in dir through the later Make call, so the carrier answer goes against the
    // table too.
    Route(V4("eth0", "00000000", "0003", "00000000"));
    EXPECT_EQ(net->reachability(), NetworkReachability::NotReachable);
    EXPECT_FALSE(net->forcedRouteNote().empty());
    bool said = false;
    for (const LogEntry& e : w->log.Entries()) said |= e.level == LogLevel::Info && e.text == net->forcedRouteNote();
    EXPECT_TRUE(said);
    Make("carrier");
    EXPECT_EQ(net->reachability(), NetworkReachability::ReachableViaCarrierDataNetwork);
    Make("auto");
    EXPECT_TRUE(net->forcedRouteNote().empty());
}

struct ProbeCase {
    const char* name;
    int status;
    std::string body, expectedBody;
    ConnectivityStatus want;
};

// Checker is already a gtest Test, so only the parameter interface is added; TestWithParam would
// bring in a second Test base.
class Probes : public Checker, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(Probes, TheAnswerDecidesTheStatus) {
    const ProbeCase& c = GetParam();
    LoopbackHttpServer server(4);
    server.Reply(c.status, "Whatever", c.body);
    Make();
    net->probeUrl = server.Url();
    net->expectedBody = c.expectedBody;
    int changes = 0;
    // Subscribed before the check starts, so a separate notice for the move to Pending would be
    // counted as well. The final count of 1 shows that the result alone is announced.
    net->Subscribe([&] { ++changes; });
    net->StartChecking(false, true);
    EXPECT_EQ(net->status(), ConnectivityStatus::Pending);
    // Waits for the check to finish without running a frame, so the handler has not been called
    // yet; the Step below does that.
    ASSERT_TRUE(net->AwaitCheck(std::chrono::seconds(10)));
    EXPECT_EQ(changes, 0) << "delivered on the frame thread, at the next frame";
    w->Step(DT);
    EXPECT_EQ(net->status(), c.want);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(server.requests(), 1);
}

// The status code alone does not decide: the same 200 gives Connected with the expected text and
// WalledGarden with another. A redirect is judged as it stands, after a single request.
INSTANTIATE_TEST_SUITE_P(
    Cases, Probes,
    ::testing::Values(ProbeCase{"no_content", 204, "", "", ConnectivityStatus::Connected},
                      ProbeCase{"login_page", 200, "<html>Sign in to the hotel Wi-Fi</html>", "", ConnectivityStatus::WalledGarden},
                      ProbeCase{"expected_text", 200, "Success", "Success", ConnectivityStatus::Connected},
                      ProbeCase{"other_text", 200, "Please log in", "Success", ConnectivityStatus::WalledGarden},
                      ProbeCase{"redirect", 302, "", "", ConnectivityStatus::WalledGarden}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Checker, NoAnswerIsNoConnectionAndChangesAreDeliveredOncePerChange) {
    LoopbackHttpServer server(8);
    Make();
    net->probeUrl = "http://127.0.0.1:1/generate_204";  // nothing listens there
    std::vector<ConnectivityStatus> seen;
    // The handler reads status() itself, so the new status must be in place before handlers are
    // called.
    int id = net->Subscribe([&] { seen.push_back(net->status()); });
    net->StartChecking(false, true);
    ASSERT_TRUE(net->AwaitCheck(std::chrono::seconds(10)));
    w->Step(DT);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], ConnectivityStatus::NoConnection);

    // Interrupting starts a fresh check at once; the same result again is no change.
    net->StartChecking(false, true);
    ASSERT_TRUE(net->AwaitCheck(std::chrono::seconds(10)));
    w->Step(DT);
    EXPECT_EQ(seen.size(), 1u);

    net->probeUrl = server.Url();
    net->StartChecking(false, true);
    ASSERT_TRUE(net->AwaitCheck(std::chrono::seconds(10)));
    w->Step(DT);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], ConnectivityStatus::Connected);

    // Removing the handler stops only the notices; the next check still runs and moves status() to
    // WalledGarden.
    net->Unsubscribe(id);
    server.Reply(200, "OK", "portal");
    net->StartChecking(false, true);
    ASSERT_TRUE(net->AwaitCheck(std::chrono::seconds(10)));
    w->Step(DT);
    EXPECT_EQ(net->status(), ConnectivityStatus::WalledGarden);
    EXPECT_EQ(seen.size(), 2u) << "an unsubscribed handler is not called";
}

TEST_F(Checker, ChecksRepeatAtTheirIntervalUntilStopped) {
    LoopbackHttpServer server(16);
    Make();
    net->probeUrl = server.Url();
    // Replaces the 60 seconds from Make, with which no repeat would come within the ten seconds
    // that AwaitCheck is given.
    net->checkInterval = 0.05f;
    net->StartChecking(false, true);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(net->AwaitCheck(std::chrono::seconds(10)));
        w->Step(DT);
    }
    // At least three, not exactly three, because a further check may have begun by the time the
    // count is read.
    EXPECT_GE(server.requests(), 3);
    net->StopChecking();
    EXPECT_FALSE(net->checking());
}

}  // namespace
}  // namespace ct::test
