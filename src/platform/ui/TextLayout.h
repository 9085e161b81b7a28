// Lays a label's rich text out in its rectangle: lines, wrapping, alignment, best fit.
#pragma once

#include <vector>

#include "FontLibrary.h"
#include "platform/ui.h"

namespace ct::ui {

struct PlacedGlyph {
    const Glyph* glyph = nullptr;
    float x = 0, y = 0;  // bottom-left of the bitmap, pixels from the rectangle's bottom-left
    float w = 0, h = 0;
    Color color{};
};

struct TextLayoutResult {
    std::vector<PlacedGlyph> glyphs;
    float width = 0, height = 0;  // of the text block, pixels
    int fontSize = 0;             // the size used (best fit may shrink it), in label units
};

// `pixelsPerUnit` converts the label's units to pixels (the canvas scale); `rectSize` is the
// rectangle in pixels. With `wrap` false lines never break except at "\n".
TextLayoutResult LayoutText(FontLibrary& fonts, const Text& label, float pixelsPerUnit, Vec2 rectSize, bool wrap);

}  // namespace ct::ui
