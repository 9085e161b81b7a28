/*
 * Holds pictures as 8-bit RGBA, four bytes a texel in one row-major array, and converts to and
 * from float colours at the edges. Texels come from a plain fill, from decoded PNG or JPEG bytes,
 * or from pictures computed by name. LoadAsset is the path-based entry: a "builtin:" prefix leads
 * to Builtin, anything else to a file decode, and failures there become an AssetError. width_,
 * height_ and pixels_ must always agree, since the accessors index by them without checking the
 * array's size.
 */
#include <cstring>

#include "platform/render.h"
#include "platform/storage.h"

namespace ct {

namespace {

// Adding 0.5 before the cast rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, and 1 gives 255.5,
// cut to 255. The clamp keeps out-of-range colours from overflowing the byte.
uint8_t ToByte(float v) { return static_cast<uint8_t>(Mathf::Clamp01(v) * 255.0f + 0.5f); }
float ToFloat(uint8_t b) { return static_cast<float>(b) / 255.0f; }

// Cheap deterministic hash noise for the built-in pictures.
float Hash(int x, int y, int seed) {
    // Unsigned arithmetic makes the overflow wrap by definition, so the same inputs give the same
    // texel on every machine.
    uint32_t n = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(seed) * 2246822519u;
    n = (n ^ (n >> 13)) * 1274126177u;
    n ^= n >> 16;
    // Keeps the low 24 bits, which a float holds exactly, and divides by their maximum, so the
    // result spans 0 to 1 inclusive.
    return static_cast<float>(n & 0xFFFFFF) / 16777215.0f;
}

// Blends the hashes of the four surrounding lattice points. Lattice indices wrap at `period`, so
// the noise repeats without a seam every `period` units.
float ValueNoise(float x, float y, int period, int seed) {
    int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    float fx = x - x0, fy = y - y0;
    // Smoothstep easing flattens the slope at lattice points, which hides the grid that a plain
    // linear blend would show.
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    auto at = [&](int i, int j) { return Hash(((i % period) + period) % period, ((j % period) + period) % period, seed); };
    float a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

}  // namespace

Texture2D::Texture2D(int width, int height, Color fill) { Reinitialize(width, height, fill); }

void Texture2D::Reinitialize(int width, int height, Color fill) {
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    // Widening before the multiplication keeps large sizes from overflowing int. Resizing may keep
    // old bytes, but the loop below overwrites every texel.
    pixels_.resize(static_cast<size_t>(width_) * height_ * 4);
    uint8_t c[4] = {ToByte(fill.r), ToByte(fill.g), ToByte(fill.b), ToByte(fill.a)};
    for (size_t i = 0; i < pixels_.size(); i += 4) std::memcpy(&pixels_[i], c, 4);
    ++version_;
}

Color Texture2D::GetPixel(int x, int y) const {
    // With no texels the clamp below would have an upper bound of -1, so an empty texture answers
    // early.
    if (width_ == 0 || height_ == 0) return Color::Clear();
    x = Mathf::Clamp(x, 0, width_ - 1);
    y = Mathf::Clamp(y, 0, height_ - 1);
    const uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
    return {ToFloat(p[0]), ToFloat(p[1]), ToFloat(p[2]), ToFloat(p[3])};
}

Color Texture2D::GetPixelBilinear(float u, float v) const {
    if (width_ == 0 || height_ == 0) return Color::Clear();
    // Texel centres lie at half steps, hence the -0.5. With width 4, u = 0.5 gives x = 1.5: an
    // even blend of texels 1 and 2.
    float x = u * width_ - 0.5f, y = v * height_ - 0.5f;
    int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    float fx = x - x0, fy = y - y0;
    auto at = [&](int px, int py) {
        if (wrapMode == TextureWrapMode::Repeat) {
            // The remainder of a negative number is negative in C++, so the width is added and the
            // remainder taken again: -1 with width 4 becomes 3.
            px = ((px % width_) + width_) % width_;
            py = ((py % height_) + height_) % height_;
        }
        // In any other wrap mode GetPixel's clamp repeats the edge texel.
        return GetPixel(px, py);
    };
    Color a = Color::Lerp(at(x0, y0), at(x0 + 1, y0), fx);
    Color b = Color::Lerp(at(x0, y0 + 1), at(x0 + 1, y0 + 1), fx);
    return Color::Lerp(a, b, fy);
}

void Texture2D::SetPixel(int x, int y, Color c) {
    // Writes outside the picture are dropped, unlike reads, which clamp to the edge.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
    p[0] = ToByte(c.r);
    p[1] = ToByte(c.g);
    p[2] = ToByte(c.b);
    p[3] = ToByte(c.a);
}

std::vector<Color> Texture2D::GetPixels() const {
    std::vector<Color> r(static_cast<size_t>(width_) * height_);
    for (size_t i = 0; i < r.size(); ++i) {
        const uint8_t* p = &pixels_[i * 4];
        r[i] = {ToFloat(p[0]), ToFloat(p[1]), ToFloat(p[2]), ToFloat(p[3])};
    }
    return r;
}

bool Texture2D::SetPixels(const std::vector<Color>& px) {
    // A count that differs from the texture's own leaves every texel untouched.
    if (px.size() != static_cast<size_t>(width_) * height_) return false;
    for (size_t i = 0; i < px.size(); ++i) {
        uint8_t* p = &pixels_[i * 4];
        p[0] = ToByte(px[i].r);
        p[1] = ToByte(px[i].g);
        p[2] = ToByte(px[i].b);
        p[3] = ToByte(px[i].a);
    }
    return true;
}

bool Texture2D::LoadImage(const std::vector<uint8_t>& bytes) {
    DecodedImage img;
    std::string error;
    // Decoding into a local image means a failure leaves the current picture and version as they
    // were.
    if (!ImageCodec::Decode(bytes, img, error)) return false;
    width_ = img.width;
    height_ = img.height;
    pixels_ = std::move(img.rgba);
    ++version_;
    return true;
}

std::vector<uint8_t> Texture2D::EncodeToPNG() const { return ImageCodec::EncodePng(width_, height_, pixels_); }

std::shared_ptr<Texture2D> Texture2D::Builtin(const std::string& name) {
    auto t = std::make_shared<Texture2D>();
    t->name = name;
    if (name == "white") {
        t->Reinitialize(4, 4, Color::White());
    } else if (name == "black") {
        t->Reinitialize(4, 4, Color::Black());
    } else if (name == "checker") {
        t->Reinitialize(64, 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                // Squares are 8 texels wide: (0, 0) is white, (8, 0) grey and (8, 8) white again.
                bool odd = ((x / 8) + (y / 8)) % 2;
                t->SetPixel(x, y, odd ? Color{0.75f, 0.75f, 0.75f} : Color{1, 1, 1});
            }
    } else if (name == "noise") {
        t->Reinitialize(128, 128);
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) {
                // Each period equals 128 divided by its cell size (16, 8, 4), so all three octaves
                // tile at the texture's border. The weights add up to 1, keeping n within 0 to 1.
                float n = 0.5f * ValueNoise(x / 16.0f, y / 16.0f, 8, 1) + 0.3f * ValueNoise(x / 8.0f, y / 8.0f, 16, 2) +
                          0.2f * ValueNoise(x / 4.0f, y / 4.0f, 32, 3);
                t->SetPixel(x, y, {n, n, n, 1});
            }
    } else if (name == "particle") {
        t->Reinitialize(64, 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                // Maps texel centres to -1..1, so the disc is symmetric about the middle and alpha
                // reaches 0 at radius 1, leaving the corners transparent.
                float dx = (x + 0.5f) / 32.0f - 1, dy = (y + 0.5f) / 32.0f - 1;
                float d = std::sqrt(dx * dx + dy * dy);
                float a = Mathf::Clamp01(1 - d);
                t->SetPixel(x, y, {1, 1, 1, a * a * (3 - 2 * a)});
            }
    } else if (name == "spark") {
        t->Reinitialize(32, 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                float dx = (x + 0.5f) / 16.0f - 1, dy = (y + 0.5f) / 16.0f - 1;
                float a = Mathf::Clamp01(1 - std::sqrt(dx * dx + dy * dy));
                // Cubing narrows the falloff and the gain makes a solid centre: a = 0.5 drops to
                // 0.1875, while values above about 0.87 exceed 1 and are clamped.
                a = std::pow(a, 3.0f) * 1.5f;
                t->SetPixel(x, y, {1, 1, 1, Mathf::Clamp01(a)});
            }
    } else if (name == "beam") {
        t->Reinitialize(16, 64);
        for (int y = 0; y < 64; ++y) {
            float v = (y + 0.5f) / 32.0f - 1;
            // A narrow core sits on a wider glow. At v = 0.5 the core is nearly 0 and the glow
            // still adds about 0.17; at the middle the sum is about 1.6 and clamps to 1.
            float core = std::exp(-v * v * 40.0f), glow = std::exp(-v * v * 5.0f);
            float a = Mathf::Clamp01(core + 0.6f * glow);
            for (int x = 0; x < 16; ++x) t->SetPixel(x, y, {1, 1, 1, a});
        }
    } else {
        // LoadAsset turns this null into an error naming the full path.
        return nullptr;
    }
    t->assetPath = "builtin:" + name;
    return t;
}

std::shared_ptr<Texture2D> Texture2D::LoadAsset(World& w, const std::string& path) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // substr(8) then drops the prefix.
    if (path.rfind("builtin:", 0) == 0) {
        auto t = Builtin(path.substr(8));
        if (!t) throw AssetError("unknown built-in texture '" + path + "'");
        return t;
    }
    std::string file = w.assets.Resolve(path);
    DecodedImage img;
    std::string error;
    if (!ImageCodec::DecodeFile(file, img, error)) throw AssetError(error);
    auto t = std::make_shared<Texture2D>();
    t->width_ = img.width;
    t->height_ = img.height;
    t->pixels_ = std::move(img.rgba);
    auto slash = path.find_last_of('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    // "textures/brick.png" is named "brick". Without a dot the search gives npos and the whole
    // base name is kept.
    t->name = base.substr(0, base.find_last_of('.'));
    return t;
}

}  // namespace ct

namespace ct {
namespace {
// The match is case-sensitive, so "brick.PNG" is not prefetched; LoadAsset itself does not look at
// the extension.
bool EndsWithAny(const std::string& p, std::initializer_list<const char*> ends) {
    for (const char* e : ends)
        if (p.ends_with(e)) return true;
    return false;
}
// Decoding is pure work on bytes, so background scene loads do it on their worker.
const bool textureFilesPrefetch = AssetStore::RegisterPrefetcher(
    {typeid(Texture2D), [](const std::string& p) { return !p.starts_with("builtin:") && EndsWithAny(p, {".png", ".jpg", ".jpeg"}); },
     [](World& w, const std::string& p) -> std::shared_ptr<Asset> { return Texture2D::LoadAsset(w, p); }});
}  // namespace
}  // namespace ct
