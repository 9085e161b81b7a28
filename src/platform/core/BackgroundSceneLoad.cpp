#include "BackgroundSceneLoad.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "SceneLoader.h"

namespace ct {

namespace fs = std::filesystem;

namespace {

// The worker's own reader: it must not go through the world's document table, which the frame
// thread changes while another load builds.
bool ReadJsonFile(const std::string& full, Json& out) {
    std::ifstream in(full, std::ios::binary);
    if (!in) return false;
    std::stringstream ss;
    ss << in.rdbuf();
    return ParseSceneJson(ss.str(), out);
}

template <class F>
void ForEachString(const Json& j, F&& f) {
    if (j.is_string()) f(j.get_ref<const std::string&>());
    else if (j.is_array() || j.is_object())
        for (const auto& v : j) ForEachString(v, f);
}

}  // namespace

BackgroundSceneLoad::BackgroundSceneLoad(World& w, std::string path, std::shared_ptr<AsyncOperation> op)
    : world_(w), path_(std::move(path)), op_(std::move(op)) {
    // Resolved here, as the program asked for it (it may lie outside the assets folder); this also
    // fixes the assets root before the worker reads it.
    fullPath_ = world_.assets.Resolve(path_);
    alreadyCached_ = world_.assets.Keys();
    worker_ = std::thread([this] { Work(); });
}

BackgroundSceneLoad::~BackgroundSceneLoad() {
    cancel_ = true;
    if (worker_.joinable()) worker_.join();
    build_.reset();
}

void BackgroundSceneLoad::Work() {
    AssetStore::OffFrame offFrame;
    // A path the worker may not read here is left to the frame thread's loader, which reads it in
    // its file's context and reports what is wrong with it.
    auto resolve = [&](const std::string& p) -> std::string {
        if (p == path_) return fullPath_;
        try {
            return world_.assets.Resolve(p);
        } catch (const std::exception&) {
            return {};
        }
    };
    // Documents first (small), breadth first from the scene file; then the heavy assets by bytes.
    std::vector<std::string> queue{path_};
    std::set<std::string> seen{path_};
    std::vector<std::pair<const AssetPrefetcher*, std::string>> heavy;
    size_t docsDone = 0;
    auto visit = [&](const std::string& s) {
        if (s.empty() || s.size() > 512 || !seen.insert(s).second) return;
        for (const auto& p : AssetStore::Prefetchers())
            if (p.matches(s)) {
                heavy.push_back({&p, s});
                return;
            }
        if (s.ends_with(".json"))
            if (std::string full = resolve(s); !full.empty() && fs::exists(full)) queue.push_back(s);
    };
    while (!queue.empty() && !cancel_) {
        std::string p = queue.front();
        queue.erase(queue.begin());
        Json doc;
        if (std::string full = resolve(p); !full.empty() && ReadJsonFile(full, doc)) {
            ForEachString(doc, visit);
            // Materials are read by their own loader on the frame thread; only what they name is
            // fetched here.
            if (!p.starts_with("materials/")) documents_.emplace(p, std::move(doc));
        }
        ++docsDone;
        workerProgress_ = 0.15f * static_cast<float>(docsDone) / static_cast<float>(docsDone + queue.size());
    }
    std::vector<uintmax_t> sizes;
    uintmax_t total = 0, done = 0;
    for (auto& [pf, p] : heavy) {
        std::error_code ec;
        std::string full = resolve(p);
        uintmax_t n = full.empty() ? 0 : fs::file_size(full, ec);
        sizes.push_back(ec ? 1 : n + 1);
        total += sizes.back();
    }
    for (size_t i = 0; i < heavy.size() && !cancel_; ++i) {
        auto& [pf, p] = heavy[i];
        if (!alreadyCached_.count({pf->type, p})) {
            try {
                loaded_.push_back({pf->type, p, pf->load(world_, p)});
            } catch (const std::exception&) {
                // Left to the frame thread's loader, which reports it with the object and field.
            }
        }
        done += sizes[i];
        workerProgress_ = 0.15f + 0.85f * static_cast<float>(done) / static_cast<float>(std::max<uintmax_t>(total, 1));
    }
    workerProgress_ = 1;
    std::lock_guard lock(doneMutex_);
    workerDone_ = true;
    doneCv_.notify_all();
}

bool BackgroundSceneLoad::AwaitReads(std::chrono::milliseconds limit) {
    std::unique_lock lock(doneMutex_);
    return doneCv_.wait_for(lock, limit, [&] { return workerDone_.load(); });
}

void BackgroundSceneLoad::Fail(const std::string& message) {
    world_.log.Error(message);
    failed_ = true;
    build_.reset();
    roots_.clear();
    scene_.reset();
    stage_ = 3;
}

bool BackgroundSceneLoad::Advance(std::chrono::steady_clock::time_point deadline, int objectLimit) {
    if (failed_ || stage_ == 3) return true;
    try {
        if (stage_ == 0) {
            op_->progress = std::min(0.6f, 0.6f * workerProgress_.load());
            if (!workerDone_) return false;
            worker_.join();
            for (auto& l : loaded_)
                if (l.asset && !world_.assets.Contains(l.type, l.path)) world_.assets.PutLoaded(l.type, l.path, l.asset);
            loaded_.clear();
            auto it = documents_.find(path_);
            Json doc = it != documents_.end() ? std::move(it->second) : ReadSceneDocument(world_, path_);
            if (it != documents_.end()) documents_.erase(it);
            scene_ = world_.NewScene(path_);
            scene_->isLoaded = false;
            build_ = std::make_unique<SceneBuild>(world_, std::move(doc), path_, *scene_);
            for (auto& [p, d] : documents_)
                if (p.starts_with("templates/") && !world_.assets.Contains(typeid(TemplateAsset), p)) templates_.push_back(p);
            stage_ = 1;
            op_->progress = 0.6f;
        }
        if (stage_ == 1) {
            struct DocumentsInUse {
                AssetStore& a;
                ~DocumentsInUse() { a.prefetchedDocuments = nullptr; }
            } inUse{world_.assets};
            world_.assets.prefetchedDocuments = &documents_;
            // The templates the scene names are built first, one at a time: an object naming a
            // dozen (a bomb catalogue) would otherwise build them all within its own step. One
            // that fails is left to the object that names it, which reports it with its field.
            while (!templates_.empty()) {
                std::string t = std::move(templates_.back());
                templates_.pop_back();
                try {
                    world_.assets.Load<TemplateAsset>(t);
                } catch (const std::exception&) {
                }
                if (objectLimit <= 0 && std::chrono::steady_clock::now() >= deadline) return false;
            }
            // At least one object a frame, however little time is left.
            bool more = build_->built() < build_->total();
            int n = 0;
            do {
                if (more) more = build_->BuildNext();
                ++n;
            } while (more && (objectLimit > 0 ? n < objectLimit : std::chrono::steady_clock::now() < deadline));
            size_t total = std::max<size_t>(build_->total(), 1);
            op_->progress = 0.6f + 0.25f * static_cast<float>(build_->built()) / static_cast<float>(total);
            if (more) return false;
            roots_ = build_->Finish();
            documents_.clear();
            stage_ = 2;
            return false;  // the preparation starts with the next frame's share
        }
        if (stage_ == 2) {
            if (!world_.PrepareServices(roots_, objectLimit > 0 ? std::chrono::steady_clock::time_point::max() : deadline)) {
                op_->progress = 0.85f;
                return false;
            }
            op_->progress = 0.9f;
            stage_ = 3;
        }
    } catch (const std::exception& e) {
        Fail(e.what());
    }
    return true;
}

}  // namespace ct
