#include "AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace ct::device {

namespace {

struct Step {
    const FaultHook& fault;
    std::string& error;
    // Runs `call` (a system call returning -1 with errno on failure) unless the hook fails it.
    template <class F>
    bool operator()(const char* name, const std::string& file, F&& call) {
        int injected = fault ? fault(name) : 0;
        int rc = injected ? (errno = injected, -1) : call();
        if (rc >= 0) return true;
        error = std::string(name) + " " + file + ": " + std::strerror(errno);
        return false;
    }
};

}  // namespace

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string& error, const FaultHook& fault) {
    namespace fs = std::filesystem;
    fs::path target(path);
    fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        error = "making folder " + folder.string() + ": " + ec.message();
        return false;
    }
    Step step{fault, error};
    std::string pattern = path + ".tmp-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = -1;
    if (!step("open", pattern, [&] { return fd = ::mkstemp(name.data()); })) return false;
    std::string tmp(name.data());
    auto abandon = [&] {
        if (fd >= 0) ::close(fd);
        ::unlink(tmp.c_str());
        return false;
    };
    // mkstemp makes the file private to the user; preferences need no more than that.
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = 0;
        if (!step("write", tmp, [&] { return n = ::write(fd, bytes.data() + done, bytes.size() - done); })) {
            if (errno == EINTR) continue;
            return abandon();
        }
        if (n == 0) {
            error = "write " + tmp + ": no progress";
            return abandon();
        }
        done += static_cast<size_t>(n);
    }
    if (!step("fsync", tmp, [&] { return ::fsync(fd); })) return abandon();
    int closing = fd;
    fd = -1;
    if (!step("close", tmp, [&] { return ::close(closing); })) return abandon();
    if (!step("rename", tmp + " to " + path, [&] { return ::rename(tmp.c_str(), path.c_str()); })) return abandon();
    // The rename itself lives in the folder's entry list, which has its own flush.
    int dir = -1;
    bool flushed = step("fsync-folder", folder.string(), [&] {
        dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0) return -1;
        return ::fsync(dir);
    });
    if (dir >= 0) ::close(dir);
    return flushed;
}

std::string UserDataFolder(const std::string& configured) {
    if (!configured.empty()) return configured;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/cratertown";
    const char* home = std::getenv("HOME");
    return std::string(home && home[0] ? home : ".") + "/.local/share/cratertown";
}

}  // namespace ct::device
