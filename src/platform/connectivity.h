// Connectivity: the device's own report of its network route, and periodic reachability checks.
//
//   auto& net = world().GetService<Connectivity>();
//   int id = net.Subscribe([this] { OnNetStatusChanged(); });
//   net.StartChecking(/*stopAfterFirstSuccess*/ false, /*interruptCurrent*/ true);
//   if (net.reachability() == NetworkReachability::NotReachable) ...
//   net.Unsubscribe(id);   // in OnDestroy: the service outlives the scenes
//
// Contract:
// - reachability() is read at once, without waiting for a check: the operating system's routing
//   table (/proc/net/route, then /proc/net/ipv6_route): a default route over an interface other
//   than loopback is a local area network, over a mobile-broadband interface (wwan*, rmnet*, ppp*)
//   carrier data; no default route is not reachable. It is read at most once per frame. The
//   program's `--network offline|lan|carrier` forces the answer (setting "network"); the log says
//   so, and forcedRouteNote() gives the text to show.
// - Checks run on a worker thread: an HTTP GET of probeUrl (setting "probe-url") with a time-out.
//   An answer of 204, or of 200 with exactly expectedBody when that is set, is connected; any
//   other answer (a hotel's login page) is a walled garden; no answer is no connection. Checks
//   repeat every checkInterval seconds of real time while checking runs.
// - Status changes are delivered on the frame thread, at the start of a frame (BeginFrame): the
//   handlers run without arguments and read status(). A handler may subscribe or unsubscribe.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "core.h"

namespace ct {

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };
enum class ConnectivityStatus { Pending, NoConnection, WalledGarden, Connected };

const char* ToString(NetworkReachability r);
const char* ToString(ConnectivityStatus s);

// The routing tables' text (as /proc/net/route and /proc/net/ipv6_route print them) to a report.
NetworkReachability ReachabilityFromRouteTables(const std::string& ipv4Table, const std::string& ipv6Table);

class Connectivity : public Service {
public:
    static std::unique_ptr<Connectivity> CreateService(World& w);
    explicit Connectivity(World& w);
    ~Connectivity() override;

    NetworkReachability reachability();
    ConnectivityStatus status() const { return status_; }
    // Starts the background checks (or, with interruptCurrent, starts a fresh check at once,
    // abandoning one in progress). With stopAfterFirstSuccess the checks end at the first
    // "connected". Returns at once.
    void StartChecking(bool stopAfterFirstSuccess, bool interruptCurrent);
    void StopChecking();
    bool checking() const;

    int Subscribe(std::function<void()> handler);
    void Unsubscribe(int id);

    // Where the route report comes from: the folder holding "route" and "ipv6_route" (default
    // /proc/net). Tests point it at files of their own.
    std::string routeTableFolder = "/proc/net";
    std::string probeUrl;
    std::string expectedBody;
    float checkInterval = 5;   // seconds between checks
    float checkTimeout = 4;    // seconds a check may take
    // Non-empty when the route report is forced by a setting: what a player should be told.
    const std::string& forcedRouteNote() const { return forcedNote_; }

    // Blocks until the check in progress (or the next one) has finished and its result is ready
    // for delivery at the next frame; false when none came within `limit`. For tests and
    // benchmarks, which must not guess how long a loopback round trip takes.
    bool AwaitCheck(std::chrono::milliseconds limit);

    void BeginFrame() override;

private:
    struct Worker;
    World& world_;
    std::unique_ptr<Worker> worker_;
    ConnectivityStatus status_ = ConnectivityStatus::Pending;
    std::vector<std::pair<int, std::function<void()>>> handlers_;
    int nextId_ = 1;
    bool forced_ = false;
    NetworkReachability forcedValue_ = NetworkReachability::NotReachable;
    std::string forcedNote_;
    int64_t routeFrame_ = -1;
    NetworkReachability routeValue_ = NetworkReachability::NotReachable;
};

}  // namespace ct
