#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include "platform/connectivity.h"

namespace ct {

const char* ToString(NetworkReachability r) {
    switch (r) {
        case NetworkReachability::NotReachable: return "NotReachable";
        case NetworkReachability::ReachableViaCarrierDataNetwork: return "ReachableViaCarrierDataNetwork";
        case NetworkReachability::ReachableViaLocalAreaNetwork: return "ReachableViaLocalAreaNetwork";
    }
    return "?";
}

const char* ToString(ConnectivityStatus s) {
    switch (s) {
        case ConnectivityStatus::Pending: return "Pending";
        case ConnectivityStatus::NoConnection: return "NoConnection";
        case ConnectivityStatus::WalledGarden: return "WalledGarden";
        case ConnectivityStatus::Connected: return "Connected";
    }
    return "?";
}

namespace {

bool IsCarrierInterface(const std::string& iface) {
    for (const char* p : {"wwan", "rmnet", "ppp", "wwp"})
        if (iface.rfind(p, 0) == 0) return true;
    return false;
}

// Best of the default routes found: a local network beats carrier data (phones prefer Wi-Fi too).
void Consider(const std::string& iface, NetworkReachability& best) {
    if (iface.empty() || iface == "lo") return;
    if (IsCarrierInterface(iface)) {
        if (best == NetworkReachability::NotReachable) best = NetworkReachability::ReachableViaCarrierDataNetwork;
    } else {
        best = NetworkReachability::ReachableViaLocalAreaNetwork;
    }
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

size_t Collect(char* data, size_t size, size_t n, void* user) {
    auto* body = static_cast<std::string*>(user);
    if (body->size() < 65536) body->append(data, size * n);
    return size * n;
}

}  // namespace

NetworkReachability ReachabilityFromRouteTables(const std::string& ipv4Table, const std::string& ipv6Table) {
    NetworkReachability best = NetworkReachability::NotReachable;
    std::istringstream v4(ipv4Table);
    std::string line;
    std::getline(v4, line);  // the heading
    while (std::getline(v4, line)) {
        std::istringstream f(line);
        std::string iface, dest, gateway, flags, refcnt, use, metric, mask;
        if (!(f >> iface >> dest >> gateway >> flags >> refcnt >> use >> metric >> mask)) continue;
        unsigned long fl = std::strtoul(flags.c_str(), nullptr, 16);
        if (dest == "00000000" && mask == "00000000" && (fl & 0x1)) Consider(iface, best);
    }
    // ipv6_route: destination, prefix length, source, source length, next hop, metric, refcount,
    // use, flags, interface.
    std::istringstream v6(ipv6Table);
    while (std::getline(v6, line)) {
        std::istringstream f(line);
        std::string dest, plen, src, slen, hop, metric, refcnt, use, flags, iface;
        if (!(f >> dest >> plen >> src >> slen >> hop >> metric >> refcnt >> use >> flags >> iface)) continue;
        unsigned long fl = std::strtoul(flags.c_str(), nullptr, 16);
        bool reject = fl & 0x0200;
        if (dest == std::string(32, '0') && plen == "00" && (fl & 0x1) && !reject) Consider(iface, best);
    }
    return best;
}

// The checking thread. The frame thread sets the request under the lock and wakes it; results
// wait in `result` until the frame thread's BeginFrame takes them.
struct Connectivity::Worker {
    std::mutex m;
    std::condition_variable cv;
    std::thread thread;
    bool running = false;    // checks wanted
    bool quit = false;
    bool restart = false;    // start a check now
    bool stopAfterSuccess = false;
    std::atomic<bool> abandon{false};  // the check in progress is no longer wanted
    std::optional<ConnectivityStatus> result;
    uint64_t finishedChecks = 0;
    std::string url, expected;
    float interval = 5, timeout = 4;

    ConnectivityStatus Probe() {
        if (url.empty()) return ConnectivityStatus::NoConnection;
        CURL* c = curl_easy_init();
        if (!c) return ConnectivityStatus::NoConnection;
        std::string body;
        curl_easy_setopt(c, CURLOPT_URL, url.c_str());
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Collect);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout * 1000));
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout * 1000));
        // A captive portal answers with a redirect to its login page: that answer is the verdict,
        // so redirects are not followed.
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, +[](void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) -> int {
            return static_cast<Worker*>(self)->abandon.load() ? 1 : 0;
        });
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, this);
        CURLcode rc = curl_easy_perform(c);
        long status = 0;
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_cleanup(c);
        if (rc != CURLE_OK) return ConnectivityStatus::NoConnection;
        bool expectedAnswer = status == 204 || (status == 200 && !expected.empty() && body == expected);
        return expectedAnswer ? ConnectivityStatus::Connected : ConnectivityStatus::WalledGarden;
    }

    void Run() {
        std::unique_lock lock(m);
        for (;;) {
            cv.wait(lock, [&] { return quit || (running && restart); });
            if (quit) return;
            restart = false;
            abandon = false;
            lock.unlock();
            ConnectivityStatus s = Probe();
            lock.lock();
            if (quit) return;
            if (abandon) continue;  // a fresh check was asked for meanwhile
            result = s;
            ++finishedChecks;
            cv.notify_all();
            if (stopAfterSuccess && s == ConnectivityStatus::Connected) running = false;
            // The next check comes after the interval, or sooner when asked for.
            cv.wait_for(lock, std::chrono::duration<float>(interval), [&] { return quit || restart || !running; });
            if (quit) return;
            if (running) restart = true;
        }
    }
};

std::unique_ptr<Connectivity> Connectivity::CreateService(World& w) { return std::make_unique<Connectivity>(w); }

Connectivity::Connectivity(World& w) : world_(w), worker_(std::make_unique<Worker>()) {
    static const bool curlReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)curlReady;
    probeUrl = w.Setting("probe-url", "http://connectivitycheck.gstatic.com/generate_204");
    expectedBody = w.Setting("probe-expected-body");
    std::string mode = w.Setting("network", "auto");
    if (mode == "offline" || mode == "lan" || mode == "carrier") {
        forced_ = true;
        forcedValue_ = mode == "offline" ? NetworkReachability::NotReachable
                       : mode == "lan"   ? NetworkReachability::ReachableViaLocalAreaNetwork
                                         : NetworkReachability::ReachableViaCarrierDataNetwork;
        forcedNote_ = "Network route forced to \"" + mode + "\" (--network); the device's route report is not read";
        w.log.Info(forcedNote_);
    } else if (mode != "auto") {
        w.log.Warning("Unknown network mode '" + mode + "'; the device's route report is read");
    }
}

Connectivity::~Connectivity() {
    {
        std::lock_guard lock(worker_->m);
        worker_->quit = true;
        worker_->abandon = true;
    }
    worker_->cv.notify_all();
    if (worker_->thread.joinable()) worker_->thread.join();
}

NetworkReachability Connectivity::reachability() {
    if (forced_) return forcedValue_;
    if (routeFrame_ != world_.time.frameCount) {
        routeFrame_ = world_.time.frameCount;
        routeValue_ = ReachabilityFromRouteTables(ReadText(routeTableFolder + "/route"), ReadText(routeTableFolder + "/ipv6_route"));
    }
    return routeValue_;
}

void Connectivity::StartChecking(bool stopAfterFirstSuccess, bool interruptCurrent) {
    Worker& w = *worker_;
    {
        std::lock_guard lock(w.m);
        w.url = probeUrl;
        w.expected = expectedBody;
        w.interval = std::max(0.05f, checkInterval);
        w.timeout = std::max(0.05f, checkTimeout);
        w.stopAfterSuccess = stopAfterFirstSuccess;
        bool wasRunning = w.running;
        w.running = true;
        if (!wasRunning || interruptCurrent) {
            w.restart = true;
            w.abandon = wasRunning;
        }
        if (!w.thread.joinable()) w.thread = std::thread([&w] { w.Run(); });
    }
    w.cv.notify_all();
}

void Connectivity::StopChecking() {
    {
        std::lock_guard lock(worker_->m);
        worker_->running = false;
        worker_->abandon = true;
    }
    worker_->cv.notify_all();
}

bool Connectivity::checking() const {
    std::lock_guard lock(worker_->m);
    return worker_->running;
}

bool Connectivity::AwaitCheck(std::chrono::milliseconds limit) {
    std::unique_lock lock(worker_->m);
    if (worker_->result) return true;
    uint64_t before = worker_->finishedChecks;
    return worker_->cv.wait_for(lock, limit, [&] { return worker_->finishedChecks != before && worker_->result; });
}

int Connectivity::Subscribe(std::function<void()> handler) {
    handlers_.emplace_back(nextId_, std::move(handler));
    return nextId_++;
}

void Connectivity::Unsubscribe(int id) {
    std::erase_if(handlers_, [id](auto& h) { return h.first == id; });
}

void Connectivity::BeginFrame() {
    std::optional<ConnectivityStatus> r;
    {
        std::lock_guard lock(worker_->m);
        r.swap(worker_->result);
    }
    if (!r || *r == status_) return;
    status_ = *r;
    auto handlers = handlers_;
    for (auto& [id, fn] : handlers) fn();
}

}  // namespace ct
