// Seeded gradient-free value noise that tiles: the textures repeat across the ground and walls
// without seams, so every lattice is wrapped at the period given.
#pragma once

#include <cstdint>
#include <vector>

namespace ct::content {

class Noise {
public:
    // `period` lattice cells across one tile.
    Noise(uint64_t seed, int period);
    // Smooth noise in [0, 1] at (x, y) in tile units (0..1 is one tile; it repeats beyond).
    float Sample(float x, float y) const;
    // Sum of `octaves` layers, each twice as fine and `gain` as strong; in [0, 1].
    float Fbm(float x, float y, int octaves, float gain = 0.5f) const;
    // Ridged layers (1 - |2n - 1|): veins, cracks and scorch streaks.
    float Ridged(float x, float y, int octaves) const;
    // Distance to the nearest of `cells`×`cells` jittered points (tiling), 0 at a point; the id
    // of that point, to give each cell its own shade; and the distance to the second nearest
    // (second - first is 0 on the borders between cells: cracks, paving joints).
    float Cellular(float x, float y, int cells, int* id = nullptr, float* second = nullptr) const;

private:
    float Lattice(int x, int y, int period) const;
    uint64_t seed_;
    int period_;
};

}  // namespace ct::content
