// Glyphs for the interface's labels: a text font found through fontconfig (regular and bold) and
// the system's colour emoji font as fallback, shaped by HarfBuzz (kerning, ligatures, combining
// marks, emoji sequences) and rasterised by FreeType at the sizes drawn.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace ct::ui {

struct Glyph {
    float advance = 0;     // pixels
    int left = 0, top = 0; // bitmap offset from the pen position: right, and up from the baseline
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // straight alpha; white with coverage for text, the picture for emoji
    bool color = false;
    // Where the drawer put it in its atlas (-1: not yet).
    int atlasX = -1, atlasY = -1;
};

// One glyph of shaped text, in pixels. Its pen advances by `advance`; the glyph itself sits
// `xOffset` right of and `yOffset` above the pen.
struct ShapedGlyph {
    const Glyph* glyph = nullptr;  // null for a glyph that draws nothing
    float advance = 0;
    float xOffset = 0, yOffset = 0;
    size_t cluster = 0;  // index in the shaped text of the first character this glyph stands for
};

struct FontMetrics {
    float ascender = 0, descender = 0;  // pixels, descender positive downwards
};

class FontLibrary {
public:
    FontLibrary();
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    // The glyph of `c` at `pixelSize`, from the family (bold or not) or the emoji font; a box when
    // neither has it. Null for characters that draw nothing (variation selectors, joiners).
    // `emojiPresentation`: the text asked for the colour form (the character is followed by U+FE0F).
    const Glyph* Get(const std::string& family, bool bold, char32_t c, int pixelSize, bool emojiPresentation = false);
    FontMetrics Metrics(const std::string& family, bool bold, int pixelSize);
    // Shapes one line of one style: the text font where it has the characters, the emoji font for
    // emoji and for what the text font lacks. An emoji sequence (joined by U+200D, with skin tones,
    // keycaps or flags) comes out as the emoji font composes it, one glyph where it has one.
    std::vector<ShapedGlyph> Shape(const std::string& family, bool bold, const std::u32string& text, int pixelSize);
    bool hasEmojiFont() const;
    // Bumped whenever glyphs are added, so a drawer knows to upload.
    uint64_t version() const { return version_; }
    void ForEachGlyph(void (*fn)(Glyph&, void*), void* user);

    struct Face;

private:
    Face* FaceFor(const std::string& family, bool bold);
    Face* EmojiFace();
    const Glyph* GlyphAt(Face* face, unsigned index, int pixelSize);
    void ShapeRun(Face* face, const std::u32string& text, size_t start, size_t length, int pixelSize,
                  std::vector<ShapedGlyph>& out);
    struct Impl;
    std::unique_ptr<Impl> impl_;
    uint64_t version_ = 0;
};

// Emoji are drawn from the emoji font even when the text font has a plain glyph for them.
bool PrefersEmojiPresentation(char32_t c);

}  // namespace ct::ui
