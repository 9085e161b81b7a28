// Textures: pixels, PNG and JPEG decoding, PNG encoding, and the three filter modes on screen.
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include "RenderFixture.h"

namespace ct::test {
namespace {

// The tests build small textures in memory, pass encoded bytes through LoadImage, and compare
// size, pixels and refusals. EncodeJpeg supplies the JPEG input by compressing a single colour
// with libjpeg, so the expected value of each pixel is known beforehand. The filter tests go on to
// the screen: Checker makes a black and white board, Draw renders it on a quad, and MidTones
// counts the blended pixels in the picture that comes back.
std::vector<uint8_t> EncodeJpeg(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    // The error manager has to be in place before jpeg_create_compress, which already reports its
    // failures through it.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    // With a null buffer and size 0 the library allocates the output itself; buf and size hold
    // their final values only after jpeg_finish_compress.
    jpeg_mem_dest(&c, &buf, &size);
    c.image_width = static_cast<JDIMENSION>(w);
    c.image_height = static_cast<JDIMENSION>(h);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    // Reads in_color_space, so it follows that assignment, and it resets the quality, so
    // jpeg_set_quality has to come after it.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 95, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(w) * 3);
    for (int x = 0; x < w; ++x) {
        row[x * 3] = r;
        row[x * 3 + 1] = g;
        row[x * 3 + 2] = b;
    }
    // jpeg_write_scanlines advances next_scanline, which ends the loop; the same row is written h
    // times.
    while (c.next_scanline < c.image_height) {
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&c, &p, 1);
    }
    jpeg_finish_compress(&c);
    std::vector<uint8_t> out(buf, buf + size);
    jpeg_destroy_compress(&c);
    // jpeg_destroy_compress does not release the output buffer, so it is freed here, after its
    // bytes were copied to out.
    free(buf);
    return out;
}

TEST(Texture, PngRoundTripKeepsEveryPixelAndTheBottomRowFirst) {
    Texture2D t(5, 3);
    // Red grows along x and green along y, and the sides differ (5 and 3), so a swapped axis or a
    // flipped picture changes the data.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) t.SetPixel(x, y, {x / 4.0f, y / 2.0f, 0.5f, (x + y) % 2 ? 1.0f : 0.2f});
    std::vector<uint8_t> png = t.EncodeToPNG();
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png[1], 'P');
    Texture2D back;
    ASSERT_TRUE(back.LoadImage(png));
    EXPECT_EQ(back.width(), 5);
    EXPECT_EQ(back.height(), 3);
    EXPECT_EQ(back.rawData(), t.rawData());
    EXPECT_NEAR(back.GetPixel(4, 0).r, 1.0f, 1e-6f);
    // Row 2 was written with green 2 / 2 = 1 and row 0 with 0, so a vertical flip would give 0
    // here.
    EXPECT_NEAR(back.GetPixel(0, 2).g, 1.0f, 1e-6f);
}

TEST(Texture, JpegDecodesWithItsSizeAndColour) {
    Texture2D t;
    ASSERT_TRUE(t.LoadImage(EncodeJpeg(16, 8, 200, 40, 30)));
    EXPECT_EQ(t.width(), 16);
    EXPECT_EQ(t.height(), 8);
    Color c = t.GetPixel(7, 3);
    // JPEG is lossy: 0.03 allows about 7 steps of 255 around the original value.
    EXPECT_NEAR(c.r, 200 / 255.0f, 0.03f);
    EXPECT_NEAR(c.g, 40 / 255.0f, 0.03f);
    EXPECT_EQ(c.a, 1.0f);
}

TEST(Texture, DamagedDataIsRefusedAndTheTextureKept) {
    Texture2D t(2, 2, Color::Red());
    std::vector<uint8_t> png = Texture2D(4, 4).EncodeToPNG();
    std::vector<uint8_t> cut(png.begin(), png.begin() + static_cast<long>(png.size() / 2));
    std::vector<uint8_t> jpeg = EncodeJpeg(8, 8, 1, 2, 3);
    // Forty bytes keep the start of the JPEG header but end before any picture data.
    jpeg.resize(40);
    // One texture takes all four bad inputs in turn, so damage left by one refused load would show
    // up in the checks.
    for (const auto& bytes : {std::vector<uint8_t>{}, std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'}, cut, jpeg}) {
        EXPECT_FALSE(t.LoadImage(bytes));
        EXPECT_EQ(t.width(), 2);
        EXPECT_EQ(t.GetPixel(1, 1), Color::Red());
    }
}

TEST(Texture, PixelsOutsideAreClampedAndWrongSizedListsRefused) {
    Texture2D t(2, 2, Color::Black());
    t.SetPixel(1, 1, Color::White());
    t.SetPixel(5, 5, Color::Red());  // ignored
    // (9, 9) reads the nearest pixel, (1, 1); white also shows that the red write to (5, 5) did
    // not land there.
    EXPECT_EQ(t.GetPixel(9, 9), Color::White());
    EXPECT_EQ(t.GetPixel(-3, 0), Color::Black());
    EXPECT_FALSE(t.SetPixels(std::vector<Color>(3, Color::Red())));
    EXPECT_TRUE(t.SetPixels(std::vector<Color>(4, Color::Red())));
    EXPECT_EQ(t.GetPixels()[3], Color::Red());
}

TEST(Texture, AssetFilesAndBuiltinsLoad) {
    WorldOptions o;
    o.logToStderr = false;
    World w(o);
    auto noise = w.assets.Load<Texture2D>("builtin:noise");
    ASSERT_NE(noise, nullptr);
    EXPECT_EQ(noise->width(), 128);
    EXPECT_THROW(w.assets.Load<Texture2D>("builtin:nothing"), AssetError);
    EXPECT_THROW(w.assets.Load<Texture2D>("textures/not-there.png"), AssetError);
}

// A quad filling the view, showing `tex` unlit.
class FilterModes : public RenderFixture {
protected:
    std::shared_ptr<Texture2D> Draw(std::shared_ptr<Texture2D> tex, float quadSize) {
        MakeCamera({0, 0, -10}, {0, 0, 0});
        camera->orthographic = true;
        camera->orthographicSize = 1;
        auto m = Mat("Unlit", Color::White());
        m->SetMainTexture(std::move(tex));
        MakeMesh("Quad", Mesh::Quad(quadSize), {0, 0, 0}, m);
        return Frame();
    }
    // How many of the picture's pixels in the square around the centre are neither dark nor light.
    static int MidTones(const Texture2D& t, int half) {
        int n = 0;
        // The square is 2 * half pixels on a side, so half = 60 examines 120 * 120 = 14400 pixels.
        for (int y = H / 2 - half; y < H / 2 + half; ++y)
            for (int x = W / 2 - half; x < W / 2 + half; ++x) {
                float l = Luma::Of(t.GetPixel(x, y));
                if (l > 0.15f && l < 0.85f) ++n;
            }
        return n;
    }
};

std::shared_ptr<Texture2D> Checker(int side, FilterMode f) {
    auto t = std::make_shared<Texture2D>(side, side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) t->SetPixel(x, y, (x + y) % 2 ? Color::White() : Color::Black());
    t->filterMode = f;
    return t;
}

TEST_F(FilterModes, PointKeepsHardEdgesWhenMagnifiedAndBilinearBlends) {
    auto point = Draw(Checker(2, FilterMode::Point), 2);
    EXPECT_EQ(MidTones(*point, 60), 0);
    // Draw adds a camera and a quad on each call, so the fixture is set up again before the second
    // picture.
    SetUp();
    auto bilinear = Draw(Checker(2, FilterMode::Bilinear), 2);
    EXPECT_GT(MidTones(*bilinear, 60), 60 * 60);
}

TEST_F(FilterModes, TrilinearAveragesAFineCheckerSeenFromAfar) {
    // 256 texels across about 45 pixels: without mipmaps samples land on single texels.
    auto point = Draw(Checker(256, FilterMode::Point), 0.5f);
    SetUp();
    auto trilinear = Draw(Checker(256, FilterMode::Trilinear), 0.5f);
    // The square holds 30 * 30 = 900 pixels: fewer than 225 may be grey with point sampling, while
    // trilinear must turn all 900 grey.
    EXPECT_LT(MidTones(*point, 15), 15 * 15);
    EXPECT_EQ(MidTones(*trilinear, 15), 30 * 30);
}

}  // namespace
}  // namespace ct::test
