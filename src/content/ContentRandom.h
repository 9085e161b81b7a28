// The random numbers of generated content: a small PCG generator with a fixed algorithm, so that
// the same seed writes the same files on every machine and compiler (std::uniform_*_distribution
// are not specified bit for bit).
#pragma once

#include <cstdint>

namespace ct::content {

class ContentRandom {
public:
    explicit ContentRandom(uint64_t seed, uint64_t stream = 0x9e3779b97f4a7c15ull);
    uint32_t NextU32();
    // Uniform in [0, 1).
    float Value();
    // Uniform in [lo, hi).
    float Range(float lo, float hi) { return lo + (hi - lo) * Value(); }
    // Uniform integer in [lo, hi).
    int RangeInt(int lo, int hi);
    // Roughly normal, mean 0, deviation 1 (sum of four uniforms).
    float Gaussian();
    // An independent generator for a named part, so adding one part leaves the others unchanged.
    ContentRandom Fork(const char* name) const;

private:
    uint64_t state_ = 0, inc_ = 0, seed_ = 0;
};

}  // namespace ct::content
