#include "Asset.h"

#include <filesystem>

namespace ct {

namespace fs = std::filesystem;

static std::string DefaultAssetsRoot() {
    if (const char* env = std::getenv("CRATERTOWN_ASSETS")) return env;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        for (fs::path p = exe.parent_path(); !p.empty() && p != p.root_path(); p = p.parent_path())
            if (fs::exists(p / "assets" / "scenes")) return (p / "assets").string();
    }
#ifdef CT_ASSETS_DIR
    return CT_ASSETS_DIR;
#else
    return "assets";
#endif
}

static std::vector<AssetPrefetcher>& PrefetcherTable() {
    static std::vector<AssetPrefetcher> table;
    return table;
}

bool AssetStore::RegisterPrefetcher(AssetPrefetcher p) {
    PrefetcherTable().push_back(std::move(p));
    return true;
}

const std::vector<AssetPrefetcher>& AssetStore::Prefetchers() { return PrefetcherTable(); }

std::string AssetStore::Resolve(const std::string& path) const {
    fs::path p(path);
    if (p.is_absolute()) return path;
    if (root.empty()) const_cast<AssetStore*>(this)->root = DefaultAssetsRoot();
    fs::path full = fs::path(root) / p;
    if (fs::exists(full)) return full.string();
    // A path relative to the working folder (a scene file given on the command line).
    if (fs::exists(p)) return fs::absolute(p).string();
    return full.string();
}

}  // namespace ct
