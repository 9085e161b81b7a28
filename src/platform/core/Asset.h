// Assets: things loaded from files under assets/ and shared by everything that names them.
#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>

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
    // Absolute path of a file under the assets folder.
    std::string Resolve(const std::string& path) const;
    std::string root;

private:
    World& world_;
    std::map<std::pair<std::type_index, std::string>, std::shared_ptr<Asset>> cache_;
};

}  // namespace ct
