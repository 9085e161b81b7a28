// Assets: things loaded from files under assets/ and shared by everything that names them.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace ct {

class World;

class Asset {
public:
    virtual ~Asset() = default;
    // The path it was loaded from, relative to the assets folder; empty for assets made in code.
    std::string assetPath;
};

// Thrown by loaders; the message says what is wrong with the file.
class AssetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the scene loader is reading now: the chain of scene and template files, outermost first,
// and how deep objects nest across them. Template cycles and runaway nesting are found here, and
// a path named inside a file resolves against the assets folder or that file's own folder.
struct ReadingState {
    struct File {
        std::string name;  // as the referring file wrote it
        std::string full;  // resolved, for telling files apart
    };
    std::vector<File> files;
    int depth = 0;
};

// An asset type whose files can be read and decoded off the frame thread, so that a scene loading
// in the background does that work on its worker. `load` must touch nothing of the world but
// AssetStore::Resolve (whose root is fixed before a worker starts), on a thread that holds an
// AssetStore::OffFrame.
struct AssetPrefetcher {
    std::type_index type;
    std::function<bool(const std::string& path)> matches;
    std::function<std::shared_ptr<Asset>(World&, const std::string& path)> load;
};

// A cache per world, keyed by type and path. An asset type T provides
//   static std::shared_ptr<T> LoadAsset(World&, const std::string& path);   // may throw
class AssetStore {
public:
    explicit AssetStore(World& w) : world_(w) {}
    template <class T>
    std::shared_ptr<T> Load(const std::string& path) {
        auto key = std::make_pair(std::type_index(typeid(T)), path);
        auto it = cache_.find(key);
        if (it != cache_.end()) return std::static_pointer_cast<T>(it->second);
        std::shared_ptr<T> a = T::LoadAsset(world_, path);
        if (a && a->assetPath.empty()) a->assetPath = path;
        cache_[key] = a;
        return a;
    }
    template <class T>
    void Put(const std::string& path, std::shared_ptr<T> a) {
        a->assetPath = path;
        cache_[std::make_pair(std::type_index(typeid(T)), path)] = std::move(a);
    }
    void Clear() { cache_.clear(); }
    std::set<std::pair<std::type_index, std::string>> Keys() const {
        std::set<std::pair<std::type_index, std::string>> k;
        for (auto& [key, a] : cache_) k.insert(key);
        return k;
    }
    bool Contains(std::type_index type, const std::string& path) const { return cache_.count({type, path}) > 0; }
    void PutLoaded(std::type_index type, const std::string& path, std::shared_ptr<Asset> a) {
        if (a->assetPath.empty()) a->assetPath = path;
        cache_.emplace(std::make_pair(type, path), std::move(a));
    }
    // Registered from static initialisers of the asset types (before main), read-only afterwards.
    static bool RegisterPrefetcher(AssetPrefetcher p);
    static const std::vector<AssetPrefetcher>& Prefetchers();
    // Scene and template documents already read by a background load; consulted by the scene
    // reader while the load builds its objects (frame thread only).
    const std::map<std::string, nlohmann::json>* prefetchedDocuments = nullptr;
    // Absolute path of a file under the assets folder. While a file is being read (`reading`), the
    // path must lie inside the assets folder or that file's folder once "..", symbolic links and
    // absolute paths are followed; a path that climbs out of both throws AssetError.
    std::string Resolve(const std::string& path) const;
    // Held by a worker thread for as long as it reads files: the chain of files being read belongs
    // to the frame thread, so there a path resolves inside the assets folder alone and any other
    // path throws AssetError (the frame thread then reads that file itself, and judges it).
    class OffFrame {
    public:
        OffFrame();
        ~OffFrame();
        OffFrame(const OffFrame&) = delete;
        OffFrame& operator=(const OffFrame&) = delete;
    };
    std::string root;
    ReadingState reading;

private:
    World& world_;
    std::map<std::pair<std::type_index, std::string>, std::shared_ptr<Asset>> cache_;
};

}  // namespace ct
