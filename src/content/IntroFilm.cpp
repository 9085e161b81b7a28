/*
 * Paints one frame of the skyline pixel by pixel, from the frame number alone. For each pixel the
 * sky gradient comes first, then the sun with its glow and the stars, and after that three rows of
 * houses cover it from far to near. Stars, house heights, roofs and lit windows come from hashes
 * of positions, so no state passes between frames and they can be drawn in any order.
 */
#include "content/IntroFilm.h"

#include <cmath>

namespace ct::content {

namespace {

uint32_t Hash(uint32_t a, uint32_t b) {
    uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}
float Unit(uint32_t h) { return static_cast<float>(h % 10000u) / 10000.0f; }

Color Mix(Color a, Color b, float t) {
    t = Mathf::Clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1};
}

struct Row {
    float period;     // pixels before the skyline repeats
    int laps;         // periods scrolled over the film
    float cell;       // width of a house
    float base, rise; // height of the lowest house and the extra of the tallest, pixels
    Color wall;
    float windowGlow; // 0: no lit windows
};

}  // namespace

Image IntroFilm::Frame(int index) {
    Image img(WIDTH, HEIGHT, Color::Black());
    const Row rows[3] = {
        {384, 1, 24, 40, 40, {0.23f, 0.20f, 0.33f, 1}, 0.35f},
        {384, 2, 36, 26, 44, {0.14f, 0.11f, 0.20f, 1}, 0.7f},
        {384, 3, 52, 10, 36, {0.06f, 0.05f, 0.09f, 1}, 1.0f},
    };
    // Dividing by FRAMES rather than FRAMES - 1 keeps the last frame one step short of the first:
    // the middle row moves 2 * 384 / 96 = 8 pixels a frame, so a frame 96 would equal frame 0.
    float t = static_cast<float>(index) / static_cast<float>(FRAMES);
    const Color zenith{0.10f, 0.12f, 0.32f, 1}, mid{0.55f, 0.32f, 0.45f, 1}, horizon{1.0f, 0.58f, 0.28f, 1};
    const float sunX = 0.68f * WIDTH, sunY = 0.58f * HEIGHT, sunR = 17;
    for (int y = 0; y < HEIGHT; ++y) {
        float up = static_cast<float>(HEIGHT - 1 - y);  // pixels above the bottom edge
        float v = up / HEIGHT;
        Color sky = v > 0.55f ? Mix(mid, zenith, (v - 0.55f) / 0.45f) : Mix(horizon, mid, (v - 0.2f) / 0.35f);
        for (int x = 0; x < WIDTH; ++x) {
            Color c = sky;
            float dx = static_cast<float>(x) - sunX, dy = static_cast<float>(y) - sunY;
            float d = std::sqrt(dx * dx + dy * dy);
            c = Mix(c, {1.0f, 0.86f, 0.55f, 1}, 0.45f * std::exp(-d / 40.0f));
            if (d < sunR) c = Mix(c, {1.0f, 0.93f, 0.70f, 1}, Mathf::Clamp01(sunR - d));
            // Hashing the pixel alone keeps the stars still while the houses move.
            if (v > 0.6f && Hash(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) % 1400u == 0)
                c = Mix(c, Color::White(), 0.8f * (v - 0.6f) / 0.4f);
            for (int r = 0; r < 3; ++r) {
                const Row& row = rows[r];
                float wx = std::fmod(static_cast<float>(x) + t * row.period * static_cast<float>(row.laps), row.period);
                int house = static_cast<int>(wx / row.cell);
                float local = wx / row.cell - static_cast<float>(house);
                uint32_t h = Hash(static_cast<uint32_t>(house), static_cast<uint32_t>(r + 1));
                float top = row.base + row.rise * Unit(h);
                float roof = 0;
                if (h & 1u) roof = row.cell * 0.35f * (1 - std::abs(local - 0.5f) * 2);  // gabled
                bool gap = local < 0.06f || local > 0.94f;
                // Skipping here leaves the colour of the sky or of the rows behind, which is why
                // the rows go from back to front.
                if (gap || up > top + roof) continue;
                c = row.wall;
                // Windows: a grid inside the wall below the roof, some lit.
                float wy = up / 9.0f, wxl = local * row.cell / 7.0f;
                bool inWindow = up < top - 4 && up > 4 && std::fmod(wy, 1.0f) > 0.45f && std::fmod(wxl, 1.0f) > 0.5f;
                if (inWindow && row.windowGlow > 0) {
                    // Even the widest house has only eight window columns (52 / 7), so the factor
                    // 64 keeps its keys apart from its neighbour's.
                    uint32_t wh = Hash(static_cast<uint32_t>(house * 64 + static_cast<int>(wxl)), static_cast<uint32_t>(wy) + 97u * static_cast<uint32_t>(r));
                    if (Unit(wh) < 0.55f) c = Mix(row.wall, {1.0f, 0.80f, 0.38f, 1}, row.windowGlow);
                }
            }
            img.Set(x, y, c);
        }
    }
    return img;
}

}  // namespace ct::content
