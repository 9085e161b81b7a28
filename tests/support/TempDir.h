// A temporary folder removed with its contents when the test ends.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace ct::test {

class TempDir {
public:
    // Two random numbers in the name keep tests that run at the same time in separate folders.
    explicit TempDir(const std::filesystem::path& under = std::filesystem::temp_directory_path()) {
        std::random_device rd;
        path_ = under / ("cratertown-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        // The error code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }
    // Only builds the path; nothing is created.
    std::string File(const std::string& name) const { return (path_ / name).string(); }
    // Creates parent folders first, so the name may hold subfolders. The temporary stream closes
    // within its statement, so the content is flushed before the path is returned.
    std::string Write(const std::string& name, const std::string& content) const {
        auto p = path_ / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
        return p.string();
    }

private:
    std::filesystem::path path_;
};

}  // namespace ct::test
