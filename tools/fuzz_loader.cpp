// fuzz_loader: a libFuzzer target over the scene loader, for runs longer than the test suite's.
//
//   CXX=clang++ CC=clang cmake -S . -B build-fuzz -DCT_FUZZ=ON -DCT_BUILD_TESTS=OFF -DCT_BUILD_BENCH=OFF
//   cmake --build build-fuzz -j4 --target fuzz_loader
//   build-fuzz/fuzz_loader -max_total_time=600 build-fuzz/corpus
//
// The first byte of an input picks the kind of file ('S' scene, 'T' template, anything else a
// mesh); the rest is the file. Started on an empty corpus folder it fills the folder with the
// committed files first. Inputs are also mutated by the test suite's mutator, which knows the
// loader's keys and limits. A finding is a load that ends in anything but success or a load
// error naming the file; libFuzzer keeps the input that caused it.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/LoaderFuzz.h"

namespace fs = std::filesystem;
using namespace ct::fuzz;

namespace {

const fs::path& WorkFolder() {
    static const fs::path p = [] {
        fs::path d = fs::temp_directory_path() / ("cratertown-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return p;
}

char KindByte(Kind k) { return k == Kind::Scene ? 'S' : k == Kind::Template ? 'T' : 'M'; }
Kind KindOf(char c) { return c == 'S' ? Kind::Scene : c == 'T' ? Kind::Template : Kind::Mesh; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Seed an empty corpus folder (the first argument that is a folder) with the committed files.
    for (int i = 1; i < *argc; ++i) {
        fs::path dir = (*argv)[i];
        std::error_code ec;
        if ((*argv)[i][0] == '-' || !fs::is_directory(dir, ec) || !fs::is_empty(dir, ec)) continue;
        size_t n = 0;
        for (const auto& [kind, text] : Corpus(CT_ASSETS_DIR, 64 * 1024))
            std::ofstream(dir / ("seed-" + std::to_string(n++))) << KindByte(kind) << text;
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    Outcome o = LoadOne(KindOf(static_cast<char>(data[0])), text, WorkFolder());
    if (!o.sound) {
        std::fprintf(stderr, "fuzz_loader: %s\n", o.message.c_str());
        std::abort();
    }
    return 0;
}

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
    if (size < 2 || seed % 2 == 0) return LLVMFuzzerMutate(data, size, maxSize);
    Mutator m(seed);
    std::string out = m.Mutate(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    if (out.size() + 1 > maxSize) return LLVMFuzzerMutate(data, size, maxSize);
    std::copy(out.begin(), out.end(), data + 1);
    return out.size() + 1;
}
