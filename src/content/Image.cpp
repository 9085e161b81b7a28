/*
 * A canvas of float colours with straight (not premultiplied) alpha. Most shapes take one path: a
 * signed distance is computed at each pixel centre within a clipped bounding box, Coverage turns
 * it into an opacity, and Blend lays the colour over what is there. Polygons count subsamples
 * instead of measuring distance. Shade replaces pixels through a callback, Blur and DropShadow
 * build new pixel arrays and move them in, and ToRgba8 converts the result to bytes.
 */
#include "Image.h"

#include <algorithm>
#include <cmath>

#include "Noise.h"

namespace ct::content {

Image::Image(int width, int height, Color fill)
    : width_(width), height_(height), px_(static_cast<size_t>(width * height), fill) {}

// Coordinates outside read the nearest edge pixel, so filters can run past the border without a
// test of their own.
Color Image::Get(int x, int y) const {
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    return px_[static_cast<size_t>(y * width_ + x)];
}

Color Image::GetWrapped(int x, int y) const {
    // The remainder of a negative number is negative in C++, hence the added width: at width 8, x
    // = -1 gives -1, then 7.
    x = ((x % width_) + width_) % width_;
    y = ((y % height_) + height_) % height_;
    return px_[static_cast<size_t>(y * width_ + x)];
}

void Image::Set(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    px_[static_cast<size_t>(y * width_ + x)] = c;
}

void Image::Blend(int x, int y, Color c, float a) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    a = std::clamp(a * c.a, 0.0f, 1.0f);
    if (a <= 0) return;
    Color& d = px_[static_cast<size_t>(y * width_ + x)];
    // Source-over for straight alpha. Half-opaque paint on a half-opaque pixel gives 0.5 + 0.5 *
    // 0.5 = 0.75; the new colour then weighs 0.5 / 0.75, two thirds, and the old one a third.
    float outA = a + d.a * (1 - a);
    // Keeps the divisions below away from zero.
    if (outA <= 1e-6f) {
        d = Color::Clear();
        return;
    }
    d.r = (c.r * a + d.r * d.a * (1 - a)) / outA;
    d.g = (c.g * a + d.g * d.a * (1 - a)) / outA;
    d.b = (c.b * a + d.b * d.a * (1 - a)) / outA;
    d.a = outA;
}

void Image::Shade(const std::function<Color(float, float, Color)>& fn) {
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            // Samples pixel centres: at width 4, u runs from 0.125 to 0.875 and never touches 0 or
            // 1.
            float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(width_);
            float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(height_);
            Color& p = px_[static_cast<size_t>(y * width_ + x)];
            p = fn(u, v, p);
        }
}

float Image::Coverage(float d, float soft) const {
    // d: signed distance to the edge, negative inside.
    soft = std::max(soft, 0.5f);
    // A linear ramp `soft` pixels wide, centred on the edge: with soft 1, distances -0.5, 0 and
    // 0.5 give 1, 0.5 and 0. The minimum of 0.5 above prevents a division by zero.
    return std::clamp(0.5f - d / soft, 0.0f, 1.0f);
}

void Image::FillRect(float x0, float y0, float x1, float y1, Color c, float soft) {
    FillRoundRect(x0, y0, x1, y1, 0, c, soft);
}

namespace {
// Signed distance to a rounded rectangle: measured to an inner box shrunk by r, then moved out
// again by r. For a box from 0 to 10 with r = 2, the centre gives -3 - 2 = -5, and the corner (10,
// 10) gives hypot(2, 2) - 2, about 0.83, so it lies outside. The radius should not exceed half the
// shorter side, or the shape no longer reaches its sides.
float RoundRectDistance(float px, float py, float x0, float y0, float x1, float y1, float r) {
    float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
    float hx = (x1 - x0) * 0.5f - r, hy = (y1 - y0) * 0.5f - r;
    float qx = std::fabs(px - cx) - hx, qy = std::fabs(py - cy) - hy;
    float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::hypot(ox, oy) + std::min(std::max(qx, qy), 0.0f) - r;
}
}  // namespace

void Image::FillRoundRect(float x0, float y0, float x1, float y1, float radius, Color c, float soft) {
    // Coverage is zero from half of `soft` beyond the edge, so this margin loses nothing; the
    // clipping to the image makes a shape wholly outside an empty loop.
    int ix0 = std::max(0, static_cast<int>(std::floor(x0 - soft))), ix1 = std::min(width_ - 1, static_cast<int>(std::ceil(x1 + soft)));
    int iy0 = std::max(0, static_cast<int>(std::floor(y0 - soft))), iy1 = std::min(height_ - 1, static_cast<int>(std::ceil(y1 + soft)));
    for (int y = iy0; y <= iy1; ++y)
        for (int x = ix0; x <= ix1; ++x) {
            float d = RoundRectDistance(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, x0, y0, x1, y1, radius);
            Blend(x, y, c, Coverage(d, soft));
        }
}

void Image::StrokeRoundRect(float x0, float y0, float x1, float y1, float radius, float width, Color c) {
    int ix0 = std::max(0, static_cast<int>(std::floor(x0 - width))), ix1 = std::min(width_ - 1, static_cast<int>(std::ceil(x1 + width)));
    int iy0 = std::max(0, static_cast<int>(std::floor(y0 - width))), iy1 = std::min(height_ - 1, static_cast<int>(std::ceil(y1 + width)));
    for (int y = iy0; y <= iy1; ++y)
        for (int x = ix0; x <= ix1; ++x) {
            float d = RoundRectDistance(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, x0, y0, x1, y1, radius);
            // The absolute distance turns the filled shape into a band centred on the outline,
            // half the width to each side.
            Blend(x, y, c, Coverage(std::fabs(d) - width * 0.5f, 1));
        }
}

void Image::FillCircle(float cx, float cy, float r, Color c, float soft) {
    // The extra pixel makes up for the cast, which drops the fraction instead of rounding
    // outwards.
    int ix0 = std::max(0, static_cast<int>(cx - r - soft - 1)), ix1 = std::min(width_ - 1, static_cast<int>(cx + r + soft + 1));
    int iy0 = std::max(0, static_cast<int>(cy - r - soft - 1)), iy1 = std::min(height_ - 1, static_cast<int>(cy + r + soft + 1));
    for (int y = iy0; y <= iy1; ++y)
        for (int x = ix0; x <= ix1; ++x) {
            float d = std::hypot(static_cast<float>(x) + 0.5f - cx, static_cast<float>(y) + 0.5f - cy) - r;
            Blend(x, y, c, Coverage(d, soft));
        }
}

void Image::StrokeCircle(float cx, float cy, float r, float width, Color c, float soft) {
    int ix0 = std::max(0, static_cast<int>(cx - r - width - soft - 1)), ix1 = std::min(width_ - 1, static_cast<int>(cx + r + width + soft + 1));
    int iy0 = std::max(0, static_cast<int>(cy - r - width - soft - 1)), iy1 = std::min(height_ - 1, static_cast<int>(cy + r + width + soft + 1));
    for (int y = iy0; y <= iy1; ++y)
        for (int x = ix0; x <= ix1; ++x) {
            // Two absolute steps: first the distance to the circle line, then half the width off
            // it, so the ring straddles r.
            float d = std::fabs(std::hypot(static_cast<float>(x) + 0.5f - cx, static_cast<float>(y) + 0.5f - cy) - r) - width * 0.5f;
            Blend(x, y, c, Coverage(d, soft));
        }
}

void Image::FillPolygon(const std::vector<Vec2>& pts, Color c) {
    if (pts.size() < 3) return;
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
    for (auto p : pts) {
        minX = std::min(minX, p.x); maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y); maxY = std::max(maxY, p.y);
    }
    // 4×4 supersampling of the even-odd rule.
    for (int y = std::max(0, static_cast<int>(minY)); y <= std::min(height_ - 1, static_cast<int>(maxY) + 1); ++y)
        for (int x = std::max(0, static_cast<int>(minX)); x <= std::min(width_ - 1, static_cast<int>(maxX) + 1); ++x) {
            int inside = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    float px = static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / 4;
                    float py = static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / 4;
                    bool in = false;
                    // `j` trails `i` and starts at the last point, which closes the outline
                    // without repeating the first point.
                    for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
                        // An edge counts only if exactly one end lies above the sample. That skips
                        // horizontal edges, so the division is never by zero, and counts a vertex
                        // shared by two edges consistently.
                        if ((pts[i].y > py) != (pts[j].y > py) &&
                            px < (pts[j].x - pts[i].x) * (py - pts[i].y) / (pts[j].y - pts[i].y) + pts[i].x)
                            in = !in;
                    }
                    inside += in ? 1 : 0;
                }
            // Four of the sixteen samples inside give an opacity of 0.25.
            if (inside) Blend(x, y, c, static_cast<float>(inside) / 16.0f);
        }
}

void Image::Line(float x0, float y0, float x1, float y1, float width, Color c, float soft) {
    float pad = width + soft + 1;
    int ix0 = std::max(0, static_cast<int>(std::min(x0, x1) - pad)), ix1 = std::min(width_ - 1, static_cast<int>(std::max(x0, x1) + pad));
    int iy0 = std::max(0, static_cast<int>(std::min(y0, y1) - pad)), iy1 = std::min(height_ - 1, static_cast<int>(std::max(y0, y1) + pad));
    // The floor on the squared length lets a line of zero length come out as a round dot.
    float dx = x1 - x0, dy = y1 - y0, len2 = std::max(dx * dx + dy * dy, 1e-6f);
    for (int y = iy0; y <= iy1; ++y)
        for (int x = ix0; x <= ix1; ++x) {
            float px = static_cast<float>(x) + 0.5f - x0, py = static_cast<float>(y) + 0.5f - y0;
            // Projects the pixel on the segment. The clamp holds it to the ends, which gives round
            // caps: on a line from (0, 0) to (10, 0), the point (12, 0) has t = 1 and distance 2.
            float t = std::clamp((px * dx + py * dy) / len2, 0.0f, 1.0f);
            float d = std::hypot(px - dx * t, py - dy * t) - width * 0.5f;
            Blend(x, y, c, Coverage(d, soft));
        }
}

void Image::GradientRoundRect(float x0, float y0, float x1, float y1, float radius, Color top, Color bottom) {
    for (int y = std::max(0, static_cast<int>(y0) - 1); y <= std::min(height_ - 1, static_cast<int>(y1) + 1); ++y) {
        // The colour depends on the row alone, so it is computed once per row. The minimum height
        // of 1 protects flat shapes from a division by zero.
        float t = std::clamp((static_cast<float>(y) + 0.5f - y0) / std::max(1.0f, y1 - y0), 0.0f, 1.0f);
        Color c = Color::Lerp(top, bottom, t);
        for (int x = std::max(0, static_cast<int>(x0) - 1); x <= std::min(width_ - 1, static_cast<int>(x1) + 1); ++x) {
            float d = RoundRectDistance(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, x0, y0, x1, y1, radius);
            Blend(x, y, c, Coverage(d, 1));
        }
    }
}

void Image::Grain(uint64_t seed, float amount, int period) {
    Noise n(seed, period);
    Shade([&](float u, float v, Color c) {
        // One factor scales all three channels and alpha stays as it was. At amount 0.1, noise of
        // 0.5 changes nothing and noise of 1 gives 1.1.
        float k = 1 + (n.Fbm(u, v, 3) - 0.5f) * 2 * amount;
        return Color{std::clamp(c.r * k, 0.0f, 1.0f), std::clamp(c.g * k, 0.0f, 1.0f), std::clamp(c.b * k, 0.0f, 1.0f), c.a};
    });
}

// Composes in a second image because the offset reads need the original pixels until the end.
void Image::DropShadow(float dx, float dy, float blur, float strength) {
    Image shadow(width_, height_);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            // Reading at the position minus the offset moves the shadow by plus the offset.
            Color s = Get(static_cast<int>(static_cast<float>(x) - dx), static_cast<int>(static_cast<float>(y) - dy));
            shadow.Set(x, y, Color{0, 0, 0, s.a * strength});
        }
    shadow.Blur(std::max(1, static_cast<int>(blur)), false);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            Color top = Get(x, y);
            Color base = shadow.Get(x, y);
            shadow.Set(x, y, base);
            // Full opacity here still respects the picture's own alpha, which Blend multiplies in.
            shadow.Blend(x, y, top, 1);
        }
    px_ = std::move(shadow.px_);
}

// A square box blur split into a horizontal and a vertical pass: radius 3 reads 7 + 7 pixels
// instead of 49. With `wrap` the opposite edges feed each other, so a tiling texture stays
// seamless.
void Image::Blur(int radius, bool wrap) {
    if (radius <= 0) return;
    auto pass = [&](bool horizontal) {
        std::vector<Color> out(px_.size());
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                Color sum{0, 0, 0, 0};
                for (int k = -radius; k <= radius; ++k) {
                    int sx = horizontal ? x + k : x, sy = horizontal ? y : y + k;
                    Color c = wrap ? GetWrapped(sx, sy) : Get(sx, sy);
                    // Premultiplied, so transparent pixels do not darken the edges.
                    sum = sum + Color{c.r * c.a, c.g * c.a, c.b * c.a, c.a};
                }
                float n = static_cast<float>(2 * radius + 1);
                Color avg = sum * (1.0f / n);
                // Back to straight alpha; almost transparent averages skip the division.
                if (avg.a > 1e-5f) avg = Color{avg.r / avg.a, avg.g / avg.a, avg.b / avg.a, avg.a};
                out[static_cast<size_t>(y * width_ + x)] = avg;
            }
        // Swapped in only after the whole pass, since neighbours still need the unblurred values.
        px_ = std::move(out);
    };
    pass(true);
    pass(false);
}

std::vector<uint8_t> Image::ToRgba8() const {
    std::vector<uint8_t> out(px_.size() * 4);
    // Clamps before scaling, so a channel above 1 becomes 255 instead of wrapping around; 0.5
    // rounds to 128.
    auto q = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    for (size_t i = 0; i < px_.size(); ++i) {
        out[i * 4 + 0] = q(px_[i].r);
        out[i * 4 + 1] = q(px_[i].g);
        out[i * 4 + 2] = q(px_[i].b);
        out[i * 4 + 3] = q(px_[i].a);
    }
    return out;
}

}  // namespace ct::content
