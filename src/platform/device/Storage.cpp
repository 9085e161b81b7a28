/*
 * Finds the folders the program uses and reads, writes and lists files in them. The folder lookups
 * try the most specific source first and fall back to a path under the home folder. Reading and
 * writing report failure by a false result and a text in `error`, while the listings return what
 * they could find. Packaged textures go through two steps: the paths are collected and sorted,
 * then each is loaded through the world's assets. The functions keep no state between calls.
 */
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/render.h"
#include "platform/storage.h"

namespace fs = std::filesystem;

namespace ct {

namespace {

// An empty HOME counts as unset, since joining onto it would give paths relative to the working
// folder.
std::string Home() {
    const char* h = std::getenv("HOME");
    return h && *h ? h : "/tmp";
}

std::string Lower(std::string s) {
    // tolower is undefined for negative values other than EOF, and a plain char can be negative
    // for non-ASCII bytes, hence the cast to unsigned char.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Ignores case, so "Moon.PNG" ends with ".png". The size test comes first because the subtraction
// would wrap around for a name shorter than the suffix.
bool EndsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && Lower(s.substr(s.size() - suffix.size())) == Lower(suffix);
}

// XDG_PICTURES_DIR="$HOME/Bilder" as xdg-user-dirs writes it.
std::string PicturesFromUserDirs() {
    const char* cfg = std::getenv("XDG_CONFIG_HOME");
    fs::path file = (cfg && *cfg ? fs::path(cfg) : fs::path(Home()) / ".config") / "user-dirs.dirs";
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        const std::string key = "XDG_PICTURES_DIR=";
        // The key must start the line, which passes over lines commented out with "#". The first
        // match is returned.
        if (line.rfind(key, 0) != 0) continue;
        std::string v = line.substr(key.size());
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        // With HOME=/home/me, "$HOME/Bilder" becomes /home/me/Bilder. No other variable is
        // expanded.
        if (v.rfind("$HOME", 0) == 0) v = Home() + v.substr(5);
        return v;
    }
    return {};
}

}  // namespace

// The "data-dir" setting wins and is used as it stands; the program's own subfolder is added to
// the environment and home paths alone. The folder is not created here.
std::string Storage::DataFolder(const World& w) {
    std::string d = w.Setting("data-dir");
    if (!d.empty()) return d;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg) return (fs::path(xdg) / "cratertown").string();
    return (fs::path(Home()) / ".local" / "share" / "cratertown").string();
}

std::string Storage::PicturesFolder() {
    const char* env = std::getenv("XDG_PICTURES_DIR");
    if (env && *env) return env;
    std::string fromFile = PicturesFromUserDirs();
    if (!fromFile.empty()) return fromFile;
    return (fs::path(Home()) / "Pictures").string();
}

// `out` is replaced after a complete read and keeps its old content on every failure. The size is
// checked against maxBytes before memory is taken for it; a file of exactly maxBytes is accepted.
bool Storage::ReadFile(const std::string& path, std::vector<uint8_t>& out, std::string& error, uint64_t maxBytes) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        error = path + ": no such file";
        return false;
    }
    uintmax_t size = fs::file_size(path, ec);
    if (ec) {
        error = path + ": " + ec.message();
        return false;
    }
    if (size > maxBytes) {
        error = path + ": the file has " + std::to_string(size) + " bytes; at most " + std::to_string(maxBytes) +
                " are accepted";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    // If the file shrank after its size was taken, read comes up short and sets the stream's fail
    // state, so a partial buffer is never handed out.
    if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
        error = path + ": cannot be read";
        return false;
    }
    out = std::move(bytes);
    return true;
}

bool Storage::WriteFileAtomic(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
    // The temporary name does not end in the target's suffix, so a listing of "*.png" never
    // offers a file that a crash left half written.
    std::string tmp = path + ".part-" + std::to_string(::getpid());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = tmp + ": " + std::strerror(errno);
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        // write may take less than it was offered: if 60 of 100 bytes go through, the next round
        // offers the remaining 40 from offset 60. An interrupted call is repeated.
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = tmp + ": " + std::strerror(errno);
            ::close(fd);
            ::unlink(tmp.c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        error = tmp + ": " + std::strerror(errno);
        ::unlink(tmp.c_str());
        return false;
    }
    // The temporary file lies in the same folder, hence normally on the same filesystem, where
    // rename replaces the target in one step: a reader sees the old file or the new one.
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        error = path + ": " + std::strerror(errno);
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

std::vector<std::string> Storage::ListFiles(const std::string& folder, const std::string& suffix) {
    std::vector<std::string> r;
    std::error_code ec;
    // The error_code forms do not throw. A folder that is missing or unreadable ends the loop and
    // gives what was found so far, possibly nothing.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code e2;
        if (it->is_regular_file(e2) && EndsWith(it->path().filename().string(), suffix)) r.push_back(it->path().string());
    }
    // Directory order is unspecified; sorting makes the result repeatable.
    std::sort(r.begin(), r.end());
    return r;
}

std::vector<std::string> Storage::PackagedTexturePaths(const World& w) {
    std::vector<std::string> r;
    fs::path root = fs::path(w.assets.Resolve("textures"));
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code e2;
        if (!it->is_regular_file(e2)) continue;
        std::string name = it->path().filename().string();
        // The result is relative to the asset root, with forward slashes: rocks/moon.png below the
        // textures folder becomes "textures/rocks/moon.png", the form that LoadPackagedTextures
        // passes to Load.
        if (EndsWith(name, ".png") || EndsWith(name, ".jpg") || EndsWith(name, ".jpeg"))
            r.push_back("textures/" + fs::relative(it->path(), root, e2).generic_string());
    }
    std::sort(r.begin(), r.end());
    return r;
}

std::vector<std::shared_ptr<Texture2D>> Storage::LoadPackagedTextures(World& w) {
    std::vector<std::shared_ptr<Texture2D>> r;
    for (const std::string& p : PackagedTexturePaths(w)) {
        // Caught for each texture, so one that fails to load costs a warning and the others still
        // arrive.
        try {
            r.push_back(w.assets.Load<Texture2D>(p));
        } catch (const std::exception& e) {
            w.log.Warning("Packaged texture skipped: " + std::string(e.what()));
        }
    }
    return r;
}

}  // namespace ct
