/*
 * Turns a label into glyphs positioned in pixels from the lower left of its rectangle. LayoutText
 * parses the markup once and calls LayoutAt, once for a fixed size or repeatedly while searching
 * for the best fit. LayoutAt shapes each span, distributes the glyphs over lines, and only then
 * places them, because alignment needs the finished widths and total height.
 */
#include "TextLayout.h"

#include <cmath>

#include "RichText.h"

namespace ct::ui {

namespace {

// One shaped glyph; `c` is the first character it stands for (a space is where lines break).
struct Item {
    char32_t c;
    // Null for a newline item, which only starts a new line and is never stored in one.
    const Glyph* glyph;
    Color color;
    int px;
    bool bold;
    float advance;
    float xOffset, yOffset;
};

struct Line {
    std::vector<Item> items;
    float width = 0;
    // Both are distances from the baseline, so their sum is the line's height; the tallest glyph
    // style on the line decides.
    float ascender = 0, descender = 0;
};

TextLayoutResult LayoutAt(FontLibrary& fonts, const Text& label, const std::vector<TextSpan>& spans, int baseSize,
                          float ppu, Vec2 rectSize, bool wrap) {
    TextLayoutResult r;
    r.fontSize = baseSize;
    Color base = label.color;
    bool baseBold = label.fontStyle == FontStyle::Bold || label.fontStyle == FontStyle::BoldAndItalic;
    std::vector<Line> lines(1);
    auto metricsFor = [&](Line& l, int px, bool bold) {
        FontMetrics m = fonts.Metrics(label.font, bold, px);
        l.ascender = std::max(l.ascender, m.ascender);
        l.descender = std::max(l.descender, m.descender);
    };
    int basePx = std::max(1, static_cast<int>(std::lround(static_cast<float>(baseSize) * ppu)));
    // Gives the first line a height even when there are no spans, so an empty label still measures
    // one line.
    metricsFor(lines[0], basePx, baseBold);

    for (const TextSpan& s : spans) {
        int size = s.size > 0 ? s.size : baseSize;
        // With a fontSize of 40 and a trial size of 20, a marked size of 30 becomes 30 * 20 / 40 =
        // 15.
        if (s.size > 0 && baseSize != label.fontSize && label.fontSize > 0)
            size = std::max(1, s.size * baseSize / label.fontSize);  // best fit shrinks marked sizes too
        int px = std::max(1, static_cast<int>(std::lround(static_cast<float>(size) * ppu)));
        bool bold = baseBold || s.bold;
        // A marked colour replaces the label's, but its alpha is multiplied by the label's so that
        // fading the label fades it too.
        Color col = s.hasColor ? Color(s.color.r, s.color.g, s.color.b, s.color.a * base.a) : base;
        // Each line of the span is shaped as a whole, so kerning, ligatures, marks and emoji
        // sequences come out as the fonts define them.
        std::vector<Item> items;
        std::u32string piece;
        auto shapePiece = [&] {
            // cluster indexes into piece, so the piece must not be cleared until its glyphs are
            // recorded.
            for (const ShapedGlyph& g : fonts.Shape(label.font, bold, piece, px))
                items.push_back({piece[g.cluster], g.glyph, col, px, bold, g.advance, g.xOffset, g.yOffset});
            piece.clear();
        };
        for (char32_t c : s.text) {
            if (c == U'\r') continue;
            if (c == U'\n') {
                shapePiece();
                items.push_back({U'\n', nullptr, col, px, bold, 0, 0, 0});
                continue;
            }
            piece.push_back(c == U'\t' ? U' ' : c);
        }
        shapePiece();
        for (const Item& it : items) {
            char32_t c = it.c;
            if (c == U'\n') {
                lines.emplace_back();
                metricsFor(lines.back(), px, bold);
                continue;
            }
            Line* line = &lines.back();
            // At 10 pixels a glyph in a 100 wide rectangle, the "d" of "hello world" would reach
            // 110. The cut falls after the space, "worl" moves down, and the first line becomes
            // "hello", 50 wide. Spaces never trigger a break, and an empty line accepts any glyph,
            // so each line makes progress.
            if (wrap && line->width + it.advance > rectSize.x && !line->items.empty() && c != U' ') {
                // Break at the last space of the line; a word longer than the line breaks anywhere.
                size_t cut = line->items.size();
                while (cut > 0 && line->items[cut - 1].c != U' ') --cut;
                Line next;
                metricsFor(next, px, bold);
                if (cut > 0) {
                    next.items.assign(line->items.begin() + static_cast<long>(cut), line->items.end());
                    line->items.resize(cut);
                    while (!line->items.empty() && line->items.back().c == U' ') line->items.pop_back();
                }
                // Widths are summed anew, since glyphs have moved and trailing spaces were
                // dropped.
                line->width = 0;
                for (auto& i : line->items) line->width += i.advance;
                for (auto& i : next.items) {
                    next.width += i.advance;
                    metricsFor(next, i.px, i.bold);
                }
                lines.push_back(std::move(next));
                line = &lines.back();
            }
            if (wrap && c == U' ' && line->items.empty() && lines.size() > 1) continue;  // no leading space after a wrap
            metricsFor(*line, px, bold);
            line->items.push_back(it);
            line->width += it.advance;
        }
    }

    float spacing = label.lineSpacing > 0 ? label.lineSpacing : 1;
    float total = 0;
    for (size_t i = 0; i < lines.size(); ++i)
        total += (lines[i].ascender + lines[i].descender) * (i + 1 < lines.size() ? spacing : 1.0f);
    float maxW = 0;
    for (auto& l : lines) maxW = std::max(maxW, l.width);
    r.width = maxW;
    r.height = total;

    int a = static_cast<int>(label.alignment);
    int col = a % 3, row = a / 3;  // 0 upper/left, 1 middle/centre, 2 lower/right
    // y grows upward, so this is the top edge of the block: 40 of text centred in 100 starts at 70
    // and ends at 30.
    float top = row == 0 ? rectSize.y : row == 1 ? (rectSize.y + total) * 0.5f : total;
    float y = top;
    for (size_t li = 0; li < lines.size(); ++li) {
        Line& l = lines[li];
        float baseline = y - l.ascender;
        float x = col == 0 ? 0 : col == 1 ? (rectSize.x - l.width) * 0.5f : rectSize.x - l.width;
        // Whole pixels for the line's start and baseline keep the glyph bitmaps sharp.
        x = std::round(x);
        baseline = std::round(baseline);
        for (const Item& it : l.items) {
            // Spaces and other glyphs without a bitmap are not emitted but still advance x.
            if (it.glyph && it.glyph->width > 0 && it.glyph->height > 0) {
                PlacedGlyph pg;
                pg.glyph = it.glyph;
                pg.x = x + it.xOffset + static_cast<float>(it.glyph->left);
                pg.y = baseline + it.yOffset + static_cast<float>(it.glyph->top) - static_cast<float>(it.glyph->height);
                pg.w = static_cast<float>(it.glyph->width);
                pg.h = static_cast<float>(it.glyph->height);
                // Coloured glyphs such as emoji keep their own colours and take just the alpha.
                pg.color = it.glyph->color ? Color(1, 1, 1, it.color.a) : it.color;
                r.glyphs.push_back(pg);
            }
            x += it.advance;
        }
        y -= (l.ascender + l.descender) * spacing;
    }
    return r;
}

}  // namespace

TextLayoutResult LayoutText(FontLibrary& fonts, const Text& label, float ppu, Vec2 rectSize, bool wrap) {
    std::vector<TextSpan> spans = ParseRichText(label.text, label.richText);
    if (!label.resizeTextForBestFit) return LayoutAt(fonts, label, spans, label.fontSize, ppu, rectSize, wrap);
    int lo = std::max(1, label.resizeTextMinSize), hi = std::max(lo, label.resizeTextMaxSize);
    // The smallest size is the starting answer and is returned even if it does not fit.
    TextLayoutResult best = LayoutAt(fonts, label, spans, lo, ppu, rectSize, wrap);
    while (lo < hi) {
        // Rounding up guarantees progress: with lo 11 and hi 12 it tries 12, where rounding down
        // would retry 11 forever.
        int mid = (lo + hi + 1) / 2;
        TextLayoutResult t = LayoutAt(fonts, label, spans, mid, ppu, rectSize, wrap);
        // Half a pixel of slack absorbs rounding. Width is not tested when wrapping, since the
        // lines are broken to fit it.
        bool fits = t.height <= rectSize.y + 0.5f && (wrap || t.width <= rectSize.x + 0.5f);
        if (fits) {
            lo = mid;
            best = std::move(t);
        } else {
            hi = mid - 1;
        }
    }
    return best;
}

}  // namespace ct::ui
