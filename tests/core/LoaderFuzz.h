// A fuzz driver over the scene loader: scene, template and mesh files, mutated from a corpus, are
// read by the real loader in a fresh world. A sound outcome is a loaded file or a load error that
// names it; anything else (another exception, a crash under the sanitizers, a hang) is a finding.
//
// Used by the test suite (a bounded, seeded run) and by the libFuzzer target `fuzz_loader`
// (tools/fuzz_loader.cpp) for longer runs by hand.
#pragma once

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace ct::fuzz {

enum class Kind { Scene, Template, Mesh };

struct Outcome {
    bool loaded = false;
    bool sound = true;    // false: something other than a load error escaped
    std::string message;  // the load error, or what escaped
};

// Writes `text` as `folder`/fuzz.json and loads it as a file of `kind`, against the real assets
// folder; a file that loads also runs one frame.
Outcome LoadOne(Kind kind, const std::string& text, const std::filesystem::path& folder);

// Mutations that aim at the loader's edges: values of the wrong kind, numbers at and past every
// limit, paths out of the assets folder, self-inclusion, deep nesting, removed and repeated
// parts, and plain byte damage.
class Mutator {
public:
    explicit Mutator(uint64_t seed) : rng_(seed) {}
    std::string Mutate(const std::string& text);

private:
    size_t Below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(rng_() % n); }
    std::string MutateBytes(std::string text);
    std::mt19937_64 rng_;
};

// The corpus: the committed files of each kind under assets/.
std::vector<std::pair<Kind, std::string>> Corpus(const std::filesystem::path& assets, size_t maxBytes);

}  // namespace ct::fuzz
