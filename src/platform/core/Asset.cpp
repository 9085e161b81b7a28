/*
 * Turns the path strings that name assets into absolute file paths, and keeps the process-wide
 * table of prefetchers. Resolve follows one of three policies, picked by a per-thread flag and by
 * whether a file is being read. The assets root is looked up once, on the first Resolve on a
 * thread without the flag, and is then kept in the store.
 */
#include "Asset.h"

#include <algorithm>
#include <filesystem>

namespace ct {

namespace fs = std::filesystem;

// First match wins: the environment variable, then a walk up from the executable, then the
// built-in folder. For /w/build/game the walk tries /w/build and /w, and stops before the
// filesystem root.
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

// Both canonical: `p` is `dir` or below it.
static bool Inside(const fs::path& p, const fs::path& dir) {
    // Compares whole path components, so /a/assets2 is not inside /a/assets. A trailing slash
    // leaves an empty last component in `dir`, which the second test accepts.
    auto [d, q] = std::mismatch(dir.begin(), dir.end(), p.begin(), p.end());
    return d == dir.end() || (std::next(d) == dir.end() && d->empty());
}


static std::vector<AssetPrefetcher>& PrefetcherTable() {
    // Built on first call, so registrations made by static initialisers in other source files find
    // it ready whatever their order.
    static std::vector<AssetPrefetcher> table;
    return table;
}

bool AssetStore::RegisterPrefetcher(AssetPrefetcher p) {
    PrefetcherTable().push_back(std::move(p));
    return true;
}

const std::vector<AssetPrefetcher>& AssetStore::Prefetchers() { return PrefetcherTable(); }

namespace {
thread_local bool offFrame = false;
}

AssetStore::OffFrame::OffFrame() { offFrame = true; }
AssetStore::OffFrame::~OffFrame() { offFrame = false; }

std::string AssetStore::Resolve(const std::string& path) const {
    fs::path p(path);
    if (offFrame) {
        std::error_code ec;
        fs::path rootDir = fs::weakly_canonical(fs::absolute(root), ec);
        fs::path canon = fs::weakly_canonical(p.is_absolute() ? p : rootDir / p, ec);
        if (ec || root.empty() || !Inside(canon, rootDir)) throw AssetError("'" + path + "' is not read off the frame thread");
        return canon.string();
    }
    if (root.empty()) const_cast<AssetStore*>(this)->root = DefaultAssetsRoot();
    if (reading.files.empty()) {
        // Asked by the program itself (a scene named on the command line, a test): taken as given.
        if (p.is_absolute()) return path;
        fs::path full = fs::path(root) / p;
        if (fs::exists(full)) return full.string();
        // A path relative to the working folder (a scene file given on the command line).
        if (fs::exists(p)) return fs::absolute(p).string();
        return full.string();
    }
    std::error_code ec;
    fs::path rootDir = fs::weakly_canonical(fs::absolute(root), ec);
    fs::path fileDir = fs::weakly_canonical(fs::absolute(fs::path(reading.files.back().full).parent_path()), ec);
    std::vector<fs::path> candidates;
    // The assets folder is tried before the file's own folder, so it wins when both hold the name.
    if (p.is_absolute()) candidates = {p};
    else candidates = {rootDir / p, fileDir / p};
    bool outside = false;
    for (const fs::path& c : candidates) {
        fs::path canon = fs::weakly_canonical(c, ec);
        if (ec) continue;
        if (!Inside(canon, rootDir) && !Inside(canon, fileDir)) {
            // Only remembered, since the other candidate may still be found: from scenes/a.json,
            // "../b.json" leaves the root but is allowed through the file's folder.
            outside = true;
            continue;
        }
        if (fs::exists(canon, ec)) return canon.string();
    }
    if (outside)
        throw AssetError("'" + path + "' lies outside the assets folder and the folder of " + reading.files.back().name);
    return (rootDir / p).string();  // missing: the loader that opens it says so
}

}  // namespace ct
