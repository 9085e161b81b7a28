/*
 * A 64-bit linear congruential state with a permuted 32-bit output; the other draws are built on
 * NextU32.
 */
#include "ContentRandom.h"

namespace ct::content {

// The increment is forced odd, which the generator needs for its full period.
ContentRandom::ContentRandom(uint64_t seed, uint64_t stream) : inc_((stream << 1u) | 1u), seed_(seed) {
    NextU32();
    state_ += seed;
    NextU32();
}

uint32_t ContentRandom::NextU32() {
    uint64_t old = state_;
    state_ = old * 6364136223846793005ull + inc_;
    auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    auto rot = static_cast<uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((-rot) & 31u));
}

// The top 24 bits fit a float exactly, so the result stays below 1.
float ContentRandom::Value() { return static_cast<float>(NextU32() >> 8) * (1.0f / 16777216.0f); }

int ContentRandom::RangeInt(int lo, int hi) {
    // An empty range consumes no draw.
    if (hi <= lo) return lo;
    return lo + static_cast<int>(NextU32() % static_cast<uint32_t>(hi - lo));
}

// Four uniforms have variance 4/12, hence the factor √3.
float ContentRandom::Gaussian() { return (Value() + Value() + Value() + Value() - 2.0f) * 1.7320508f; }

ContentRandom ContentRandom::Fork(const char* name) const {
    // FNV-1a of the name picks the stream.
    uint64_t h = 1469598103934665603ull;
    for (const char* p = name; *p; ++p) h = (h ^ static_cast<unsigned char>(*p)) * 1099511628211ull;
    // Built from the seed, not the current state, so earlier draws do not affect the fork.
    return ContentRandom(seed_ ^ (h * 0x2545F4914F6CDD1Dull), h);
}

}  // namespace ct::content
