// A picture being painted: RGBA in floats, row 0 at the top (as PNG files store it). The drawing
// operations are anti-aliased and blend "over" what is there, so shapes can be layered like a
// painter's.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/math.h"

namespace ct::content {

class Image {
public:
    Image() = default;
    Image(int width, int height, Color fill = Color::Clear());

    int width() const { return width_; }
    int height() const { return height_; }
    Color Get(int x, int y) const;
    // Wrapping read, for seamless filters.
    Color GetWrapped(int x, int y) const;
    void Set(int x, int y, Color c);
    // Paints `c` over the pixel with coverage `a` (0..1).
    void Blend(int x, int y, Color c, float a = 1);

    // Per pixel: u, v in 0..1 across the picture (v = 0 at the top row), the colour there now.
    void Shade(const std::function<Color(float u, float v, Color current)>& fn);

    // Shapes in pixel coordinates; `soft` widens the anti-aliased edge (pixels).
    void FillRect(float x0, float y0, float x1, float y1, Color c, float soft = 1);
    void FillRoundRect(float x0, float y0, float x1, float y1, float radius, Color c, float soft = 1);
    void StrokeRoundRect(float x0, float y0, float x1, float y1, float radius, float width, Color c);
    void FillCircle(float cx, float cy, float r, Color c, float soft = 1);
    void StrokeCircle(float cx, float cy, float r, float width, Color c, float soft = 1);
    void FillPolygon(const std::vector<Vec2>& points, Color c);
    void Line(float x0, float y0, float x1, float y1, float width, Color c, float soft = 1);
    // A vertical gradient inside a rounded rectangle (buttons, panels).
    void GradientRoundRect(float x0, float y0, float x1, float y1, float radius, Color top, Color bottom);

    // Shifts brightness by a tiling noise; `amount` of 0.1 is a subtle grain.
    void Grain(uint64_t seed, float amount, int period = 64);
    // A soft drop shadow under everything painted so far (alpha only), offset by (dx, dy).
    void DropShadow(float dx, float dy, float blur, float strength);
    // Box blur of the colour and alpha, `radius` pixels, wrapping or clamped at the edges.
    void Blur(int radius, bool wrap);

    // 8-bit RGBA, row 0 at the top.
    std::vector<uint8_t> ToRgba8() const;

private:
    float Coverage(float d, float soft) const;
    int width_ = 0, height_ = 0;
    std::vector<Color> px_;
};

}  // namespace ct::content
