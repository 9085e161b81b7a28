// One asynchronous scene load, as World runs it.
//
// The work and what the operation's progress says of it:
//   0.0 - 0.6  worker thread: reads and parses the scene file and every template and material file
//              it names, then reads and decodes the meshes, pictures and sounds they name, by bytes;
//   0.6 - 0.85 frame thread, a slice per frame: the decoded assets go into the world's cache, the
//              templates the scene names are built one by one, and the scene's objects one root
//              after another (inactive, in a scene of their own);
//   0.85 - 0.9 frame thread, a slice per frame: the services prepare what they need (GPU uploads);
//   0.9        ready: held there until activation is allowed; the switch then happens at the end of
//              that frame and the operation reports done.
// Slices stop once their share of the frame is spent, so a loading screen keeps its frame rate.
// A broken file stops the load with a logged error; the operation then reports done without a
// switch, and the world is left as it was.
#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <typeindex>
#include <vector>

#include "Schema.h"

namespace ct {

class SceneBuild;

class BackgroundSceneLoad {
public:
    BackgroundSceneLoad(World& w, std::string path, std::shared_ptr<AsyncOperation> op);
    ~BackgroundSceneLoad();
    BackgroundSceneLoad(const BackgroundSceneLoad&) = delete;
    BackgroundSceneLoad& operator=(const BackgroundSceneLoad&) = delete;

    // Does this frame's share of the work: until `deadline`, or with objectLimit > 0, that many
    // objects and then all of the preparation. True once the scene is built and prepared
    // (progress 0.9), or the load failed (failed() then says so).
    bool Advance(std::chrono::steady_clock::time_point deadline, int objectLimit);
    bool failed() const { return failed_; }
    bool AwaitReads(std::chrono::milliseconds limit);
    // The built scene and its roots, ready to be made active; ownership of the scene moves out.
    std::unique_ptr<Scene> TakeScene() { return std::move(scene_); }
    const std::vector<GameObject*>& roots() const { return roots_; }
    const std::string& path() const { return path_; }
    const std::shared_ptr<AsyncOperation>& operation() const { return op_; }

private:
    struct Loaded {
        std::type_index type;
        std::string path;
        std::shared_ptr<Asset> asset;
    };
    void Work();
    void Fail(const std::string& message);

    World& world_;
    std::string path_, fullPath_;
    std::shared_ptr<AsyncOperation> op_;
    std::unique_ptr<Scene> scene_;
    std::vector<GameObject*> roots_;
    std::unique_ptr<SceneBuild> build_;
    std::vector<std::string> templates_;  // named by the scene, still to be built
    bool failed_ = false;
    int stage_ = 0;  // 0 reading, 1 building, 2 preparing, 3 ready

    // Shared with the worker: it writes them before `workerDone_` is set, the frame thread reads
    // them after. `workerProgress_` is read at any time.
    std::set<std::pair<std::type_index, std::string>> alreadyCached_;
    std::map<std::string, Json> documents_;
    std::vector<Loaded> loaded_;
    std::string workerError_;
    std::atomic<float> workerProgress_{0};
    std::atomic<bool> workerDone_{false};
    std::mutex doneMutex_;
    std::condition_variable doneCv_;
    std::atomic<bool> cancel_{false};
    std::thread worker_;
};

}  // namespace ct
