// libcurl's multi interface on one worker thread: requests run side by side (a stalled server
// does not hold up the others), and each outcome is posted to the frame thread.
#include "platform/http.h"

#include <curl/curl.h>

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "platform/dispatch.h"

namespace ct {

// Runs HTTP GET requests on a worker thread and hands each outcome to the frame thread's queue.
// Http::Get puts a Job into incoming and wakes the worker; Run passes it to StartJob, which gives
// it a curl handle, and FinishJob turns curl's verdict into a result. The HttpRequest held by the
// caller is filled in by HttpRequestWriter::Finish inside the posted task, not by the worker
// itself. The mutex covers incoming, inFlight and stop, while the active map is used without it.
struct HttpRequestWriter {
    static void Finish(HttpRequest& r, HttpResult result, long status, std::string error, std::string body) {
        r.result_ = result;
        r.responseCode_ = status;
        r.error_ = std::move(error);
        r.body_ = std::move(body);
    }
    static void SetUrl(HttpRequest& r, const std::string& url) { r.url_ = url; }
    static const std::string& Url(const HttpRequest& r) { return r.url_; }
};

namespace {

// One transfer's state. Curl holds raw pointers to the Job and to its errorBuffer, so the Job
// lives on the heap and must outlast its easy handle.
struct Job {
    std::shared_ptr<HttpRequest> request;
    HttpRequestOptions options;
    std::string caFile;
    std::string body;
    std::string statusLine;
    bool tooLarge = false;
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* job = static_cast<Job*>(user);
    size_t n = size * count;
    size_t cap = job->options.maxBodyBytes;
    // Tests the chunk before storing it: with a cap of 100 and 90 bytes held, a chunk of 10 passes
    // and one of 11 stops the transfer. A cap of 0 means no limit.
    if (cap > 0 && job->body.size() + n > cap) {
        // The short return count makes curl report a plain write error; this flag lets FinishJob
        // tell an oversized body from a real failure.
        job->tooLarge = true;
        return 0;  // stops the transfer: nothing more is read from the server
    }
    job->body.append(data, n);
    return n;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* job = static_cast<Job*>(user);
    size_t n = size * count;
    std::string line(data, n);
    if (line.rfind("HTTP/", 0) == 0) {
        // After a redirect the last response's status line is the one that counts.
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ')) line.pop_back();
        job->statusLine = line;
    }
    return n;
}

// Rounds to the nearest millisecond, so 2.5 becomes 2500. Zero or less gives 0, which curl takes
// as its default for connecting and as no limit for the whole transfer.
long Millis(double seconds) { return seconds > 0 ? static_cast<long>(seconds * 1000.0 + 0.5) : 0; }

}  // namespace

struct Http::Impl {
    explicit Impl(World& w) : world(w) {}
    World& world;
    FrameThreadQueue::Poster poster;

    mutable std::mutex mu;
    std::condition_variable idle;
    std::deque<std::unique_ptr<Job>> incoming;
    // Requests accepted by Get whose outcome is not posted yet, whether still in incoming or
    // already in active.
    size_t inFlight = 0;
    bool stop = false;

    CURLM* multi = nullptr;
    std::map<CURL*, std::unique_ptr<Job>> active;  // worker thread only
    std::thread worker;

    void Run();
    void StartJob(std::unique_ptr<Job> job);
    void FinishJob(CURL* easy, CURLcode code);
};

void Http::Impl::StartJob(std::unique_ptr<Job> job) {
    CURL* easy = curl_easy_init();
    if (!easy) {
        auto req = job->request;
        poster.Post([req] {
            HttpRequestWriter::Finish(*req, HttpResult::ConnectionError, 0, "the HTTP client could not start a request", {});
        });
        std::lock_guard<std::mutex> lock(mu);
        --inFlight;
        idle.notify_all();
        return;
    }
    Job* j = job.get();
    curl_easy_setopt(easy, CURLOPT_URL, HttpRequestWriter::Url(*j->request).c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!j->caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, j->caFile.c_str());
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, Millis(j->options.connectTimeout));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, Millis(j->options.timeout));
    // Lets curl give up as soon as the server announces too large a body. OnBody still has to
    // count, because a response can come without a length.
    if (j->options.maxBodyBytes > 0)
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(j->options.maxBodyBytes));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, j);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, j);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, j->errorBuffer);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Cratertown");
    curl_multi_add_handle(multi, easy);
    // The map owns the Job from here on. The pointers given to curl stay valid, since moving a
    // unique_ptr does not move its object.
    active.emplace(easy, std::move(job));
}

void Http::Impl::FinishJob(CURL* easy, CURLcode code) {
    auto it = active.find(easy);
    if (it == active.end()) return;
    std::unique_ptr<Job> job = std::move(it->second);
    active.erase(it);
    long status = 0;
    // Must be read before the handle is cleaned up; it stays 0 when no response arrived.
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    curl_multi_remove_handle(multi, easy);
    curl_easy_cleanup(easy);

    HttpResult result;
    std::string error;
    // Comes first because a transfer stopped by OnBody also carries an error code and would
    // otherwise count as a connection error.
    if (job->tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        result = HttpResult::DataProcessingError;
        error = "response body larger than " + std::to_string(job->options.maxBodyBytes) + " bytes";
        job->body.clear();
    } else if (code != CURLE_OK) {
        result = HttpResult::ConnectionError;
        error = curl_easy_strerror(code);
        if (job->errorBuffer[0]) error += std::string(": ") + job->errorBuffer;
    } else if (status >= 400) {
        result = HttpResult::ProtocolError;
        error = job->statusLine.empty() ? "HTTP error " + std::to_string(status) : job->statusLine;
    } else {
        result = HttpResult::Success;
    }
    auto req = job->request;
    poster.Post([req, result, status, error = std::move(error), body = std::move(job->body)]() mutable {
        HttpRequestWriter::Finish(*req, result, status, std::move(error), std::move(body));
    });
    // The count drops only after the post, so when WaitForWorker sees 0 the outcomes are in the
    // queue, though the frame thread may not have run them yet.
    std::lock_guard<std::mutex> lock(mu);
    --inFlight;
    idle.notify_all();
}

void Http::Impl::Run() {
    for (;;) {
        std::deque<std::unique_ptr<Job>> fresh;
        {
            std::lock_guard<std::mutex> lock(mu);
            if (stop) break;
            fresh.swap(incoming);
        }
        for (auto& j : fresh) StartJob(std::move(j));
        int running = 0;
        curl_multi_perform(multi, &running);
        int queued = 0;
        // FinishJob removes the handle, after which m must not be read, so both values are passed
        // by copy.
        while (CURLMsg* m = curl_multi_info_read(multi, &queued))
            if (m->msg == CURLMSG_DONE) FinishJob(m->easy_handle, m->data.result);
        // Sleeps until a socket is ready, curl_multi_wakeup is called or a second has passed.
        // Without the wakeups in Get and the destructor, a new request or a stop could wait out
        // that second.
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    // Transfers cut off by a stop post no outcome. Their handles go before the Jobs they point to.
    for (auto& [easy, job] : active) {
        curl_multi_remove_handle(multi, easy);
        curl_easy_cleanup(easy);
    }
    active.clear();
}

std::unique_ptr<Http> Http::CreateService(World& w) { return std::unique_ptr<Http>(new Http(w)); }

Http::Http(World& w) : impl_(std::make_unique<Impl>(w)) {
    static std::once_flag globalInit;
    std::call_once(globalInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    impl_->poster = w.GetService<FrameThreadQueue>().poster();
    impl_->multi = curl_multi_init();
    // Started last, because Run uses multi and poster at once.
    impl_->worker = std::thread([this] { impl_->Run(); });
}

Http::~Http() {
    {
        std::lock_guard<std::mutex> lock(impl_->mu);
        impl_->stop = true;
    }
    curl_multi_wakeup(impl_->multi);
    // The worker uses multi until it leaves Run, so the join has to come before the cleanup.
    impl_->worker.join();
    curl_multi_cleanup(impl_->multi);
}

std::shared_ptr<const HttpRequest> Http::Get(const std::string& url, const HttpRequestOptions& options) {
    auto job = std::make_unique<Job>();
    job->request = std::make_shared<HttpRequest>();
    HttpRequestWriter::SetUrl(*job->request, url);
    job->options = options;
    // Read on the calling thread, so the worker has the value in its Job and need not touch the
    // World.
    job->caFile = impl_->world.Setting("ca-file");
    std::shared_ptr<const HttpRequest> handle = job->request;
    {
        std::lock_guard<std::mutex> lock(impl_->mu);
        ++impl_->inFlight;
        impl_->incoming.push_back(std::move(job));
    }
    curl_multi_wakeup(impl_->multi);
    return handle;
}

bool Http::WaitForWorker(double seconds) {
    std::unique_lock<std::mutex> lock(impl_->mu);
    return impl_->idle.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return impl_->inFlight == 0; });
}

size_t Http::InFlight() const {
    std::lock_guard<std::mutex> lock(impl_->mu);
    return impl_->inFlight;
}

}  // namespace ct
