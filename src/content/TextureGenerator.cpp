/*
 * Paints textures, icons, interface pieces and particle sprites in code, from noise, colour ramps
 * and simple shapes. A drawing method starts a new image, fills it pixel by pixel or with a badge,
 * layers shapes over that and returns it by value, so the order of the drawing calls decides what
 * covers what. The random layers take their seeds from one base seed and a part name, which keeps
 * layers independent and lets the same seed repeat the same picture. A name list and a lookup by
 * name tie the drawing methods together, and the full set is made by walking that list through the
 * lookup.
 */
#include "TextureGenerator.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "Atlas.h"
#include "ContentRandom.h"
#include "Noise.h"

namespace ct::content {

namespace {

constexpr float PI = std::numbers::pi_v<float>;

Color Rgb(float r, float g, float b, float a = 1) { return {r, g, b, a}; }
// Takes 0xRRGGBB and brings each byte to 0..1. For 0x3f7a2a the bytes are 63, 122 and 42, giving
// about 0.25, 0.48 and 0.16.
Color Hex(uint32_t rgb, float a = 1) {
    return {static_cast<float>((rgb >> 16) & 255) / 255.0f, static_cast<float>((rgb >> 8) & 255) / 255.0f,
            static_cast<float>(rgb & 255) / 255.0f, a};
}
// The weight is clamped, so callers may pass raw noise or distances beyond 0..1 and still get a
// colour between the two ends.
Color Mix(Color a, Color b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return a * (1 - t) + b * t;
}
// Leaves alpha alone and does not clamp, so a factor above 1 can push a light colour past 1.
Color Scale(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
// The edges may be given in falling order, which many callers use for a ramp that is 1 near zero
// and fades outwards: with e0 = 0.6, e1 = 0 and x = 0.3, t is 0.5 and so is the result. The edges
// must differ, or the division has a zero divisor.
float Smoothstep(float e0, float e1, float x) {
    float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// Pixel rectangle of an atlas area in an image (rows from the top).
struct PixRect {
    float x0, y0, x1, y1;
    float w() const { return x1 - x0; }
    float h() const { return y1 - y0; }
};
// Atlas v runs upwards while image rows run downwards, so v1 gives the top row. With u0 0.75, v0
// 0, u1 1 and v1 0.25 in a 256 pixel image, the result is x 192..256 and y 192..256.
PixRect Pix(const AtlasRect& r, const Image& img) {
    float W = static_cast<float>(img.width()), H = static_cast<float>(img.height());
    return {r.u0 * W, (1 - r.v1) * H, r.u1 * W, (1 - r.v0) * H};
}

// Paints `fn` for the pixels of a rectangle with local coordinates s, t in 0..1.
void ShadeRect(Image& img, PixRect r, const std::function<Color(float s, float t)>& fn) {
    // The end row and column are left out, so rectangles sharing an edge do not paint over one
    // another.
    for (int y = static_cast<int>(r.y0); y < static_cast<int>(r.y1); ++y)
        for (int x = static_cast<int>(r.x0); x < static_cast<int>(r.x1); ++x) {
            // Samples at pixel centres: over 64 pixels from a whole-pixel corner, s runs from
            // about 0.008 to 0.992 and does not reach 1. t grows downwards from the top of the
            // rectangle.
            float s = (static_cast<float>(x) + 0.5f - r.x0) / r.w();
            float t = (static_cast<float>(y) + 0.5f - r.y0) / r.h();
            img.Set(x, y, fn(s, t));
        }
}

// Draws a shape at a point and at its wrapped copies, so scattered details tile.
void Tiled(const Image& img, float x, float y, float reach, const std::function<void(float, float)>& draw) {
    float W = static_cast<float>(img.width()), H = static_cast<float>(img.height());
    for (int oy = -1; oy <= 1; ++oy)
        for (int ox = -1; ox <= 1; ++ox) {
            float px = x + static_cast<float>(ox) * W, py = y + static_cast<float>(oy) * H;
            // Skips copies that cannot touch the image. At x = 2 with reach 8 and width 256, the
            // copies at 2 and 258 are drawn and the one at -254 is dropped.
            if (px + reach < 0 || px - reach > W || py + reach < 0 || py - reach > H) continue;
            draw(px, py);
        }
}

// The round badge behind every catalogue icon.
Image Badge(Color inner, Color outer, Color ring) {
    Image img(128, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            float dx = (static_cast<float>(x) + 0.5f - 64) / 58, dy = (static_cast<float>(y) + 0.5f - 64) / 58;
            // The 0.25 moves the bright centre up by a quarter of the 58 pixel radius, to about y
            // = 49.5, so the badge looks lit from above.
            float d = std::hypot(dx, dy + 0.25f);
            img.Set(x, y, Mix(inner, outer, d));
        }
    Image masked(128, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            // Signed distance to the rim, negative inside. The coverage 0.5 - d below then falls
            // from 1 to 0 over one pixel, which smooths the edge.
            float d = std::hypot(static_cast<float>(x) + 0.5f - 64, static_cast<float>(y) + 0.5f - 64) - 58;
            Color c = img.Get(x, y);
            masked.Blend(x, y, c, std::clamp(0.5f - d, 0.0f, 1.0f));
        }
    masked.StrokeCircle(64, 64, 57, 5, ring);
    masked.StrokeCircle(64, 64, 53.5f, 1.5f, Rgb(1, 1, 1, 0.25f));
    return masked;
}

// A glossy highlight over the top half of a badge.
void Gloss(Image& img) {
    Image g(img.width(), img.height());
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            // An ellipse centred at (64, 34) with radii 50 and 28. It ends at y = 62, so the
            // factor 1 - y / 64 used below stays positive wherever something is blended.
            float dx = (static_cast<float>(x) + 0.5f - 64) / 50, dy = (static_cast<float>(y) + 0.5f - 34) / 28;
            float d = dx * dx + dy * dy;
            if (d < 1) img.Blend(x, y, Rgb(1, 1, 1), 0.16f * (1 - d) * (1 - static_cast<float>(y) / 64));
        }
}

}  // namespace

uint64_t TextureGenerator::Seed(const char* part) const {
    // The draw is widened to 64 bits before the shift, since a 32-bit shift by 16 would lose its
    // upper half. The shift binds tighter than the xor. The part name picks the stream, so
    // renaming a part changes the look of that layer and leaves the others as they were.
    return static_cast<uint64_t>(ContentRandom(seed_).Fork(part).NextU32()) << 16 ^ seed_;
}

// ---- terrain -------------------------------------------------------------------------------

Image TextureGenerator::Grass() const {
    Image img(256, 256);
    Noise broad(Seed("grass.broad"), 4), fine(Seed("grass.fine"), 32);
    img.Shade([&](float u, float v, Color) {
        float b = broad.Fbm(u, v, 4), f = fine.Fbm(u, v, 3);
        Color base = Mix(Hex(0x3f7a2a), Hex(0x5e9a34), b);
        // Starts where the broad noise passes 0.62 and goes at most halfway to the dry colour:
        // noise of 0.71 is the middle of the ramp and gives a weight of 0.25.
        base = Mix(base, Hex(0x8a9a3c), Smoothstep(0.62f, 0.8f, b) * 0.5f);  // dry patches
        // Centred so that fine noise of 0.5 gives a factor of 1 and keeps the base colour.
        return Scale(base, 0.82f + 0.36f * f);
    });
    // Blades: short strokes, lighter and darker.
    ContentRandom r(Seed("grass.blades"));
    for (int i = 0; i < 1800; ++i) {
        // Rows grow downwards, so an angle of -PI / 2 points up, and the random part tilts the
        // blade by up to half a radian either way. The draws come from one stream in this order,
        // so adding or moving one changes the blades that follow.
        float x = r.Range(0, 256), y = r.Range(0, 256), len = r.Range(2.5f, 6), ang = r.Range(-0.5f, 0.5f) - PI / 2;
        Color c = r.Value() < 0.5f ? Hex(0x7fbf4a, r.Range(0.25f, 0.55f)) : Hex(0x2a5a1c, r.Range(0.25f, 0.5f));
        // The reach of 8 covers the longest blade, 6 pixels, together with its line width.
        Tiled(img, x, y, 8, [&](float px, float py) {
            img.Line(px, py, px + std::cos(ang) * len, py + std::sin(ang) * len, 1.0f, c);
        });
    }
    return img;
}

Image TextureGenerator::Dirt() const {
    Image img(256, 256);
    Noise broad(Seed("dirt.broad"), 4), fine(Seed("dirt.fine"), 48);
    img.Shade([&](float u, float v, Color) {
        float b = broad.Fbm(u, v, 5), f = fine.Fbm(u, v, 2);
        Color c = Mix(Hex(0x6b4a30), Hex(0x8c6a45), b);
        return Scale(c, 0.85f + 0.3f * f);
    });
    ContentRandom r(Seed("dirt.pebbles"));
    for (int i = 0; i < 260; ++i) {
        float x = r.Range(0, 256), y = r.Range(0, 256), rad = r.Range(0.8f, 2.6f);
        float shade = r.Range(0.55f, 1.05f);
        // The largest pebble is 2.6 in radius and its shadow is moved by at most 0.8, so 3.4 fits
        // within the reach of 4. The shadow goes first so the pebble hides all but its lower right
        // rim.
        Tiled(img, x, y, 4, [&](float px, float py) {
            img.FillCircle(px + 0.6f, py + 0.8f, rad, Rgb(0.18f, 0.12f, 0.08f, 0.5f));
            img.FillCircle(px, py, rad, Scale(Hex(0x9a8a76), shade));
        });
    }
    return img;
}

Image TextureGenerator::Sand() const {
    Image img(256, 256);
    Noise broad(Seed("sand.broad"), 3), ripple(Seed("sand.ripple"), 8), grain(Seed("sand.grain"), 128);
    img.Shade([&](float u, float v, Color) {
        float b = broad.Fbm(u, v, 4);
        // The 14 must stay a whole number: v from 0 to 1 then passes 14 full waves and the ripples
        // meet at the tile edge. The noise shifts the phase, which bends the lines, and the last
        // terms bring the sine from -1..1 to 0..1.
        float rp = std::sin((v * 14 + ripple.Fbm(u, v, 3) * 2.5f) * 2 * PI) * 0.5f + 0.5f;
        Color c = Mix(Hex(0xc9b48a), Hex(0xe0cfa3), b);
        // Ripples move the brightness between 0.9 and 0.98, and the grain, centred on 0.5, adds a
        // little on either side.
        return Scale(c, 0.9f + 0.08f * rp + 0.12f * (grain.Sample(u, v) - 0.5f));
    });
    return img;
}

Image TextureGenerator::Scorch() const {
    // Charred soil: soot blotches, grey ash settling in a web of fine cracks, a few embers of
    // brown where the heat was less.
    Image img(256, 256);
    Noise broad(Seed("scorch.broad"), 4), fine(Seed("scorch.fine"), 64), cells(Seed("scorch.cells"), 1);
    img.Shade([&](float u, float v, Color) {
        float b = broad.Fbm(u, v, 5), f = fine.Fbm(u, v, 2);
        float n1 = 0, n2 = 0;
        // Warped a little, so the cracks wander instead of running straight.
        float wu = u + (broad.Sample(u * 2, v * 2) - 0.5f) * 0.05f, wv = v + (broad.Sample(v * 2 + 0.5f, u * 2) - 0.5f) * 0.05f;
        // Cellular hands back one value and writes another through the pointer. In cellular noise
        // the two nearest points are equally far away along a cell border, so a small difference
        // between the two marks a crack.
        float c1 = cells.Cellular(wu, wv, 7, nullptr, &n1);
        // A finer web, 16 instead of 7, moved aside so that its cracks do not follow the first
        // web.
        float c2 = cells.Cellular(wu + 0.37f, wv + 0.61f, 16, nullptr, &n2);
        // Both ramps fall as the difference grows, so a crack is strongest on the border itself.
        // The coarse web gives at most 0.5 and the fine one 0.25, so the sum stays within 0.75.
        float crack = Smoothstep(0.07f, 0.0f, n1 - c1) * 0.5f + Smoothstep(0.05f, 0.0f, n2 - c2) * 0.25f;
        Color c = Mix(Hex(0x0b0a09), Hex(0x2a2520), b);
        c = Mix(c, Hex(0x4a3626), Smoothstep(0.62f, 0.82f, b) * 0.55f);
        // Ash goes on after the brown so that cracks show in the less burnt patches too, and the
        // fine noise breaks it up, from 0.4 of full strength upwards.
        c = Mix(c, Hex(0x77726b), crack * (0.4f + 0.6f * f));
        return Scale(c, 0.85f + 0.3f * f);
    });
    return img;
}

// ---- buildings ------------------------------------------------------------------------------

Image TextureGenerator::Brick() const {
    Image img(256, 256);
    Noise n(Seed("brick.noise"), 32), stain(Seed("brick.stain"), 3);
    ContentRandom r(Seed("brick.colours"));
    // The row count must stay even: the last row is then an odd, shifted one and meets the
    // unshifted first row of the next tile, which carries the bond across the edge.
    const int rows = 16, cols = 8;
    const float bh = 256.0f / rows, bw = 256.0f / cols, mortar = 2.2f;
    std::vector<Color> shades;
    for (int i = 0; i < rows * cols * 2; ++i)
        shades.push_back(Mix(Hex(0x8e3b26), Hex(0xb25a3a), r.Value()) * r.Range(0.82f, 1.08f));
    img.Shade([&](float u, float v, Color) {
        float x = u * 256, y = v * 256;
        int row = static_cast<int>(y / bh);
        float off = (row % 2) ? bw * 0.5f : 0;
        // Wrapping makes a brick cut by the right edge go on at the left. In an odd row x = 250
        // becomes 266 and then 10, column 0, and x = 0 becomes 16, also column 0, so both halves
        // take the same shade.
        float xx = std::fmod(x + off, 256.0f);
        int col = static_cast<int>(xx / bw);
        float lx = std::fmod(xx, bw), ly = std::fmod(y, bh);
        // Distance in pixels to the nearest side of the brick's cell, used for the joints below.
        float edge = std::min({lx, bw - lx, ly, bh - ly});
        // A row takes a stride of 16 in the list, so row 3, column 5 reads entry 53. The remainder
        // keeps the index inside the list.
        Color brick = shades[static_cast<size_t>(row * cols * 2 + col) % shades.size()];
        brick = Scale(brick, 0.88f + 0.24f * n.Fbm(u, v, 3));
        brick = Scale(brick, 1 - 0.18f * Smoothstep(0.6f, 0.0f, ly / bh));  // lit top, darker bottom
        Color mortarC = Scale(Hex(0xb9b2a6), 0.85f + 0.2f * n.Sample(u * 3, v * 3));
        // Pure mortar up to 1.1 pixels from the cell side and pure brick from 3. Two neighbours
        // each give their half of the joint, so changing `mortar` widens it on both sides.
        Color c = Mix(mortarC, brick, Smoothstep(mortar * 0.5f, mortar + 0.8f, edge));
        // Stains come after brick and mortar are joined, so they run across both. At full strength
        // the colour falls to 0.4 + 0.6 * 0.7 = 0.82 of itself.
        return Mix(c, Scale(c, 0.7f), Smoothstep(0.6f, 0.85f, stain.Fbm(u, v, 4)) * 0.6f);
    });
    return img;
}

Image TextureGenerator::Plaster() const {
    Image img(256, 256);
    Noise broad(Seed("plaster.broad"), 3), fine(Seed("plaster.fine"), 64), crack(Seed("plaster.crack"), 5);
    img.Shade([&](float u, float v, Color) {
        float b = broad.Fbm(u, v, 5), f = fine.Fbm(u, v, 2), c = crack.Ridged(u, v, 3);
        Color col = Mix(Hex(0xe8dcc6), Hex(0xd8c7a8), b);
        col = Scale(col, 0.94f + 0.1f * f);
        // Only the crests of the ridged noise, above 0.86, become cracks, which keeps them thin.
        // From 0.95 on the wall is darkened to about 0.8 of its colour.
        col = Mix(col, Scale(col, 0.72f), Smoothstep(0.86f, 0.95f, c) * 0.7f);
        return col;
    });
    return img;
}

Image TextureGenerator::RoofTiles() const {
    Image img(256, 256);
    Noise n(Seed("roof.noise"), 16), moss(Seed("roof.moss"), 4);
    ContentRandom r(Seed("roof.shades"));
    const int rows = 8, cols = 8;
    std::vector<float> shade;
    for (int i = 0; i < rows * cols; ++i) shade.push_back(r.Range(0.8f, 1.1f));
    img.Shade([&](float u, float v, Color) {
        float y = v * rows, x = u * cols;
        int row = static_cast<int>(y);
        float off = (row % 2) ? 0.5f : 0;
        // x is in tile units here, so the half-tile shift wraps at 8, and the tile cut by the
        // right edge comes back on the left as column 0 with the same shade. This needs an even
        // number of rows, as the bond alternates.
        float xx = std::fmod(x + off, static_cast<float>(cols));
        int col = static_cast<int>(xx);
        float lx = xx - static_cast<float>(col), ly = y - static_cast<float>(row);
        // Each tile is a rounded barrel: bright in its middle, shadowed at its sides and under
        // the row above.
        float barrel = std::sin(lx * PI);
        // The power below 1 flattens the crown and steepens the sides. lx lies within 0..1, so the
        // sine is not negative, as a fractional power requires.
        float k = 0.55f + 0.45f * std::pow(barrel, 0.6f);
        // Starts at 0.65 right under the row above and reaches full light at about a third of the
        // tile; the next line darkens the far rim by up to a quarter.
        k *= 0.65f + 0.35f * Smoothstep(0.0f, 0.35f, ly);
        k *= 1 - 0.25f * Smoothstep(0.85f, 1.0f, ly);
        Color c = Mix(Hex(0xa4452a), Hex(0xc6603a), n.Sample(u, v));
        // The shade list has 64 entries and no wrap here, so u and v must stay below 1: v = 1
        // would give row 8 and index 64, one past the end.
        c = Scale(c, k * shade[static_cast<size_t>(row * cols + col)]);
        return Mix(c, Hex(0x5d6b34), Smoothstep(0.68f, 0.85f, moss.Fbm(u, v, 4)) * 0.5f);
    });
    return img;
}

Image TextureGenerator::Windows() const {
    Image img(256, 256);
    // Window: white frame, four panes of sky-blue glass with a diagonal glint, a sill.
    PixRect w = Pix(window_atlas::WINDOW, img);
    // Glass fills the whole rectangle first; frame, bars and sill are then painted over it, which
    // leaves the four panes.
    ShadeRect(img, w, [&](float s, float t) {
        Color sky = Mix(Hex(0x9cc8e8), Hex(0x2d4f78), t);
        // Points with the same s + t lie on one diagonal, so these are two slanted streaks, a
        // wider one at 0.7 and a thinner, weaker one at 0.85.
        float glint = Smoothstep(0.06f, 0.0f, std::fabs((s + t) - 0.7f)) * 0.5f +
                      Smoothstep(0.03f, 0.0f, std::fabs((s + t) - 0.85f)) * 0.35f;
        return Mix(sky, Rgb(1, 1, 1), glint);
    });
    Color frame = Hex(0xf2efe8), shadow = Hex(0x6c665e);
    float fw = 10;
    img.FillRect(w.x0, w.y0, w.x1, w.y0 + fw, frame);
    // The bottom bar is 16 pixels deep, not 10, because the sill later takes its last 8 and the
    // sill's dark edge the last 2 of those.
    img.FillRect(w.x0, w.y1 - fw - 6, w.x1, w.y1, frame);
    img.FillRect(w.x0, w.y0, w.x0 + fw, w.y1, frame);
    img.FillRect(w.x1 - fw, w.y0, w.x1, w.y1, frame);
    float mx = (w.x0 + w.x1) * 0.5f, my = (w.y0 + w.y1) * 0.5f;
    img.FillRect(mx - 3, w.y0, mx + 3, w.y1, frame);
    img.FillRect(w.x0, my - 3, w.x1, my + 3, frame);
    img.FillRect(w.x0 + fw, w.y0 + fw, w.x1 - fw, w.y0 + fw + 2, shadow * 0.6f);
    img.FillRect(w.x0, w.y1 - 8, w.x1, w.y1, Hex(0xcfc8bb));  // sill
    img.FillRect(w.x0, w.y1 - 2, w.x1, w.y1, shadow);
    // Door: wooden planks with two sunk panels, a brass handle.
    PixRect d = Pix(window_atlas::DOOR, img);
    Noise grain(Seed("door.grain"), 8);
    ShadeRect(img, d, [&](float s, float t) {
        float g = grain.Fbm(s * 0.25f, t * 2, 3);
        // Splits the width into five planks. The smaller of `plank` and 1 - `plank` is the
        // distance to the nearest joint, where the wood is darkened by 0.25.
        float plank = std::fmod(s * 5, 1.0f);
        float k = 0.8f + 0.3f * g - 0.25f * Smoothstep(0.06f, 0.0f, std::min(plank, 1 - plank));
        return Scale(Hex(0x7a4a28), k);
    });
    for (int i = 0; i < 2; ++i) {
        // The panels start 22 and 134 pixels below the top and are 92 high, so the second ends at
        // 226. These are fixed pixel sizes and hold only for a door area tall enough for them.
        float y0 = d.y0 + 22 + static_cast<float>(i) * 112, y1 = y0 + 92;
        img.StrokeRoundRect(d.x0 + 20, y0, d.x1 - 20, y1, 4, 4, Rgb(0.18f, 0.1f, 0.05f, 0.55f));
        // The faint light outline, moved 3 pixels down and right of the dark one, makes the panel
        // look sunk into the wood.
        img.StrokeRoundRect(d.x0 + 23, y0 + 3, d.x1 - 17, y1 + 3, 4, 2, Rgb(1, 0.85f, 0.6f, 0.18f));
    }
    // Dark frame on the left, right and top; the foot of the door stays open.
    img.FillRect(d.x0, d.y0, d.x0 + 6, d.y1, Hex(0x3c2414));
    img.FillRect(d.x1 - 6, d.y0, d.x1, d.y1, Hex(0x3c2414));
    img.FillRect(d.x0, d.y0, d.x1, d.y0 + 6, Hex(0x3c2414));
    img.FillCircle(d.x1 - 22, (d.y0 + d.y1) * 0.5f + 6, 6, Hex(0xd9b24a));
    img.FillCircle(d.x1 - 24, (d.y0 + d.y1) * 0.5f + 4, 2.5f, Hex(0xfff0b0));
    return img;
}

Image TextureGenerator::Asphalt(bool lanes) const {
    // One lane pair across u (the road's width), running along v; dashes repeat with the tile.
    Image img(256, 256);
    Noise n(Seed("asphalt.noise"), 16), patch(Seed("asphalt.patch"), 3);
    ContentRandom r(Seed("asphalt.grit"));
    img.Shade([&](float u, float v, Color) {
        float k = 0.85f + 0.25f * n.Fbm(u, v, 4);
        Color c = Scale(Hex(0x3b3d40), k);
        return Mix(c, Hex(0x2a2b2d), Smoothstep(0.6f, 0.75f, patch.Fbm(u, v, 3)) * 0.6f);
    });
    for (int i = 0; i < 2500; ++i) {
        // Grit is single pixels, so it needs no wrapped copies to tile.
        int x = r.RangeInt(0, 256), y = r.RangeInt(0, 256);
        img.Blend(x, y, r.Value() < 0.5f ? Hex(0x8a8c90) : Hex(0x1c1c1e), r.Range(0.3f, 0.7f));
    }
    if (lanes) {
        Color paint = Hex(0xf1f0e8, 0.92f), yellow = Hex(0xf2c230, 0.92f);
        // Edge lines.
        img.FillRect(12, 0, 18, 256, paint);
        img.FillRect(238, 0, 244, 256, paint);
        // Centre dashes: two per tile.
        for (int i = 0; i < 2; ++i) img.FillRect(125, 16 + static_cast<float>(i) * 128, 131, 80 + static_cast<float>(i) * 128, yellow);
    }
    // Comes after the lane paint so that the wear marks the lines as well as the road.
    img.Grain(Seed("asphalt.wear"), 0.12f, 32);
    return img;
}

Image TextureGenerator::Pavement() const {
    Image img(256, 256);
    Noise n(Seed("pave.noise"), 32);
    ContentRandom r(Seed("pave.slabs"));
    const int cells = 4;
    std::vector<float> shade;
    for (int i = 0; i < cells * cells; ++i) shade.push_back(r.Range(0.86f, 1.06f));
    img.Shade([&](float u, float v, Color) {
        float x = u * cells, y = v * cells;
        int cx = static_cast<int>(x), cy = static_cast<int>(y);
        float lx = x - static_cast<float>(cx), ly = y - static_cast<float>(cy);
        // One slab is 256 / 4 = 64 pixels wide, so the factor turns the slab fraction into pixels.
        // An lx of 0.02 is 1.28 pixels, which the blend below turns into about 0.76 slab and the
        // rest joint.
        float edge = std::min({lx, 1 - lx, ly, 1 - ly}) * 64;
        Color slab = Scale(Hex(0xb8b4ac), shade[static_cast<size_t>(cy * cells + cx)] * (0.9f + 0.2f * n.Fbm(u, v, 3)));
        slab = Scale(slab, 1 - 0.12f * Smoothstep(2.5f, 0.5f, edge));
        return Mix(Hex(0x6c6a66), slab, Smoothstep(0.6f, 1.6f, edge));
    });
    return img;
}

// ---- vehicles, trees, metal ------------------------------------------------------------------

Image TextureGenerator::CarPaint() const {
    using namespace car_atlas;
    Image img(256, 256);
    Noise flake(Seed("car.flake"), 64);
    // Paint: near white so that a material colour gives each car its own; a soft sky reflection
    // and metallic flakes.
    ShadeRect(img, Pix(PAINT, img), [&](float s, float t) {
        // Falls from about 0.96 at the top to 0.74 at the bottom, with the flakes adding at most a
        // few hundredths. The values are kept grey so that they do not tint the material colour.
        float k = 0.96f - 0.22f * t + 0.06f * (flake.Sample(s, t) - 0.5f);
        // A soft bright band around the line t = 0.3 + 0.1 * s, slightly slanted so that it reads
        // as a reflection.
        float band = Smoothstep(0.08f, 0.0f, std::fabs(t - 0.3f - 0.1f * s)) * 0.08f;
        return Scale(Rgb(1, 1, 1), std::clamp(k + band, 0.0f, 1.0f));
    });
    ShadeRect(img, Pix(GLASS, img), [&](float s, float t) {
        Color c = Mix(Hex(0x5a7b96), Hex(0x141c26), t);
        float glint = Smoothstep(0.08f, 0.0f, std::fabs(s * 0.6f + t - 0.55f)) * 0.45f;
        return Mix(c, Rgb(1, 1, 1), glint);
    });
    ShadeRect(img, Pix(HEADLIGHT, img), [&](float s, float t) {
        float d = std::hypot(s - 0.5f, t - 0.5f);
        return Mix(Hex(0xfffbe8), Hex(0xb8b4a8), Smoothstep(0.1f, 0.5f, d));
    });
    ShadeRect(img, Pix(TAILLIGHT, img), [&](float s, float t) {
        float d = std::hypot(s - 0.5f, t - 0.5f);
        return Mix(Hex(0xff3a2a), Hex(0x6a0c08), Smoothstep(0.05f, 0.55f, d));
    });
    ShadeRect(img, Pix(TRIM, img), [&](float s, float t) {
        // Eight slats down the area, each brightest at its middle: one ramp rises from 0.2 to 0.5
        // and the other falls from 0.5 to 0.8.
        float slat = std::fmod(t * 8, 1.0f);
        return Scale(Hex(0x1e1f22), 0.7f + 0.5f * Smoothstep(0.2f, 0.5f, slat) * (1 - Smoothstep(0.5f, 0.8f, slat)) + 0.05f * s);
    });
    ShadeRect(img, Pix(TIRE, img), [&](float s, float t) {
        // The distance of t from the middle bends the pattern the same way on both halves, which
        // makes V-shaped treads. The result runs 0..0.5, and the low part becomes the dark groove.
        float tread = std::fabs(std::fmod(s * 10 + std::fabs(t - 0.5f) * 3, 1.0f) - 0.5f);
        return Scale(Hex(0x202022), 0.75f + 0.4f * Smoothstep(0.15f, 0.3f, tread));
    });
    ShadeRect(img, Pix(RIM, img), [&](float s, float t) {
        float a = std::atan2(t - 0.5f, s - 0.5f), d = std::hypot(s - 0.5f, t - 0.5f) * 2;
        // The cosine of five times the angle peaks five times per turn, one spoke each. The two
        // ramps over d stop the spokes at the hub and just inside the outer ring.
        float spokes = Smoothstep(0.6f, 0.9f, std::cos(a * 5)) * Smoothstep(0.95f, 0.85f, d) * Smoothstep(0.2f, 0.3f, d);
        Color metal = Mix(Hex(0xdadde2), Hex(0x7c828a), d);
        Color c = Mix(Hex(0x2a2c30), metal, std::max(spokes, Smoothstep(0.3f, 0.2f, d)));
        // A narrow ring, at full strength between d = 0.92 and 0.94, drawn over the ends of the
        // spokes.
        return Mix(c, Hex(0x9aa0a8), Smoothstep(0.86f, 0.92f, d) * Smoothstep(1.0f, 0.94f, d));
    });
    ShadeRect(img, Pix(CHROME, img), [&](float, float t) {
        // Light at the top, middle and bottom and dark at a quarter and three quarters. It does
        // not depend on s, so the bands run straight across.
        return Mix(Hex(0xf4f6f8), Hex(0x6a7078), std::fabs(std::sin(t * PI * 2)));
    });
    ShadeRect(img, Pix(UNDER, img), [&](float s, float t) { return Scale(Hex(0x1a1a1c), 0.9f + 0.1f * flake.Sample(s, t)); });
    ShadeRect(img, Pix(PLATE, img), [&](float s, float t) {
        bool border = s < 0.06f || s > 0.94f || t < 0.3f || t > 0.7f;
        // This test wins over `border`: the strips above and below the plate take the dark
        // underbody colour, and the blue frame shows between 0.25 and 0.3, between 0.7 and 0.75
        // and at both ends.
        if (t < 0.25f || t > 0.75f) return Hex(0x1a1a1c);
        return border ? Hex(0x1a3a8a) : Hex(0xf2f2ea);
    });
    // Fills one more atlas area, given by its own numbers rather than by a name, with the same
    // shade as UNDER.
    ShadeRect(img, Pix(AtlasRect{0.75f, 0.0f, 1.0f, 0.25f}, img), [&](float s, float t) { return Scale(Hex(0x1a1a1c), 0.9f + 0.1f * flake.Sample(s, t)); });
    PixRect plate = Pix(PLATE, img);
    for (int i = 0; i < 5; ++i) {
        // Five dark bars stand for the lettering, 5 pixels wide and 8 apart, covering 12 to 49
        // pixels from the plate's left side. They must follow the shading of PLATE, which would
        // paint over them.
        float x = plate.x0 + 12 + static_cast<float>(i) * 8;
        img.FillRect(x, plate.y0 + 26, x + 5, plate.y0 + 38, Hex(0x202020));
    }
    return img;
}

Image TextureGenerator::Leaves() const {
    Image img(256, 256);
    Noise n(Seed("leaves.noise"), 8);
    img.Shade([&](float u, float v, Color) { return Scale(Hex(0x1f4a1a), 0.7f + 0.4f * n.Fbm(u, v, 3)); });
    ContentRandom r(Seed("leaves.leaf"));
    for (int i = 0; i < 900; ++i) {
        float x = r.Range(0, 256), y = r.Range(0, 256), len = r.Range(7, 13), wid = len * r.Range(0.35f, 0.5f);
        float ang = r.Range(0, 2 * PI);
        // Multiplying two random values favours small results, so dark leaves are common and
        // bright ones rare.
        Color c = Mix(Hex(0x2f6b22), Hex(0x8cc450), r.Value() * r.Value() + 0.15f * r.Value());
        float ca = std::cos(ang), sa = std::sin(ang);
        // A leaf reaches about half its length from its centre, plus a pixel for the offsets
        // below, so the full length is a generous reach.
        Tiled(img, x, y, len, [&](float px, float py) {
            std::vector<Vec2> leaf;
            for (int k = 0; k < 12; ++k) {
                float a = static_cast<float>(k) / 12 * 2 * PI;
                // An ellipse whose width is changed along its length: the cosine term narrows the
                // front to 0.65 and widens the back to 1.35, giving a leaf with its tip along
                // `ang`. The next line turns it by that angle.
                float lx = std::cos(a) * len * 0.5f, ly = std::sin(a) * wid * 0.5f * (1 - 0.35f * std::cos(a));
                leaf.push_back({px + lx * ca - ly * sa, py + lx * sa + ly * ca});
            }
            img.FillPolygon(leaf, Rgb(0.05f, 0.12f, 0.04f, 0.35f));
            // The unmoved outline has just been filled as the shadow; now the same points are
            // shifted up and left for the leaf itself. The midrib below carries the same 0.8 and 1
            // offsets and has to change with them.
            for (auto& p : leaf) p = Vec2{p.x - 0.8f, p.y - 1.0f};
            img.FillPolygon(leaf, c);
            img.Line(px - ca * len * 0.45f - 0.8f, py - sa * len * 0.45f - 1, px + ca * len * 0.45f - 0.8f,
                     py + sa * len * 0.45f - 1, 0.7f, Scale(c, 0.7f));
        });
    }
    return img;
}

Image TextureGenerator::Bark() const {
    Image img(256, 256);
    Noise ridges(Seed("bark.ridges"), 6), fine(Seed("bark.fine"), 32);
    img.Shade([&](float u, float v, Color) {
        // Stretched along v: long vertical furrows.
        float w = ridges.Fbm(u * 1.0f, v * 0.25f, 4);
        // The absolute sine repeats once per unit, so ten furrows fit across u and meet at the
        // sides. The noise term bends them.
        float furrow = std::fabs(std::sin((u * 10 + w * 3) * PI));
        // The square root keeps the dark part narrow: a furrow value of 0.25 already gives k =
        // 0.725, while 0 gives the darkest, 0.45.
        float k = 0.45f + 0.55f * std::pow(furrow, 0.5f);
        Color c = Mix(Hex(0x3a2616), Hex(0x7a5a3c), k);
        return Scale(c, 0.85f + 0.3f * fine.Fbm(u, v, 2));
    });
    return img;
}

Image TextureGenerator::Metal() const {
    using namespace metal_atlas;
    Image img(256, 256);
    Noise brush(Seed("metal.brush"), 64), wear(Seed("metal.wear"), 4);
    auto panels = [&](const AtlasRect& r, Color base, float brushAmount) {
        PixRect p = Pix(r, img);
        ShadeRect(img, p, [&](float s, float t) {
            // s is squeezed and t stretched, twenty to one, which draws the noise out into streaks
            // along s. Adding the panel's corner makes the three panels read different parts of
            // the noise.
            float b = brush.Sample(s * 0.1f + r.u0, t * 2 + r.v0);
            // Swings evenly around the base colour: noise of 0.5 leaves it as it is, 0 and 1
            // change it by `brushAmount` down or up.
            Color c = Scale(base, 1 - brushAmount + 2 * brushAmount * b);
            c = Scale(c, 0.9f + 0.15f * wear.Fbm(s + r.u0, t + r.v0, 3));
            // Lays a grid of two columns and three rows of plates over the area; the lines between
            // them are darkened below.
            float gx = std::fmod(s * 2, 1.0f), gy = std::fmod(t * 3, 1.0f);
            float seam = std::min(std::min(gx, 1 - gx) * 2 * p.w(), std::min(gy, 1 - gy) * 3 * p.h() / 1.5f);
            return Scale(c, 1 - 0.35f * Smoothstep(1.6f, 0.3f, seam));
        });
        // Rivets along the seams.
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 16; ++k) {
                float x = p.x0 + (static_cast<float>(k) + 0.5f) * p.w() / 16;
                // The three rivet rows sit 4 pixels below the top of each third, just under a
                // seam.
                float y = p.y0 + static_cast<float>(i) * p.h() / 3 + 4;
                img.FillCircle(x, y, 1.3f, Scale(base, 1.25f));
                // The smaller dark disc is moved down and right and covers part of the light one,
                // so a bright crescent is left at the upper left.
                img.FillCircle(x + 0.6f, y + 0.6f, 1.0f, Scale(base, 0.6f));
            }
    };
    panels(STEEL, Hex(0xa7adb4), 0.08f);
    panels(OLIVE, Hex(0x5f6a3e), 0.04f);
    panels(DARK, Hex(0x3a3e44), 0.06f);
    ShadeRect(img, Pix(GLASS, img), [&](float s, float t) {
        Color c = Mix(Hex(0x9ed0f0), Hex(0x1c3048), t);
        return Mix(c, Rgb(1, 1, 1), Smoothstep(0.07f, 0.0f, std::fabs(s + t - 0.8f)) * 0.5f);
    });
    ShadeRect(img, Pix(RED, img), [&](float s, float t) { return Scale(Hex(0xc8261c), 0.85f + 0.2f * wear.Sample(s, t)); });
    ShadeRect(img, Pix(STRIPE, img), [&](float s, float t) {
        // One edge of the area holds four stripe pairs, half yellow and half black, and the sum s
        // + t slants them at the area's diagonal.
        bool yellow = std::fmod((s + t) * 4, 1.0f) < 0.5f;
        return yellow ? Hex(0xf0c020) : Hex(0x202020);
    });
    ShadeRect(img, Pix(GLOW, img), [&](float s, float t) {
        float d = std::hypot(s - 0.5f, t - 0.5f);
        return Mix(Hex(0xfffbe0), Hex(0xffc860), Smoothstep(0.1f, 0.6f, d));
    });
    return img;
}

Image TextureGenerator::Marker() const {
    // Across u: around the ring (8 chevrons); along v: inner edge (0) to outer edge (1).
    Image img(256, 64);
    img.Shade([&](float u, float v, Color) {
        float radial = 1 - std::fabs(v - 0.5f) * 2;  // bright mid-line
        // The whole number 8 lets the pattern close when the ring meets itself. The distance from
        // the mid-line delays both halves alike, by up to 0.4 of a period at the edges, which
        // bends the bar into a chevron.
        float chevron = std::fmod(u * 8 + std::fabs(v - 0.5f) * 0.8f, 1.0f);
        bool dash = chevron < 0.55f;
        Color c = dash ? Mix(Hex(0xff3a20), Hex(0xffd040), radial * radial) : Mix(Hex(0xffffff), Hex(0xffe0a0), 1 - radial);
        // Fades in from both edges over about 9 percent of the width: `radial` reaches 0.18 where
        // v is 0.09 from an edge. The pale gaps stay slightly more transparent than the dashes.
        float a = Smoothstep(0.0f, 0.18f, radial) * (dash ? 1.0f : 0.85f);
        return Color{c.r, c.g, c.b, a};
    });
    return img;
}

// ---- catalogue icons -------------------------------------------------------------------------

Image TextureGenerator::IconMissile() const {
    Image img = Badge(Hex(0x3a5070), Hex(0x141c2c), Hex(0xe8b030));
    // A missile diving from the top right to the bottom left, with its flame.
    float ang = PI * 0.75f;  // pointing down-left
    float ca = std::cos(ang), sa = std::sin(ang);
    // Turns missile coordinates into pixels, with `along` positive towards the nose. The tip P(46,
    // 0) lands near (31.5, 96.5), at the lower left, because rows grow downwards.
    auto P = [&](float along, float across) { return Vec2{64 + along * ca - across * sa, 64 + along * sa + across * ca}; };
    // Flame first, so that the body painted later covers the end where it leaves the tail.
    img.FillPolygon({P(-36, -4), P(-46, -14), P(-30, -6)}, Hex(0xff8a20, 0.8f));
    for (int i = 0; i < 3; ++i) img.FillCircle(P(-40 - static_cast<float>(i) * 6, 0).x, P(-40 - static_cast<float>(i) * 6, 0).y, 6.0f - static_cast<float>(i) * 1.5f, Hex(0xffb030, 0.8f - static_cast<float>(i) * 0.2f), 3);
    img.FillCircle(P(-38, 0).x, P(-38, 0).y, 5, Hex(0xfff2a0), 2);
    img.FillPolygon({P(-30, -8), P(30, -8), P(30, 8), P(-30, 8)}, Hex(0xe8ecf0));
    img.FillPolygon({P(-30, -2), P(30, -2), P(30, 8), P(-30, 8)}, Hex(0xb8c0c8));
    img.FillPolygon({P(30, -8), P(46, 0), P(30, 8)}, Hex(0xd8322a));
    img.FillPolygon({P(-30, -8), P(-20, -8), P(-30, -20)}, Hex(0xd8322a));
    img.FillPolygon({P(-30, 8), P(-20, 8), P(-30, 20)}, Hex(0xa82018));
    img.FillPolygon({P(12, -8), P(16, -8), P(16, 8), P(12, 8)}, Hex(0xd8322a));
    img.DropShadow(2, 3, 3, 0.5f);
    Gloss(img);
    return img;
}

Image TextureGenerator::IconPlaneBomb() const {
    Image img = Badge(Hex(0x4a6a48), Hex(0x18241a), Hex(0xe8b030));
    // A bomber seen from above at the top, a bomb falling below.
    Color body = Hex(0xd8dcc8), dark = Hex(0x8a9078);
    img.FillPolygon({{64, 18}, {69, 26}, {69, 58}, {64, 64}, {59, 58}, {59, 26}}, body);
    img.FillPolygon({{28, 40}, {100, 40}, {100, 46}, {69, 50}, {59, 50}, {28, 46}}, body);
    img.FillPolygon({{50, 58}, {78, 58}, {78, 62}, {50, 62}}, dark);
    img.FillCircle(46, 44, 3, dark);
    img.FillCircle(82, 44, 3, dark);
    img.FillPolygon({{58, 74}, {70, 74}, {72, 90}, {64, 100}, {56, 90}}, Hex(0x3c4034));
    img.FillPolygon({{58, 74}, {64, 68}, {70, 74}}, Hex(0xd8322a));
    // Three short streaks that close in on the bomb: their tops are at x 50, 64 and 78 and their
    // ends at 54, 64 and 74.
    for (int i = 0; i < 3; ++i) img.Line(50 + static_cast<float>(i) * 14, 66, 54 + static_cast<float>(i) * 10, 70, 2, Hex(0xffffff, 0.5f));
    img.DropShadow(2, 3, 3, 0.5f);
    Gloss(img);
    return img;
}

Image TextureGenerator::IconNuke() const {
    Image img = Badge(Hex(0xf2c020), Hex(0x9a6a08), Hex(0x202020));
    // The trefoil: three blades and a centre disc, in black.
    Color ink = Hex(0x1c1a16);
    for (int i = 0; i < 3; ++i) {
        // Blades are 60 degrees wide and centred on -90, 30 and 150 degrees, so equal gaps lie
        // between them and the first one points up.
        float a0 = -PI / 2 + static_cast<float>(i) * 2 * PI / 3 - PI / 6, a1 = a0 + PI / 3;
        std::vector<Vec2> blade;
        for (int k = 0; k <= 12; ++k) {
            float a = a0 + (a1 - a0) * static_cast<float>(k) / 12;
            blade.push_back({64 + std::cos(a) * 44, 64 + std::sin(a) * 44});
        }
        // The inner arc is walked backwards so that the outline goes round the blade once; in the
        // forward direction its sides would cross.
        for (int k = 12; k >= 0; --k) {
            float a = a0 + (a1 - a0) * static_cast<float>(k) / 12;
            blade.push_back({64 + std::cos(a) * 15, 64 + std::sin(a) * 15});
        }
        img.FillPolygon(blade, ink);
    }
    img.FillCircle(64, 64, 9, ink);
    Gloss(img);
    return img;
}

Image TextureGenerator::IconAbsorb() const {
    Image img = Badge(Hex(0x5a3a8a), Hex(0x1a1030), Hex(0xe8b030));
    // A vortex: a spiral of dots drawn inwards, a bright core.
    for (int i = 0; i < 160; ++i) {
        float t = static_cast<float>(i) / 160;
        // Three full turns while the radius shrinks from 52 to just over 6. The y value below is
        // pressed to 0.8, which tips the spiral towards the viewer.
        float a = t * 6 * PI, r = 46 * (1 - t) + 6;
        float x = 64 + std::cos(a) * r, y = 64 + std::sin(a) * r * 0.8f;
        img.FillCircle(x, y, 1.5f + 2.5f * (1 - t), Mix(Hex(0xc090ff, 0.9f), Hex(0xffffff), t), 1.5f);
    }
    img.FillCircle(64, 64, 14, Hex(0xffffff, 0.35f), 10);
    img.FillCircle(64, 64, 7, Hex(0xf8f0ff), 2);
    // Debris being pulled in.
    img.FillPolygon({{24, 30}, {34, 26}, {32, 36}}, Hex(0xb8a080));
    img.FillPolygon({{98, 90}, {108, 96}, {96, 100}}, Hex(0xb8a080));
    img.FillRect(92, 26, 100, 34, Hex(0xa05a3a));
    Gloss(img);
    return img;
}

Image TextureGenerator::IconLaser() const {
    Image img = Badge(Hex(0x603040), Hex(0x1c0c12), Hex(0xe8b030));
    // An emitter at the top left firing a red beam down to a glowing hit.
    Vec2 a{36, 36}, b{96, 96};
    // The beam is built from wide and faint to narrow and white, so the layers add up to a glow
    // around a hot core.
    img.Line(a.x, a.y, b.x, b.y, 18, Hex(0xff2020, 0.25f), 10);
    img.Line(a.x, a.y, b.x, b.y, 8, Hex(0xff3030, 0.8f), 3);
    img.Line(a.x, a.y, b.x, b.y, 3, Hex(0xfff0f0), 1);
    img.FillCircle(b.x, b.y, 16, Hex(0xff6020, 0.4f), 10);
    img.FillCircle(b.x, b.y, 7, Hex(0xfff0c0), 3);
    for (int i = 0; i < 6; ++i) {
        float an = static_cast<float>(i) * PI / 3 + 0.3f;
        img.Line(b.x, b.y, b.x + std::cos(an) * 16, b.y + std::sin(an) * 16, 1.6f, Hex(0xffd080, 0.8f));
    }
    // The emitter covers the start of the beam at (36, 36), so it has to be drawn after it.
    img.FillRoundRect(18, 22, 44, 46, 5, Hex(0x50545c));
    img.FillRoundRect(20, 24, 42, 34, 4, Hex(0x8a9098));
    img.FillCircle(36, 36, 5, Hex(0xff4040));
    Gloss(img);
    return img;
}

namespace {

// Beams from a hovering ring: `converge` draws them meeting at a point below, otherwise
// fanning out from the middle.
Image LaserRingIcon(Color inner, Color outer, Color beam, bool converge) {
    Image img = Badge(inner, outer, Hex(0xe8b030));
    const float cx = 64, top = 38, bottom = 98;
    for (int i = 0; i < 5; ++i) {
        float f = (static_cast<float>(i) - 2) / 2;  // -1..1 across the ring
        // The beams leave the ring at x 30 to 98. Converging ones end at 58 to 70, close enough to
        // merge under the glow; the others spread to 14 to 114.
        float x0 = cx + f * 34, x1 = converge ? cx + f * 6 : cx + f * 50;
        img.Line(x0, top, x1, bottom, 12, Color{beam.r, beam.g, beam.b, 0.22f}, 8);
        img.Line(x0, top, x1, bottom, 5, Color{beam.r, beam.g, beam.b, 0.85f}, 2);
        img.Line(x0, top, x1, bottom, 1.8f, Hex(0xffffff), 1);
        if (!converge) img.FillCircle(x1, bottom, 6, Color{beam.r, beam.g, beam.b, 0.6f}, 5);
    }
    if (converge) {
        img.FillCircle(cx, bottom, 18, Color{beam.r, beam.g, beam.b, 0.45f}, 10);
        img.FillCircle(cx, bottom, 7, Hex(0xfffff0), 3);
    }
    // The rig: a flat ring seen from the side with its emitters.
    img.FillRoundRect(22, 28, 106, 40, 6, Hex(0x3a3e46));
    img.FillRoundRect(24, 29, 104, 34, 4, Hex(0x8a9098));
    // The step of 17 repeats the beam starts, since f * 34 is (i - 2) * 17. Change both together,
    // or the emitters no longer sit on their beams.
    for (int i = 0; i < 5; ++i) img.FillCircle(cx + (static_cast<float>(i) - 2) * 17, 39, 4, Hex(0xfff0e0));
    Gloss(img);
    return img;
}

}  // namespace

Image TextureGenerator::IconLaserFocus() const { return LaserRingIcon(Hex(0x2c5a40), Hex(0x0a2014), Hex(0x50ff70), true); }

Image TextureGenerator::IconLaserBurst() const { return LaserRingIcon(Hex(0x2a4470), Hex(0x0a1430), Hex(0x50a0ff), false); }

Image TextureGenerator::IconAds() const {
    Image img = Badge(Hex(0x2a8a4a), Hex(0x0c3418), Hex(0xf0c030));
    // A screen with a play triangle and a "+" for the reward.
    img.FillRoundRect(26, 36, 102, 88, 8, Hex(0x102016));
    img.StrokeRoundRect(26, 36, 102, 88, 8, 3, Hex(0xe8f0e8));
    img.FillPolygon({{54, 48}, {80, 62}, {54, 76}}, Hex(0xffffff));
    img.FillCircle(96, 34, 14, Hex(0xf0c030));
    // Two bars crossing at (96, 34), the centre of the disc, form the plus.
    img.FillRect(89, 32, 103, 36, Hex(0x402a08));
    img.FillRect(94, 27, 98, 41, Hex(0x402a08));
    img.FillRect(56, 90, 72, 96, Hex(0xe8f0e8));
    Gloss(img);
    return img;
}

Image TextureGenerator::IconDrop() const {
    Image img = Badge(Hex(0xc8402a), Hex(0x50100a), Hex(0xf0c030));
    // Crosshairs with a bomb falling into them.
    img.StrokeCircle(64, 74, 30, 4, Hex(0xffffff));
    img.FillRect(62, 36, 66, 56, Hex(0xffffff));
    img.FillRect(62, 92, 66, 112, Hex(0xffffff));
    img.FillRect(24, 72, 44, 76, Hex(0xffffff));
    img.FillRect(84, 72, 104, 76, Hex(0xffffff));
    img.FillPolygon({{56, 16}, {72, 16}, {74, 38}, {64, 50}, {54, 38}}, Hex(0x2a2a2a));
    img.FillPolygon({{54, 16}, {64, 8}, {74, 16}}, Hex(0xf0c030));
    img.FillCircle(64, 74, 5, Hex(0xffe060));
    Gloss(img);
    return img;
}

Image TextureGenerator::IconHouse() const {
    // House, tree and car are 64 pixel symbols without a badge, so they skip Gloss, whose loop
    // assumes 128.
    Image img(64, 64);
    img.FillPolygon({{6, 30}, {32, 8}, {58, 30}}, Hex(0xd0502a));
    // The roof ends at y = 30 and the wall starts at 29; the one pixel overlap prevents a gap
    // between them.
    img.FillRect(13, 29, 51, 56, Hex(0xf0e6d0));
    img.FillRect(27, 38, 37, 56, Hex(0x7a4a28));
    img.FillRect(16, 34, 24, 42, Hex(0x80b8e0));
    img.FillRect(40, 34, 48, 42, Hex(0x80b8e0));
    img.FillRect(42, 12, 48, 24, Hex(0x8a3a20));
    img.DropShadow(1, 2, 2, 0.6f);
    return img;
}

Image TextureGenerator::IconTree() const {
    Image img(64, 64);
    img.FillRect(28, 36, 36, 58, Hex(0x6a4428));
    img.FillCircle(32, 24, 16, Hex(0x3a8a2a));
    img.FillCircle(21, 32, 11, Hex(0x2f7a22));
    img.FillCircle(43, 32, 11, Hex(0x2f7a22));
    img.FillCircle(28, 18, 7, Hex(0x6ab84a, 0.8f), 3);
    img.DropShadow(1, 2, 2, 0.6f);
    return img;
}

Image TextureGenerator::IconCar() const {
    Image img(64, 64);
    img.FillRoundRect(4, 30, 60, 46, 6, Hex(0xd8322a));
    // The cabin's foot at y = 31 dips into the body, which starts at 30, so the two join without a
    // line.
    img.FillPolygon({{16, 31}, {22, 18}, {44, 18}, {50, 31}}, Hex(0xd8322a));
    img.FillPolygon({{21, 30}, {25, 21}, {31, 21}, {31, 30}}, Hex(0x9cc8e8));
    img.FillPolygon({{35, 30}, {35, 21}, {42, 21}, {46, 30}}, Hex(0x9cc8e8));
    for (float x : {17.0f, 47.0f}) {
        img.FillCircle(x, 46, 7, Hex(0x202022));
        img.FillCircle(x, 46, 3, Hex(0xc0c4c8));
    }
    img.FillRect(54, 33, 59, 37, Hex(0xfff4c0));
    img.DropShadow(1, 2, 2, 0.6f);
    return img;
}

// ---- interface --------------------------------------------------------------------------------

Image TextureGenerator::Button(Color top, Color bottom) const {
    Image img(256, 96);
    img.FillRoundRect(4, 8, 252, 92, 22, Rgb(0, 0, 0, 0.45f), 6);                 // shadow
    img.GradientRoundRect(4, 4, 252, 86, 22, Scale(bottom, 0.7f), Scale(bottom, 0.55f));  // rim
    // The face ends at y = 80 and the darker rim at 86, so a 6 pixel lip shows below and the
    // button looks raised.
    img.GradientRoundRect(6, 4, 250, 80, 20, top, bottom);
    img.GradientRoundRect(14, 8, 242, 38, 14, Rgb(1, 1, 1, 0.35f), Rgb(1, 1, 1, 0.05f));  // gloss
    img.StrokeRoundRect(6, 4, 250, 80, 20, 2, Rgb(1, 1, 1, 0.35f));
    return img;
}

Image TextureGenerator::Panel() const {
    Image img(256, 256);
    img.FillRoundRect(6, 10, 250, 252, 28, Rgb(0, 0, 0, 0.4f), 8);
    img.GradientRoundRect(4, 4, 252, 246, 26, Hex(0x24344e, 0.94f), Hex(0x121a28, 0.94f));
    img.StrokeRoundRect(6, 6, 250, 244, 24, 3, Hex(0x6a8ab8, 0.8f));
    img.StrokeRoundRect(11, 11, 245, 239, 20, 1.2f, Rgb(1, 1, 1, 0.12f));
    // Fades to zero alpha at its lower end, so the highlight has no visible border on the panel.
    img.GradientRoundRect(12, 12, 244, 60, 18, Rgb(1, 1, 1, 0.1f), Rgb(1, 1, 1, 0.0f));
    return img;
}

Image TextureGenerator::JoystickPad() const {
    Image img(256, 256);
    img.FillCircle(128, 128, 120, Rgb(0.08f, 0.1f, 0.14f, 0.35f), 3);
    img.StrokeCircle(128, 128, 118, 5, Rgb(1, 1, 1, 0.55f), 1.5f);
    img.StrokeCircle(128, 128, 96, 1.5f, Rgb(1, 1, 1, 0.2f));
    // Arrow heads at the four points.
    for (int i = 0; i < 4; ++i) {
        float a = static_cast<float>(i) * PI / 2;
        float cx = 128 + std::cos(a) * 100, cy = 128 + std::sin(a) * 100;
        // t points outwards and n is at right angles to it. The tip lies at radius 110 and the
        // base at 96, 11 pixels to either side, so the arrows stay inside the ring at 118.
        float tx = std::cos(a), ty = std::sin(a), nx = -ty, ny = tx;
        img.FillPolygon({{cx + tx * 10, cy + ty * 10}, {cx - tx * 4 + nx * 11, cy - ty * 4 + ny * 11},
                         {cx - tx * 4 - nx * 11, cy - ty * 4 - ny * 11}},
                        Rgb(1, 1, 1, 0.6f));
    }
    return img;
}

Image TextureGenerator::JoystickKnob() const {
    Image img(128, 128);
    img.FillCircle(64, 68, 56, Rgb(0, 0, 0, 0.4f), 8);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            float dx = static_cast<float>(x) + 0.5f - 64, dy = static_cast<float>(y) + 0.5f - 64;
            float d = std::hypot(dx, dy);
            if (d > 54) continue;
            // The light sits 16 pixels left of and 20 above the centre. The far rim is almost 80
            // pixels from it, where the highlight has just run out.
            float lit = std::clamp(1 - std::hypot(dx + 16, dy + 20) / 80, 0.0f, 1.0f);
            Color c = Mix(Hex(0xc8d4e4), Hex(0xffffff), lit);
            c = Scale(c, 0.75f + 0.25f * (1 - d / 54));
            // Blended rather than set, so the soft rim, one pixel wide from radius 53 to 54, mixes
            // with the shadow underneath.
            img.Blend(x, y, Color{c.r, c.g, c.b, 0.92f}, std::clamp(54 - d, 0.0f, 1.0f));
        }
    img.StrokeCircle(64, 64, 53, 2.5f, Hex(0x7a8aa0, 0.9f));
    img.StrokeCircle(64, 64, 30, 1.5f, Hex(0x8a9ab0, 0.6f));
    return img;
}

Image TextureGenerator::NoticeBanner(Color top, Color bottom) const {
    Image img(512, 96);
    img.FillRoundRect(6, 10, 506, 94, 16, Rgb(0, 0, 0, 0.45f), 6);
    img.GradientRoundRect(4, 4, 508, 88, 16, top, bottom);
    // Hazard stripes at both ends.
    for (int side = 0; side < 2; ++side) {
        float x0 = side == 0 ? 4.0f : 460.0f;
        // Runs from two stripes before x0 to well past it, because a stripe leans 40 pixels to the
        // right over its height. Some therefore stick out of the banner, and the mask below trims
        // them.
        for (int k = -2; k < 6; ++k) {
            float x = x0 + static_cast<float>(k) * 16;
            img.FillPolygon({{x, 88}, {x + 8, 88}, {x + 8 + 40, 4}, {x + 40, 4}}, Hex(0x201810, 0.55f));
        }
    }
    // Clear the stripes outside the rounded shape by repainting the rim.
    img.StrokeRoundRect(4, 4, 508, 88, 16, 3, Rgb(1, 1, 1, 0.6f));
    img.GradientRoundRect(12, 8, 500, 36, 10, Rgb(1, 1, 1, 0.28f), Rgb(1, 1, 1, 0.0f));
    // Keep the stripes inside the banner: transparent outside it.
    Image mask(512, 96);
    // These two shapes repeat the banner and its shadow from above. If one is moved or resized,
    // its twin must follow, or the edge is cut wrongly.
    mask.FillRoundRect(4, 4, 508, 88, 16, Rgb(1, 1, 1));
    mask.FillRoundRect(6, 10, 506, 94, 16, Rgb(1, 1, 1, 0.45f), 6);
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 512; ++x) {
            Color c = img.Get(x, y);
            // Takes the smaller alpha instead of multiplying: the shadow, at 0.45 in both images,
            // keeps 0.45, where a product would thin it to about 0.2.
            c.a = std::min(c.a, mask.Get(x, y).a);
            img.Set(x, y, c);
        }
    return img;
}

Image TextureGenerator::SliderTrack() const {
    Image img(256, 32);
    img.FillRoundRect(2, 8, 254, 26, 9, Rgb(0, 0, 0, 0.5f), 2);
    img.GradientRoundRect(2, 6, 254, 24, 9, Hex(0x1a2230), Hex(0x3a4658));
    img.StrokeRoundRect(2, 6, 254, 24, 9, 1.5f, Rgb(1, 1, 1, 0.35f));
    return img;
}

Image TextureGenerator::SliderKnob() const {
    Image img(64, 64);
    img.FillCircle(32, 35, 26, Rgb(0, 0, 0, 0.45f), 5);
    img.FillCircle(32, 32, 25, Hex(0xf0a020));
    img.FillCircle(32, 32, 21, Hex(0xffc850));
    img.FillCircle(28, 26, 10, Rgb(1, 1, 1, 0.4f), 6);
    img.StrokeCircle(32, 32, 25, 2, Hex(0x8a5008));
    return img;
}

// ---- particles --------------------------------------------------------------------------------

Image TextureGenerator::ParticleDot() const {
    Image img(64, 64);
    img.Shade([](float u, float v, Color) {
        float d = std::hypot(u - 0.5f, v - 0.5f) * 2;
        // The bell curve still has about 0.01 left at d = 1, which would show as a faint square,
        // so the ramp brings it down to zero there. The colour stays white and the shape lives in
        // the alpha.
        float a = std::exp(-d * d * 4.5f) * Smoothstep(1.0f, 0.85f, d);
        return Color{1, 1, 1, a};
    });
    return img;
}

Image TextureGenerator::SmokePuff() const {
    // A billowing puff: lumpy edge, denser middle, lit from above so it reads as a volume.
    Image img(128, 128);
    Noise n(Seed("smoke.noise"), 5), fine(Seed("smoke.fine"), 12);
    img.Shade([&](float u, float v, Color) {
        float d = std::hypot(u - 0.5f, v - 0.5f) * 2;
        float billow = n.Fbm(u, v, 4);
        // The noise moves the rim in or out by a share of the radius, and this gives the puff its
        // lumps. The same noise shifts the shading below, so light and outline belong together.
        float edge = d + (billow - 0.5f) * 0.8f;
        // The last factor can reach 1.1 for strong noise, hence the clamp when the colour is
        // returned.
        float a = std::pow(Smoothstep(1.0f, 0.25f, edge), 1.3f) * (0.75f + 0.35f * fine.Fbm(u, v, 3));
        float shade = 0.62f + 0.38f * Smoothstep(0.9f, 0.1f, v + (billow - 0.5f) * 0.6f);
        return Color{shade, shade, shade, std::clamp(a, 0.0f, 1.0f)};
    });
    return img;
}

Image TextureGenerator::Spark() const {
    Image img(64, 64);
    img.Shade([](float u, float v, Color) {
        float dx = (u - 0.5f) * 2, dy = (v - 0.5f) * 2;
        // Very thin across and long along x: the streak is down to about 0.55 at dy = 0.1 and 0.09
        // at 0.2. The ramp ends it at the left and right sides.
        float streak = std::exp(-dy * dy * 60) * Smoothstep(1.0f, 0.1f, std::fabs(dx));
        float core = std::exp(-(dx * dx * 3 + dy * dy * 80));
        float a = std::clamp(streak + core, 0.0f, 1.0f);
        // White in the core and slightly warm along the streak.
        return Color{1, 0.95f + 0.05f * core, 0.85f + 0.15f * core, a};
    });
    return img;
}

Image TextureGenerator::Flare() const {
    Image img(128, 128);
    img.Shade([](float u, float v, Color) {
        float dx = (u - 0.5f) * 2, dy = (v - 0.5f) * 2;
        float d = std::hypot(dx, dy);
        float glow = std::exp(-d * d * 6) + 0.35f * std::exp(-d * 2.5f);
        float ang = std::atan2(dy, dx);
        // The absolute cosine of three times the angle peaks six times per turn. The power of 40
        // makes those peaks thin rays: 5 degrees off the axis a ray is already down to about a
        // quarter.
        float rays = std::pow(std::fabs(std::cos(ang * 3)), 40.0f) * std::exp(-d * 2.2f) * 0.8f;
        float a = std::clamp((glow + rays) * Smoothstep(1.0f, 0.8f, d), 0.0f, 1.0f);
        return Color{1, 1, 1, a};
    });
    return img;
}

Image TextureGenerator::Flame() const {
    // A tongue of fire: white-hot at its base, orange, then red fading at the tip.
    Image img(64, 128);
    Noise n(Seed("flame.noise"), 4);
    img.Shade([&](float u, float v, Color) {
        float y = 1 - v;                       // 0 at the bottom, 1 at the tip
        // Grows with y, so the foot of the flame stays put and the tip sways.
        float wobble = (n.Fbm(u * 0.5f, v, 3) - 0.5f) * 0.25f * y;
        // Half the flame's width at this height: 0.42 at the base, about 0.24 halfway up and zero
        // at the tip.
        float half = 0.42f * std::pow(1 - y, 0.6f) * (1 - 0.3f * y);
        float dx = std::fabs(u - 0.5f - wobble);
        // Solid within 40 percent of the half-width and fading to its rim; the second ramp softens
        // the cut at the very bottom.
        float inside = Smoothstep(half, half * 0.4f, dx) * Smoothstep(0.0f, 0.08f, y);
        // Uses height plus distance from the middle, so the white heat keeps to the lower centre
        // and the sides turn orange sooner. Red comes next and takes over towards the tip.
        Color c = Mix(Hex(0xfff2c0), Hex(0xff9a20), Smoothstep(0.05f, 0.4f, y + dx));
        c = Mix(c, Hex(0xd0300a), Smoothstep(0.45f, 0.9f, y));
        return Color{c.r, c.g, c.b, inside * (1 - Smoothstep(0.7f, 1.0f, y))};
    });
    return img;
}

Image TextureGenerator::LaserBeam() const {
    Image img(64, 32);
    img.Shade([](float u, float v, Color) {
        float d = std::fabs(v - 0.5f) * 2;  // 0 on the core, 1 at the edges
        float core = std::exp(-d * d * 30);
        float glow = std::exp(-d * d * 3.5f) * Smoothstep(1.0f, 0.7f, d);
        // One whole wave over u, so the brightness matches at both ends when the beam repeats
        // along its length.
        float pulse = 0.8f + 0.2f * std::sin(u * 2 * PI);
        return Color{1, 1, 1, std::clamp((core + 0.5f * glow) * pulse, 0.0f, 1.0f)};
    });
    return img;
}

Image TextureGenerator::LaserNoise() const {
    // Streaks along the beam: the noise is four times finer across it than along.
    Noise n(Seed("lasernoise"), 8);
    Image img(128, 32);
    img.Shade([&](float u, float v, Color) {
        float s = n.Fbm(u, v * 0.25f, 4);
        float m = 0.45f + 0.75f * Smoothstep(0.3f, 0.75f, s);
        // Noise in the upper range takes m as high as 1.2; cutting it at 1 leaves flat bright
        // patches between the darker ones, which do not go below 0.45.
        float c = std::clamp(m, 0.0f, 1.0f);
        return Color{c, c, c, c};
    });
    return img;
}

// ---- the list ---------------------------------------------------------------------------------

std::vector<std::string> TextureGenerator::Names() {
    // Needs to agree with Make: a name listed here without a branch there would end up in the full
    // set with a default image.
    return {"grass", "dirt", "sand", "scorch", "brick", "plaster", "roof_tiles", "windows", "asphalt", "asphalt_plain",
            "pavement", "car_paint", "leaves", "bark", "metal", "marker", "icon_missile", "icon_plane_bomb",
            "icon_nuke", "icon_absorb", "icon_laser", "icon_laser_focus", "icon_laser_burst", "icon_ads", "icon_drop", "icon_house", "icon_tree",
            "icon_car", "ui_button", "ui_button_green", "ui_button_red",
            "ui_panel", "joystick_pad", "joystick_knob", "notice_banner", "notice_banner_info",
            "slider_track", "slider_knob", "particle_dot", "smoke_puff", "spark", "flare", "flame",
            "laser_beam", "laser_noise"};
}

// Draws the texture anew on each call and keeps nothing. Names must match exactly; an unknown one
// gives a default-constructed image rather than an error, so callers that take names from
// elsewhere have to check for it.
Image TextureGenerator::Make(const std::string& n) const {
    if (n == "grass") return Grass();
    if (n == "dirt") return Dirt();
    if (n == "sand") return Sand();
    if (n == "scorch") return Scorch();
    if (n == "brick") return Brick();
    if (n == "plaster") return Plaster();
    if (n == "roof_tiles") return RoofTiles();
    if (n == "windows") return Windows();
    if (n == "asphalt") return Asphalt(true);
    if (n == "asphalt_plain") return Asphalt(false);
    if (n == "pavement") return Pavement();
    if (n == "car_paint") return CarPaint();
    if (n == "leaves") return Leaves();
    if (n == "bark") return Bark();
    if (n == "metal") return Metal();
    if (n == "marker") return Marker();
    if (n == "icon_missile") return IconMissile();
    if (n == "icon_plane_bomb") return IconPlaneBomb();
    if (n == "icon_nuke") return IconNuke();
    if (n == "icon_absorb") return IconAbsorb();
    if (n == "icon_laser") return IconLaser();
    if (n == "icon_laser_focus") return IconLaserFocus();
    if (n == "icon_laser_burst") return IconLaserBurst();
    if (n == "icon_ads") return IconAds();
    if (n == "icon_drop") return IconDrop();
    if (n == "icon_house") return IconHouse();
    if (n == "icon_tree") return IconTree();
    if (n == "icon_car") return IconCar();
    if (n == "ui_button") return Button(Hex(0xffb43a), Hex(0xe2701a));
    if (n == "ui_button_green") return Button(Hex(0x7ad84a), Hex(0x2f9a2a));
    if (n == "ui_button_red") return Button(Hex(0xff6a5a), Hex(0xc8261c));
    if (n == "ui_panel") return Panel();
    if (n == "joystick_pad") return JoystickPad();
    if (n == "joystick_knob") return JoystickKnob();
    if (n == "notice_banner") return NoticeBanner(Hex(0xe8402a), Hex(0xa81a10));
    if (n == "notice_banner_info") return NoticeBanner(Hex(0xf0b020), Hex(0xc07010));
    if (n == "slider_track") return SliderTrack();
    if (n == "slider_knob") return SliderKnob();
    if (n == "particle_dot") return ParticleDot();
    if (n == "smoke_puff") return SmokePuff();
    if (n == "spark") return Spark();
    if (n == "flare") return Flare();
    if (n == "flame") return Flame();
    if (n == "laser_beam") return LaserBeam();
    if (n == "laser_noise") return LaserNoise();
    return {};
}

// Keeps the order of the name list and holds the finished images in memory together.
std::vector<GeneratedTexture> TextureGenerator::All() const {
    std::vector<GeneratedTexture> out;
    for (const auto& n : Names()) out.push_back({n, Make(n)});
    return out;
}

}  // namespace ct::content
