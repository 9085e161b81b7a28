/*
 * Turns characters into RGBA pictures and lines of text into positioned glyphs, with fontconfig
 * finding the files, HarfBuzz shaping and FreeType rasterising. A lookup goes from family and
 * weight to a file, from the file to a Face, and from the Face to glyphs cached by index and size,
 * each filled on first use. Get serves one character and Shape splits a line into runs of one
 * font; both end in GlyphAt. A text face has one active size shared by measuring, shaping and
 * rasterising, so each of them sets it before use. Glyph pointers handed out last as long as the
 * library.
 */
#include "FontLibrary.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>

namespace ct::ui {

// One opened font with everything derived from it. FreeType keeps a single active size per face,
// and currentSize records it to save setting it again. It stays -1 for the emoji face, whose size
// is picked once from the font's fixed ones.
struct FontLibrary::Face {
    FT_Face face = nullptr;
    hb_font_t* shaper = nullptr;
    bool emoji = false;
    int currentSize = -1;
    int shaperSize = -1;  // the size the shaper last took from the FreeType face
    std::map<std::pair<unsigned, int>, std::unique_ptr<Glyph>> glyphs;  // by glyph index and size
    std::map<int, FontMetrics> metrics;
};

// byPath owns the faces, while byFamily and emoji hold plain pointers into it, so a face must not
// be erased from byPath while they refer to it. A null in byFamily records a lookup that failed.
struct FontLibrary::Impl {
    FT_Library ft = nullptr;
    std::map<std::string, std::unique_ptr<Face>> byPath;
    std::map<std::pair<std::string, bool>, Face*> byFamily;
    Face* emoji = nullptr;
    bool emojiLooked = false;
};

namespace {

// Returns the file fontconfig finds closest to the request, which can belong to another family
// when the one asked for is not installed. The result is empty without a match, or when color is
// set and the closest match is not a colour font.
std::string FindFontFile(const std::string& family, bool bold, bool color) {
    std::string path;
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    if (bold) FcPatternAddInteger(pat, FC_WEIGHT, FC_WEIGHT_BOLD);
    if (color) FcPatternAddBool(pat, FC_COLOR, FcTrue);
    // FcFontMatch expects both substitutions to have been applied: they bring in the configured
    // aliases and fill in defaults for what the pattern leaves unset.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res;
    FcPattern* match = FcFontMatch(nullptr, pat, &res);
    if (match) {
        FcChar8* file = nullptr;
        // The string belongs to match, so it is copied into path before the pattern is destroyed.
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) path = reinterpret_cast<char*>(file);
        // Colour is a preference in matching, not a filter, so a plain font can still come back
        // and is turned down here.
        if (color) {
            FcBool isColor = FcFalse;
            if (FcPatternGetBool(match, FC_COLOR, 0, &isColor) != FcResultMatch || !isColor) path.clear();
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
    return path;
}

// Averages a premultiplied BGRA picture down (or up) to the size drawn, so emoji stay smooth at
// small sizes without mipmaps.
std::vector<uint8_t> ResampleBgraToRgba(const uint8_t* src, int sw, int sh, int pitch, int dw, int dh) {
    // dw and dh must be at least 1, since both are divided by. The buffer starts zeroed, so a
    // pixel that gathers no weight stays transparent.
    std::vector<uint8_t> out(static_cast<size_t>(dw) * static_cast<size_t>(dh) * 4);
    float sx = static_cast<float>(sw) / static_cast<float>(dw), sy = static_cast<float>(sh) / static_cast<float>(dh);
    for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x) {
            // The source area this output pixel covers. Shrinking 3 pixels to 2 gives sx = 1.5, so
            // x = 1 covers 1.5 to 3: half of source pixel 1 and all of pixel 2, weighted 0.5 and
            // 1.
            float x0 = static_cast<float>(x) * sx, x1 = x0 + sx, y0 = static_cast<float>(y) * sy, y1 = y0 + sy;
            double acc[4] = {0, 0, 0, 0}, wsum = 0;
            for (int yy = static_cast<int>(y0); yy < std::min(sh, static_cast<int>(std::ceil(y1))); ++yy)
                for (int xx = static_cast<int>(x0); xx < std::min(sw, static_cast<int>(std::ceil(x1))); ++xx) {
                    float wx = std::min(x1, static_cast<float>(xx + 1)) - std::max(x0, static_cast<float>(xx));
                    float wy = std::min(y1, static_cast<float>(yy + 1)) - std::max(y0, static_cast<float>(yy));
                    double w = std::max(0.0f, wx) * std::max(0.0f, wy);
                    const uint8_t* p = src + yy * pitch + xx * 4;
                    acc[0] += p[2] * w;  // BGRA premultiplied -> R
                    acc[1] += p[1] * w;
                    acc[2] += p[0] * w;
                    acc[3] += p[3] * w;
                    wsum += w;
                }
            uint8_t* o = &out[(static_cast<size_t>(y) * static_cast<size_t>(dw) + static_cast<size_t>(x)) * 4];
            if (wsum <= 0) continue;
            double a = acc[3] / wsum;
            for (int k = 0; k < 3; ++k) {
                // Averaging is done on premultiplied values so transparent pixels add no colour of
                // their own; dividing by alpha then gives the straight form Glyph holds. A mean of
                // 64 at alpha 128 becomes 127.5, stored as 127.
                double v = a > 0 ? (acc[k] / wsum) * 255.0 / a : 0;
                o[k] = static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
            }
            o[3] = static_cast<uint8_t>(std::clamp(a, 0.0, 255.0));
        }
    return out;
}

}  // namespace

bool PrefersEmojiPresentation(char32_t c) {
    // This range includes the regional indicators, so both letters of a flag prefer the emoji font
    // and can be shaped together in one run.
    if (c >= 0x1F000 && c <= 0x1FAFF) return true;
    // The list is not in numerical order, which the linear search below allows but a binary search
    // would not.
    static const char32_t SINGLES[] = {0x231A, 0x231B, 0x23E9, 0x23EA, 0x23EB, 0x23EC, 0x23F0, 0x23F3, 0x25FD, 0x25FE,
                                       0x2614, 0x2615, 0x267F, 0x2693, 0x26A1, 0x26AA, 0x26AB, 0x26BD, 0x26BE, 0x26C4,
                                       0x26C5, 0x26CE, 0x26D4, 0x26EA, 0x26F2, 0x26F3, 0x26F5, 0x26FA, 0x26FD, 0x2705,
                                       0x270A, 0x270B, 0x2728, 0x274C, 0x274E, 0x2753, 0x2754, 0x2755, 0x2757, 0x2795,
                                       0x2796, 0x2797, 0x27B0, 0x27BF, 0x2B1B, 0x2B1C, 0x2B50, 0x2B55, 0x26A0};
    if (c >= 0x2648 && c <= 0x2653) return true;
    return std::find(std::begin(SINGLES), std::end(SINGLES), c) != std::end(SINGLES);
}

FontLibrary::FontLibrary() : impl_(std::make_unique<Impl>()) {
    // ft stays null if this fails; FaceFor and EmojiFace test it before opening a font.
    FT_Init_FreeType(&impl_->ft);
    // fontconfig keeps its configuration for the whole process; let it go at exit so that leak
    // checkers see only our own memory.
    static const bool finiAtExit [[maybe_unused]] = std::atexit([] { FcFini(); }) == 0;
}

// Walking byPath alone releases each face once, however many families point to it. The shaper
// holds its own reference to the FreeType face and goes first, and the library goes after all its
// faces.
FontLibrary::~FontLibrary() {
    for (auto& [p, f] : impl_->byPath) {
        if (f->shaper) hb_font_destroy(f->shaper);
        if (f->face) FT_Done_Face(f->face);
    }
    if (impl_->ft) FT_Done_FreeType(impl_->ft);
}

// Looks in two caches: first by family and weight, then by file, so that families resolving to the
// same file share one Face and its glyphs. An empty family means DejaVu Sans. Returns null when
// the file cannot be opened.
FontLibrary::Face* FontLibrary::FaceFor(const std::string& family, bool bold) {
    auto key = std::make_pair(family, bold);
    auto it = impl_->byFamily.find(key);
    if (it != impl_->byFamily.end()) return it->second;
    std::string path = FindFontFile(family.empty() ? "DejaVu Sans" : family, bold, false);
    if (path.empty()) path = bold ? "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf" : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    Face* result = nullptr;
    auto pit = impl_->byPath.find(path);
    if (pit != impl_->byPath.end()) {
        result = pit->second.get();
    } else if (impl_->ft) {
        auto f = std::make_unique<Face>();
        if (FT_New_Face(impl_->ft, path.c_str(), 0, &f->face) == 0) {
            result = f.get();
            impl_->byPath[path] = std::move(f);
        }
    }
    // Failures are stored too, so a missing font costs one search and not one per character.
    impl_->byFamily[key] = result;
    return result;
}

FontLibrary::Face* FontLibrary::EmojiFace() {
    if (impl_->emojiLooked) return impl_->emoji;
    // Set before the search, so that an unsuccessful one is not repeated on later calls.
    impl_->emojiLooked = true;
    std::string path = FindFontFile("Noto Color Emoji", false, true);
    if (path.empty() || !impl_->ft) return nullptr;
    auto f = std::make_unique<Face>();
    if (FT_New_Face(impl_->ft, path.c_str(), 0, &f->face) != 0) return nullptr;
    f->emoji = true;
    // A bitmap font has no usable size until one of its fixed sizes is selected. GlyphAt and
    // ShapeRun read y_ppem from this choice to work out their scale.
    if (f->face->num_fixed_sizes > 0) FT_Select_Size(f->face, 0);
    impl_->emoji = f.get();
    // The suffix keeps this Face apart from one FaceFor may open for the same file, which would be
    // resized and treated as text.
    impl_->byPath[path + "#emoji"] = std::move(f);
    return impl_->emoji;
}

// The search is put off until first needed, so even this const query may open the font; hence the
// cast.
bool FontLibrary::hasEmojiFont() const { return const_cast<FontLibrary*>(this)->EmojiFace() != nullptr; }

FontMetrics FontLibrary::Metrics(const std::string& family, bool bold, int pixelSize) {
    Face* f = FaceFor(family, bold);
    // Estimates for when no font could be opened: at 20 pixels, 18.6 above the baseline and 4.8
    // below.
    FontMetrics m{static_cast<float>(pixelSize) * 0.93f, static_cast<float>(pixelSize) * 0.24f};
    if (!f) return m;
    auto it = f->metrics.find(pixelSize);
    if (it != f->metrics.end()) return it->second;
    if (f->currentSize != pixelSize) {
        FT_Set_Pixel_Sizes(f->face, 0, static_cast<FT_UInt>(pixelSize));
        f->currentSize = pixelSize;
    }
    m.ascender = static_cast<float>(f->face->size->metrics.ascender) / 64.0f;
    // FreeType measures in 1/64 pixel with the descender negative below the baseline, so -320
    // becomes 5.
    m.descender = -static_cast<float>(f->face->size->metrics.descender) / 64.0f;
    f->metrics[pixelSize] = m;
    return m;
}

const Glyph* FontLibrary::Get(const std::string& family, bool bold, char32_t c, int pixelSize, bool emojiPresentation) {
    if (c == 0xFE0F || c == 0xFE0E || c == 0x200D || c == 0x200B) return nullptr;
    // Clamped before it becomes part of the cache key, so sizes 600 and 512 share one glyph.
    pixelSize = std::clamp(pixelSize, 1, 512);
    Face* text = FaceFor(family, bold);
    Face* face = text;
    bool wantEmoji = emojiPresentation || PrefersEmojiPresentation(c);
    Face* emoji = nullptr;
    // The emoji font is opened when the character prefers it or the text font lacks it, so plain
    // text need not load it. It replaces the text face just when it has the character; otherwise
    // the text font's glyph or the box is used.
    if (wantEmoji || !text || FT_Get_Char_Index(text->face, c) == 0) {
        emoji = EmojiFace();
        if (emoji && FT_Get_Char_Index(emoji->face, c) != 0) face = emoji;
    }
    if (!face) return nullptr;
    FT_UInt index = FT_Get_Char_Index(face->face, c);
    if (index == 0 && !face->emoji) index = FT_Get_Char_Index(face->face, 0x25A1);  // a box for what no font has
    return GlyphAt(face, index, pixelSize);
}

// Returns the cached glyph or rasterises it now. A glyph that fails to load is cached as well,
// with zero size and advance, so the result is not null and the load is not retried.
const Glyph* FontLibrary::GlyphAt(Face* face, unsigned index, int pixelSize) {
    auto key = std::make_pair(index, pixelSize);
    auto it = face->glyphs.find(key);
    if (it != face->glyphs.end()) return it->second.get();

    auto g = std::make_unique<Glyph>();
    if (face->emoji) {
        // Fixed-size colour bitmaps, scaled to the size drawn.
        if (FT_Load_Glyph(face->face, index, FT_LOAD_COLOR) == 0) {
            FT_GlyphSlot s = face->face->glyph;
            float ppem = static_cast<float>(face->face->size->metrics.y_ppem);
            // With a fixed size of 100 and 25 asked for, scale is 0.25, and a bitmap 136 wide is
            // drawn 34 wide. Advance and offsets take the same factor to stay in proportion.
            float scale = ppem > 0 ? static_cast<float>(pixelSize) / ppem : 1.0f;
            int sw = static_cast<int>(s->bitmap.width), sh = static_cast<int>(s->bitmap.rows);
            g->advance = static_cast<float>(s->advance.x) / 64.0f * scale;
            if (sw > 0 && sh > 0 && s->bitmap.pixel_mode == FT_PIXEL_MODE_BGRA) {
                int dw = std::max(1, static_cast<int>(std::lround(static_cast<float>(sw) * scale)));
                int dh = std::max(1, static_cast<int>(std::lround(static_cast<float>(sh) * scale)));
                g->rgba = ResampleBgraToRgba(s->bitmap.buffer, sw, sh, s->bitmap.pitch, dw, dh);
                g->width = dw;
                g->height = dh;
                g->left = static_cast<int>(std::lround(static_cast<float>(s->bitmap_left) * scale));
                g->top = static_cast<int>(std::lround(static_cast<float>(s->bitmap_top) * scale));
                g->color = true;
            }
        }
    } else {
        if (face->currentSize != pixelSize) {
            FT_Set_Pixel_Sizes(face->face, 0, static_cast<FT_UInt>(pixelSize));
            face->currentSize = pixelSize;
        }
        if (FT_Load_Glyph(face->face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) == 0) {
            FT_GlyphSlot s = face->face->glyph;
            g->advance = static_cast<float>(s->advance.x) / 64.0f;
            g->width = static_cast<int>(s->bitmap.width);
            g->height = static_cast<int>(s->bitmap.rows);
            g->left = s->bitmap_left;
            g->top = s->bitmap_top;
            // Every pixel starts as opaque white, and the loop replaces just the alpha with the
            // coverage, so the drawer can tint the glyph.
            g->rgba.assign(static_cast<size_t>(g->width) * static_cast<size_t>(g->height) * 4, 255);
            for (int y = 0; y < g->height; ++y)
                for (int x = 0; x < g->width; ++x) {
                    // Grey bitmaps hold one byte of coverage per pixel. Otherwise eight pixels
                    // share a byte, leftmost in the highest bit: x = 10 is byte 1 shifted right by
                    // 5, giving 0 or 255.
                    uint8_t a = s->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY ? s->bitmap.buffer[y * s->bitmap.pitch + x]
                                                                           : ((s->bitmap.buffer[y * s->bitmap.pitch + x / 8] >> (7 - x % 8)) & 1) * 255;
                    g->rgba[(static_cast<size_t>(y) * static_cast<size_t>(g->width) + static_cast<size_t>(x)) * 4 + 3] = a;
                }
        }
    }
    ++version_;
    Glyph* raw = g.get();
    face->glyphs[key] = std::move(g);
    return raw;
}

namespace {

bool IsJoiner(char32_t c) { return c == 0x200D; }
// Characters that belong to the emoji before them: presentation selectors, the keycap, skin
// tones and the tags of subdivision flags.
bool ExtendsEmoji(char32_t c) {
    return c == 0xFE0F || c == 0x20E3 || (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0020 && c <= 0xE007F) || IsJoiner(c);
}

}  // namespace

// Works in two passes: the first assigns a font to each character, the second hands each stretch
// of one font to ShapeRun, which appends to out in text order. With no text font, characters the
// emoji font lacks are left out.
std::vector<ShapedGlyph> FontLibrary::Shape(const std::string& family, bool bold, const std::u32string& text, int pixelSize) {
    std::vector<ShapedGlyph> out;
    pixelSize = std::clamp(pixelSize, 1, 512);
    Face* textFace = FaceFor(family, bold);
    // Which font each character goes to; a run is a stretch of one font.
    std::vector<Face*> faceOf(text.size(), textFace);
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // What extends an emoji, or follows a joiner, stays in the font of the character before
        // it. Splitting there would put the parts in separate runs, and HarfBuzz could not combine
        // them into one glyph.
        bool afterEmoji = i > 0 && faceOf[i - 1] && faceOf[i - 1]->emoji;
        if (afterEmoji && (ExtendsEmoji(c) || IsJoiner(text[i - 1]))) {
            faceOf[i] = faceOf[i - 1];
            continue;
        }
        if (c == 0xFE0E) continue;  // the text form asked for
        // Looks one character ahead, so the digit of a keycap goes to the emoji font although
        // digits alone do not prefer it.
        bool colourForm = i + 1 < text.size() && (text[i + 1] == 0xFE0F || text[i + 1] == 0x20E3);
        bool wantEmoji = colourForm || PrefersEmojiPresentation(c);
        bool textHas = textFace && FT_Get_Char_Index(textFace->face, c) != 0;
        if (wantEmoji || !textHas) {
            Face* emoji = EmojiFace();
            if (emoji && FT_Get_Char_Index(emoji->face, c) != 0) faceOf[i] = emoji;
        }
    }
    for (size_t start = 0; start < text.size();) {
        size_t end = start + 1;
        while (end < text.size() && faceOf[end] == faceOf[start]) ++end;
        if (faceOf[start]) ShapeRun(faceOf[start], text, start, end - start, pixelSize, out);
        start = end;
    }
    return out;
}

// Shapes length characters from start, all assigned to face, and appends the glyphs with positions
// scaled to pixelSize.
void FontLibrary::ShapeRun(Face* face, const std::u32string& text, size_t start, size_t length, int pixelSize,
                           std::vector<ShapedGlyph>& out) {
    float scale = 1;
    if (face->emoji) {
        // The colour font has fixed sizes: shape at its size, scale to the one drawn.
        float ppem = static_cast<float>(face->face->size->metrics.y_ppem);
        scale = ppem > 0 ? static_cast<float>(pixelSize) / ppem : 1.0f;
    } else if (face->currentSize != pixelSize) {
        FT_Set_Pixel_Sizes(face->face, 0, static_cast<FT_UInt>(pixelSize));
        face->currentSize = pixelSize;
    }
    // The shaper takes its scale from the FreeType face and has to be told when that size changes.
    // shaperSize is kept apart from currentSize because Metrics and GlyphAt can resize the face
    // without the shaper knowing.
    if (!face->shaper) {
        face->shaper = hb_ft_font_create_referenced(face->face);
        face->shaperSize = face->currentSize;
    } else if (!face->emoji && face->shaperSize != pixelSize) {
        hb_ft_font_changed(face->shaper);
        face->shaperSize = pixelSize;
    }
    hb_buffer_t* buf = hb_buffer_create();
    // The whole text is passed with the run's offset, so HarfBuzz sees the neighbouring characters
    // as context and clusters count from the start of the text, not of the run.
    hb_buffer_add_utf32(buf, reinterpret_cast<const uint32_t*>(text.data()), static_cast<int>(text.size()),
                        static_cast<unsigned>(start), static_cast<int>(length));
    hb_buffer_guess_segment_properties(buf);
    hb_shape(face->shaper, buf, nullptr, 0);
    unsigned count = 0;
    hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &count);
    hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &count);
    for (unsigned i = 0; i < count; ++i) {
        ShapedGlyph g;
        // After shaping, codepoint holds a glyph index of this font and no longer a character.
        unsigned index = info[i].codepoint;
        if (index == 0 && !face->emoji) index = FT_Get_Char_Index(face->face, 0x25A1);  // a box for what no font has
        g.glyph = GlyphAt(face, index, pixelSize);
        // Spaces and other empty glyphs lose their picture but keep their advance, so the pen
        // still moves.
        if (g.glyph && (g.glyph->width == 0 || g.glyph->height == 0)) g.glyph = nullptr;
        // Positions come in 1/64 pixel at the shaper's size: 640 is 10 pixels, or 2.5 at a scale
        // of 0.25.
        g.advance = static_cast<float>(pos[i].x_advance) / 64.0f * scale;
        g.xOffset = static_cast<float>(pos[i].x_offset) / 64.0f * scale;
        g.yOffset = static_cast<float>(pos[i].y_offset) / 64.0f * scale;
        g.cluster = info[i].cluster;
        out.push_back(g);
    }
    hb_buffer_destroy(buf);
}

// Hands out glyphs as modifiable, so a drawer can record their atlas places in them; user is
// passed through untouched.
void FontLibrary::ForEachGlyph(void (*fn)(Glyph&, void*), void* user) {
    for (auto& [p, f] : impl_->byPath)
        for (auto& [k, g] : f->glyphs) fn(*g, user);
}

}  // namespace ct::ui
