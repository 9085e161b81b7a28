// The shared test data from outside the project (the JSON conformance suite, the PNG suite) is
// kept beside the repository, or some folders above a work tree of it; CT_TESTDATA names it
// elsewhere. An empty path means it is not there.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace ct::test {

inline std::filesystem::path SharedTestData(const std::string& sub) {
    namespace fs = std::filesystem;
    if (const char* env = std::getenv("CT_TESTDATA"))
        if (fs::exists(fs::path(env) / sub)) return fs::path(env) / sub;
    for (fs::path p = fs::path(CT_SOURCE_DIR); !p.empty() && p != p.root_path(); p = p.parent_path())
        if (fs::exists(p / "shared/testdata" / sub)) return p / "shared/testdata" / sub;
    return {};
}

}  // namespace ct::test
