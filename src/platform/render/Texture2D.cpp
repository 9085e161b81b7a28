#include <spng.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include <jpeglib.h>

#include "platform/render.h"

namespace ct {

namespace {

uint8_t ToByte(float v) { return static_cast<uint8_t>(Mathf::Clamp01(v) * 255.0f + 0.5f); }
float ToFloat(uint8_t b) { return static_cast<float>(b) / 255.0f; }

// Images larger than this are refused rather than decoded: a damaged or hostile header must not
// make the game allocate gigabytes.
constexpr uint32_t MAX_SIDE = 16384;

bool DecodePng(const std::vector<uint8_t>& bytes, int& w, int& h, std::vector<uint8_t>& out) {
    spng_ctx* ctx = spng_ctx_new(0);
    if (!ctx) return false;
    bool ok = false;
    spng_set_image_limits(ctx, MAX_SIDE, MAX_SIDE);
    spng_set_crc_action(ctx, SPNG_CRC_USE, SPNG_CRC_USE);
    spng_ihdr ihdr{};
    size_t size = 0;
    if (spng_set_png_buffer(ctx, bytes.data(), bytes.size()) == 0 && spng_get_ihdr(ctx, &ihdr) == 0 &&
        spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size) == 0) {
        std::vector<uint8_t> top(size);
        if (spng_decode_image(ctx, top.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) == 0) {
            w = static_cast<int>(ihdr.width);
            h = static_cast<int>(ihdr.height);
            // PNG rows run top-down; textures keep the bottom row first.
            out.resize(size);
            size_t row = static_cast<size_t>(w) * 4;
            for (int y = 0; y < h; ++y)
                std::memcpy(&out[static_cast<size_t>(h - 1 - y) * row], &top[static_cast<size_t>(y) * row], row);
            ok = true;
        }
    }
    spng_ctx_free(ctx);
    return ok;
}

struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

void JpegFail(j_common_ptr cinfo) {
    auto* e = reinterpret_cast<JpegError*>(cinfo->err);
    std::longjmp(e->jump, 1);
}

void JpegQuiet(j_common_ptr, int) {}

bool DecodeJpeg(const std::vector<uint8_t>& bytes, int& w, int& h, std::vector<uint8_t>& out) {
    jpeg_decompress_struct cinfo{};
    JpegError err{};
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegFail;
    err.mgr.emit_message = JpegQuiet;
    // Everything that needs freeing lives in cinfo, so jumping back here leaks nothing.
    std::vector<uint8_t>* result = &out;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        result->clear();
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK || cinfo.image_width > MAX_SIDE ||
        cinfo.image_height > MAX_SIDE) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    cinfo.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&cinfo);
    int width = static_cast<int>(cinfo.output_width), height = static_cast<int>(cinfo.output_height);
    result->assign(static_cast<size_t>(width) * height * 4, 255);
    while (cinfo.output_scanline < cinfo.output_height) {
        int y = height - 1 - static_cast<int>(cinfo.output_scanline);
        JSAMPROW row = &(*result)[static_cast<size_t>(y) * width * 4];
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    w = width;
    h = height;
    return true;
}

// Cheap deterministic hash noise for the built-in pictures.
float Hash(int x, int y, int seed) {
    uint32_t n = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(seed) * 2246822519u;
    n = (n ^ (n >> 13)) * 1274126177u;
    n ^= n >> 16;
    return static_cast<float>(n & 0xFFFFFF) / 16777215.0f;
}

float ValueNoise(float x, float y, int period, int seed) {
    int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    float fx = x - x0, fy = y - y0;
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
    pixels_.resize(static_cast<size_t>(width_) * height_ * 4);
    uint8_t c[4] = {ToByte(fill.r), ToByte(fill.g), ToByte(fill.b), ToByte(fill.a)};
    for (size_t i = 0; i < pixels_.size(); i += 4) std::memcpy(&pixels_[i], c, 4);
    ++version_;
}

Color Texture2D::GetPixel(int x, int y) const {
    if (width_ == 0 || height_ == 0) return Color::Clear();
    x = Mathf::Clamp(x, 0, width_ - 1);
    y = Mathf::Clamp(y, 0, height_ - 1);
    const uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
    return {ToFloat(p[0]), ToFloat(p[1]), ToFloat(p[2]), ToFloat(p[3])};
}

Color Texture2D::GetPixelBilinear(float u, float v) const {
    if (width_ == 0 || height_ == 0) return Color::Clear();
    float x = u * width_ - 0.5f, y = v * height_ - 0.5f;
    int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    float fx = x - x0, fy = y - y0;
    auto at = [&](int px, int py) {
        if (wrapMode == TextureWrapMode::Repeat) {
            px = ((px % width_) + width_) % width_;
            py = ((py % height_) + height_) % height_;
        }
        return GetPixel(px, py);
    };
    Color a = Color::Lerp(at(x0, y0), at(x0 + 1, y0), fx);
    Color b = Color::Lerp(at(x0, y0 + 1), at(x0 + 1, y0 + 1), fx);
    return Color::Lerp(a, b, fy);
}

void Texture2D::SetPixel(int x, int y, Color c) {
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
    int w = 0, h = 0;
    std::vector<uint8_t> out;
    bool ok = false;
    if (bytes.size() >= 8 && bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G')
        ok = DecodePng(bytes, w, h, out);
    else if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        ok = DecodeJpeg(bytes, w, h, out);
    if (!ok) return false;
    width_ = w;
    height_ = h;
    pixels_ = std::move(out);
    ++version_;
    return true;
}

std::vector<uint8_t> Texture2D::EncodeToPNG() const {
    std::vector<uint8_t> result;
    if (width_ <= 0 || height_ <= 0) return result;
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    if (!ctx) return result;
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{};
    ihdr.width = static_cast<uint32_t>(width_);
    ihdr.height = static_cast<uint32_t>(height_);
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    spng_set_ihdr(ctx, &ihdr);
    std::vector<uint8_t> top(pixels_.size());
    size_t row = static_cast<size_t>(width_) * 4;
    for (int y = 0; y < height_; ++y)
        std::memcpy(&top[static_cast<size_t>(height_ - 1 - y) * row], &pixels_[static_cast<size_t>(y) * row], row);
    if (spng_encode_image(ctx, top.data(), top.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) == 0) {
        size_t size = 0;
        int error = 0;
        void* buf = spng_get_png_buffer(ctx, &size, &error);
        if (buf && error == 0) result.assign(static_cast<uint8_t*>(buf), static_cast<uint8_t*>(buf) + size);
        std::free(buf);
    }
    spng_ctx_free(ctx);
    return result;
}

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
                bool odd = ((x / 8) + (y / 8)) % 2;
                t->SetPixel(x, y, odd ? Color{0.75f, 0.75f, 0.75f} : Color{1, 1, 1});
            }
    } else if (name == "noise") {
        t->Reinitialize(128, 128);
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) {
                float n = 0.5f * ValueNoise(x / 16.0f, y / 16.0f, 8, 1) + 0.3f * ValueNoise(x / 8.0f, y / 8.0f, 16, 2) +
                          0.2f * ValueNoise(x / 4.0f, y / 4.0f, 32, 3);
                t->SetPixel(x, y, {n, n, n, 1});
            }
    } else if (name == "particle") {
        t->Reinitialize(64, 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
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
                a = std::pow(a, 3.0f) * 1.5f;
                t->SetPixel(x, y, {1, 1, 1, Mathf::Clamp01(a)});
            }
    } else if (name == "beam") {
        t->Reinitialize(16, 64);
        for (int y = 0; y < 64; ++y) {
            float v = (y + 0.5f) / 32.0f - 1;
            float core = std::exp(-v * v * 40.0f), glow = std::exp(-v * v * 5.0f);
            float a = Mathf::Clamp01(core + 0.6f * glow);
            for (int x = 0; x < 16; ++x) t->SetPixel(x, y, {1, 1, 1, a});
        }
    } else {
        return nullptr;
    }
    t->assetPath = "builtin:" + name;
    return t;
}

std::shared_ptr<Texture2D> Texture2D::LoadAsset(World& w, const std::string& path) {
    if (path.rfind("builtin:", 0) == 0) {
        auto t = Builtin(path.substr(8));
        if (!t) throw AssetError("unknown built-in texture '" + path + "'");
        return t;
    }
    std::string file = w.assets.Resolve(path);
    std::ifstream in(file, std::ios::binary);
    if (!in) throw AssetError("cannot open texture file " + file);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto t = std::make_shared<Texture2D>();
    if (!t->LoadImage(bytes)) throw AssetError("not a PNG or JPEG image: " + file);
    auto slash = path.find_last_of('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    t->name = base.substr(0, base.find_last_of('.'));
    return t;
}

}  // namespace ct

namespace ct {
namespace {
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
