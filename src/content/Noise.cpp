/*
 * Seeded noise computed on the fly from an integer hash, with no stored tables, so equal seeds and
 * coordinates give equal results. Sample blends hashed lattice corners, and Fbm and Ridged sum
 * Sample over temporary Noise objects of growing period. Cellular bypasses the lattice and hashes
 * one jittered point per cell. All of them wrap cell indices before hashing, which makes the
 * result tile.
 */
#include "Noise.h"

#include <cmath>

namespace ct::content {

namespace {

uint32_t Hash(uint64_t seed, int x, int y) {
    uint64_t h = seed ^ (static_cast<uint64_t>(static_cast<uint32_t>(x)) * 0x9E3779B185EBCA87ull) ^
                 (static_cast<uint64_t>(static_cast<uint32_t>(y)) * 0xC2B2AE3D27D4EB4Full);
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return static_cast<uint32_t>(h);
}

// Plain % keeps the sign of v, so -1 with p = 4 gives -1 and is lifted to 3. p must be positive.
int Wrap(int v, int p) {
    int r = v % p;
    return r < 0 ? r + p : r;
}

// Slope and curvature are zero at 0 and 1, so neighbouring cells join without visible creases.
float Smooth(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }

}  // namespace

Noise::Noise(uint64_t seed, int period) : seed_(seed), period_(period < 1 ? 1 : period) {}

float Noise::Lattice(int x, int y, int period) const {
    // The top 24 bits fit a float exactly, and dividing by their maximum includes both 0 and 1.
    // Adding the period to the seed gives each period its own values.
    return static_cast<float>(Hash(seed_ + static_cast<uint64_t>(period), Wrap(x, period), Wrap(y, period)) >> 8) /
           16777215.0f;
}

float Noise::Sample(float x, float y) const {
    float fx = x * static_cast<float>(period_), fy = y * static_cast<float>(period_);
    int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
    float tx = Smooth(fx - static_cast<float>(ix)), ty = Smooth(fy - static_cast<float>(iy));
    float a = Lattice(ix, iy, period_), b = Lattice(ix + 1, iy, period_);
    float c = Lattice(ix, iy + 1, period_), d = Lattice(ix + 1, iy + 1, period_);
    float top = a + (b - a) * tx, bottom = c + (d - c) * tx;
    return top + (bottom - top) * ty;
}

float Noise::Fbm(float x, float y, int octaves, float gain) const {
    float sum = 0, amp = 1, norm = 0, scale = 1;
    for (int o = 0; o < octaves; ++o) {
        // Doubling keeps the period whole, so every layer still tiles: period 4 gives 4, 8, 16.
        Noise layer(seed_ + static_cast<uint64_t>(o) * 7919u, period_ * static_cast<int>(scale));
        sum += layer.Sample(x, y) * amp;
        norm += amp;
        amp *= gain;
        scale *= 2;
    }
    // Dividing by the summed weights keeps the range; octaves must be at least 1, or norm is 0.
    return sum / norm;
}

float Noise::Ridged(float x, float y, int octaves) const {
    float sum = 0, amp = 1, norm = 0, scale = 1;
    for (int o = 0; o < octaves; ++o) {
        Noise layer(seed_ + 31337u + static_cast<uint64_t>(o) * 104729u, period_ * static_cast<int>(scale));
        // Peaks where the sample crosses 0.5; squaring narrows the ridge, so a sample of 0.4 gives
        // 0.8, then 0.64.
        float n = 1 - std::fabs(layer.Sample(x, y) * 2 - 1);
        sum += n * n * amp;
        norm += amp;
        amp *= 0.5f;
        scale *= 2;
    }
    return sum / norm;
}

float Noise::Cellular(float x, float y, int cells, int* id, float* second) const {
    float fx = x * static_cast<float>(cells), fy = y * static_cast<float>(cells);
    int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
    float best = 1e9f, next = 1e9f;
    int bestId = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            int cx = ix + dx, cy = iy + dy;
            // The hash takes the wrapped cell but the position below keeps the unwrapped one: with
            // 4 cells, cell -1 borrows cell 3's point yet stays left of 0. Distances are in cells,
            // not tiles.
            uint32_t h = Hash(seed_ ^ 0xABCDEFull, Wrap(cx, cells), Wrap(cy, cells));
            float px = static_cast<float>(cx) + static_cast<float>(h & 0xFFFF) / 65535.0f;
            float py = static_cast<float>(cy) + static_cast<float>(h >> 16) / 65535.0f;
            float d = std::hypot(px - fx, py - fy);
            if (d < best) {
                // The former nearest becomes the runner-up before it is overwritten.
                next = best;
                best = d;
                bestId = static_cast<int>(h & 0x7FFFFFFF);
            } else if (d < next) {
                next = d;
            }
        }
    if (id) *id = bestId;
    if (second) *second = next;
    return best;
}

}  // namespace ct::content
