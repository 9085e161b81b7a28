// Labels are shaped, not placed character by character: kerning, composed marks and emoji joined
// into one picture.
#include <gtest/gtest.h>

#include "platform/core.h"
#include "platform/ui.h"
#include "platform/ui/FontLibrary.h"
#include "platform/ui/TextLayout.h"

using namespace ct;
using namespace ct::ui;

namespace {

const std::u32string FAMILY = U"\U0001F468\u200D\U0001F469\u200D\U0001F467";  // man ZWJ woman ZWJ girl

float Advance(const std::vector<ShapedGlyph>& glyphs) {
    float sum = 0;
    for (auto& g : glyphs) sum += g.advance;
    return sum;
}

TextLayoutResult Lay(FontLibrary& fonts, const std::string& text, int size = 40) {
    Text label;
    label.text = text;
    label.fontSize = size;
    return LayoutText(fonts, label, 1, {2000, 200}, false);
}

}  // namespace

TEST(TextShaping, AVIsKernedCloserThanItsTwoLetters) {
    FontLibrary fonts;
    float a = fonts.Get("DejaVu Sans", false, U'A', 48)->advance;
    float v = fonts.Get("DejaVu Sans", false, U'V', 48)->advance;
    auto av = fonts.Shape("DejaVu Sans", false, U"AV", 48);
    ASSERT_EQ(av.size(), 2u);
    EXPECT_LT(Advance(av), a + v - 1.5f);
    // And "AH" is not: the pair is what moves closer.
    auto ah = fonts.Shape("DejaVu Sans", false, U"AH", 48);
    EXPECT_NEAR(Advance(ah), a + fonts.Get("DejaVu Sans", false, U'H', 48)->advance, 0.25f);
    // The label's width is the shaped one.
    EXPECT_NEAR(Lay(fonts, "AV", 48).width, Advance(av), 0.01f);
}

TEST(TextShaping, AFamilyEmojiIsOnePicture) {
    FontLibrary fonts;
    ASSERT_TRUE(fonts.hasEmojiFont());
    auto family = fonts.Shape("DejaVu Sans", false, FAMILY, 40);
    int drawn = 0;
    for (auto& g : family) drawn += g.glyph != nullptr;
    EXPECT_EQ(drawn, 1);
    auto man = fonts.Shape("DejaVu Sans", false, U"\U0001F468", 40);
    ASSERT_EQ(man.size(), 1u);
    EXPECT_NEAR(Advance(family), Advance(man), 0.5f);
    // In a label too, between words and with the other emoji of the game's texts.
    TextLayoutResult r = Lay(fonts, "Hi \xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7 🎁");
    int colour = 0;
    for (auto& g : r.glyphs) colour += g.glyph->color;
    EXPECT_EQ(colour, 2);
    EXPECT_EQ(r.glyphs.size(), 4u);
}

TEST(TextShaping, ACombiningAccentSitsOnItsLetter) {
    FontLibrary fonts;
    TextLayoutResult composed = Lay(fonts, "\xC3\xA9");     // é
    TextLayoutResult decomposed = Lay(fonts, "e\xCC\x81");  // e + combining acute
    EXPECT_NEAR(decomposed.width, composed.width, 0.5f);
    ASSERT_GE(decomposed.glyphs.size(), 1u);
    float left = decomposed.glyphs.front().x, right = left + decomposed.glyphs.front().w;
    for (auto& g : decomposed.glyphs) {
        EXPECT_GE(g.x + g.w, left);
        EXPECT_LE(g.x, right);
    }
}
