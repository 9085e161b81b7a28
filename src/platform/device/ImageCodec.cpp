// PNG through libspng, JPEG through TurboJPEG. Both read the header before anything is
// allocated for the pixels, so a header that claims a huge picture costs nothing.
#include <spng.h>
#include <turbojpeg.h>

#include <cstdlib>
#include <cstring>

#include "platform/storage.h"

namespace ct {

namespace {

// Bytes held by the decoder of this thread: its pixel buffers and libspng's own allocations.
struct DecodeBudget {
    uint64_t current = 0;
    uint64_t peak = 0;
    void Add(uint64_t n) {
        current += n;
        if (current > peak) peak = current;
    }
    // Stops at 0 instead of wrapping round, as the counters are unsigned and Decode resets them
    // whatever is still held.
    void Sub(uint64_t n) { current = n > current ? 0 : current - n; }
};
thread_local DecodeBudget budget;
// Kept apart from budget because ReadSize also runs through the counted allocator and would
// disturb the figure of the last Decode.
thread_local uint64_t lastPeak = 0;

// libspng's allocations, counted. Each block carries its size in front of it.
constexpr size_t HEADER = 16;
// Stores n at the start of the block and returns the address 16 bytes on, so CountedFree can find
// both the size and the real block. For n = 100, malloc gets 116 bytes and the budget grows by
// 100. The 16 bytes also preserve a 16-byte alignment.
void* CountedMalloc(size_t n) {
    auto* p = static_cast<uint8_t*>(std::malloc(n + HEADER));
    if (!p) return nullptr;
    std::memcpy(p, &n, sizeof n);
    budget.Add(n);
    return p + HEADER;
}
void CountedFree(void* q) {
    if (!q) return;
    auto* p = static_cast<uint8_t*>(q) - HEADER;
    size_t n;
    std::memcpy(&n, p, sizeof n);
    budget.Sub(n);
    std::free(p);
}
void* CountedRealloc(void* q, size_t n) {
    if (!q) return CountedMalloc(n);
    auto* p = static_cast<uint8_t*>(q) - HEADER;
    size_t old;
    // Read before realloc, which may release the old block. If realloc fails, the old block and
    // its count stay as they were.
    std::memcpy(&old, p, sizeof old);
    auto* r = static_cast<uint8_t*>(std::realloc(p, n + HEADER));
    if (!r) return nullptr;
    std::memcpy(r, &n, sizeof n);
    // Taking the old size off first means that growing 100 bytes to 300 adds 200, and the peak
    // does not show 400.
    budget.Sub(old);
    budget.Add(n);
    return r + HEADER;
}
void* CountedCalloc(size_t count, size_t size) {
    if (size != 0 && count > SIZE_MAX / size - HEADER) return nullptr;
    void* p = CountedMalloc(count * size);
    if (p) std::memset(p, 0, count * size);
    return p;
}
spng_alloc countedAlloc{CountedMalloc, CountedRealloc, CountedCalloc, CountedFree};

// A pixel buffer that counts against the budget.
struct Buffer {
    std::vector<uint8_t> bytes;
    explicit Buffer(size_t n) : bytes(n) { budget.Add(n); }
    ~Buffer() { budget.Sub(bytes.size()); }
};

// Both sides come from 32-bit header values, so the 64-bit product cannot overflow. A long thin
// picture is refused by its side even when its pixel count is small.
bool CheckSize(uint64_t w, uint64_t h, const ImageLimits& limits, std::string& error) {
    if (w == 0 || h == 0) {
        error = "the picture has no pixels";
        return false;
    }
    if (w > limits.maxSide || h > limits.maxSide) {
        error = "the picture is " + std::to_string(w) + "×" + std::to_string(h) + " pixels; at most " +
                std::to_string(limits.maxSide) + " a side is accepted";
        return false;
    }
    if (w * h > limits.maxPixels) {
        error = "the picture has " + std::to_string(w * h) + " pixels; at most " + std::to_string(limits.maxPixels) +
                " are accepted";
        return false;
    }
    return true;
}

// Turns top-down rows into bottom-up ones, or back again. With h = 3, row 0 goes to 2, row 1 stays
// and row 2 goes to 0. The two vectors must be different objects, since rows are copied without a
// spare.
void FlipRows(const std::vector<uint8_t>& top, int w, int h, std::vector<uint8_t>& out) {
    out.resize(top.size());
    size_t row = static_cast<size_t>(w) * 4;
    for (int y = 0; y < h; ++y)
        std::memcpy(&out[static_cast<size_t>(h - 1 - y) * row], &top[static_cast<size_t>(y) * row], row);
}

// ---- PNG ----

struct Png {
    spng_ctx* ctx = spng_ctx_new2(&countedAlloc, 0);
    ~Png() { spng_ctx_free(ctx); }

    // Opens the buffer and reads the header; the limits are checked before anything else is read.
    bool Open(const uint8_t* bytes, size_t size, const ImageLimits& limits, spng_ihdr& ihdr, std::string& error) {
        if (!ctx) {
            error = "out of memory";
            return false;
        }
        // A damaged chunk is an error, whichever chunk it is.
        spng_set_crc_action(ctx, SPNG_CRC_ERROR, SPNG_CRC_ERROR);
        // Text and other side chunks cannot make the decoder hold more than the file itself.
        spng_set_chunk_limits(ctx, limits.maxFileBytes, limits.maxFileBytes);
        int rc = spng_set_png_buffer(ctx, bytes, size);
        if (rc == 0) rc = spng_get_ihdr(ctx, &ihdr);
        if (rc != 0) {
            error = std::string("damaged PNG header: ") + spng_strerror(rc);
            return false;
        }
        return CheckSize(ihdr.width, ihdr.height, limits, error);
    }
};

bool DecodePng(const uint8_t* bytes, size_t size, DecodedImage& out, std::string& error, const ImageLimits& limits) {
    Png png;
    spng_ihdr ihdr{};
    if (!png.Open(bytes, size, limits, ihdr, error)) return false;
    size_t need = 0;
    int rc = spng_decoded_image_size(png.ctx, SPNG_FMT_RGBA8, &need);
    if (rc != 0) {
        error = std::string("damaged PNG: ") + spng_strerror(rc);
        return false;
    }
    // RGBA8 takes 4 bytes a pixel, so 100×50 needs 20000. The allocation waits until Open has
    // checked the size in the header.
    Buffer top(need);
    // SPNG_DECODE_TRNS applies the transparency chunk; without it, palette or colour-keyed pixels
    // meant to be see-through would come out opaque.
    rc = spng_decode_image(png.ctx, top.bytes.data(), need, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
    // The chunks after the pixels up to the end marker: a file cut short there is cut short too.
    if (rc == 0) rc = spng_decode_chunks(png.ctx);
    if (rc != 0) {
        error = std::string("damaged or truncated PNG: ") + spng_strerror(rc);
        return false;
    }
    // libspng stops reading at the end marker's name; its checksum must be there too.
    static const uint8_t IEND[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    if (!memmem(bytes, size, IEND, sizeof IEND)) {
        error = "truncated PNG: the end marker is missing";
        return false;
    }
    out.width = static_cast<int>(ihdr.width);
    out.height = static_cast<int>(ihdr.height);
    // libspng delivers the top row first, while DecodedImage holds the bottom row first, as on the
    // JPEG path.
    FlipRows(top.bytes, out.width, out.height, out.rgba);
    return true;
}

// ---- JPEG ----

struct Jpeg {
    tjhandle h = tjInitDecompress();
    ~Jpeg() {
        if (h) tjDestroy(h);
    }
    bool Open(const uint8_t* bytes, size_t size, const ImageLimits& limits, int& w, int& hgt, std::string& error) {
        if (!h) {
            error = "out of memory";
            return false;
        }
        int sub = 0, space = 0;
        if (tjDecompressHeader3(h, bytes, static_cast<unsigned long>(size), &w, &hgt, &sub, &space) != 0) {
            error = std::string("damaged JPEG header: ") + tjGetErrorStr2(h);
            return false;
        }
        // A negative side becomes 0 before the unsigned cast, so it is refused as having no pixels
        // and does not turn into a huge number.
        return CheckSize(static_cast<uint64_t>(std::max(w, 0)), static_cast<uint64_t>(std::max(hgt, 0)), limits, error);
    }
};

bool DecodeJpeg(const uint8_t* bytes, size_t size, DecodedImage& out, std::string& error, const ImageLimits& limits) {
    Jpeg jpeg;
    int w = 0, h = 0;
    if (!jpeg.Open(bytes, size, limits, w, h, error)) return false;
    Buffer px(static_cast<size_t>(w) * h * 4);
    // Warnings (a file cut short, damaged data that the library would paper over) are errors:
    // a half-decoded photo is not a picture. Progressive files with absurd scan counts are refused.
    int flags = TJFLAG_BOTTOMUP | TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS | TJFLAG_ACCURATEDCT;
    // The 0 is the row pitch and means w × 4 bytes without padding, which fits px exactly.
    // TJFLAG_BOTTOMUP already gives the row order DecodedImage needs, so no FlipRows follows and
    // the bytes can simply be moved out.
    if (tjDecompress2(jpeg.h, bytes, static_cast<unsigned long>(size), px.bytes.data(), w, 0, h, TJPF_RGBA, flags) != 0) {
        error = std::string("damaged or truncated JPEG: ") + tjGetErrorStr2(jpeg.h);
        return false;
    }
    out.width = w;
    out.height = h;
    out.rgba = std::move(px.bytes);
    return true;
}

}  // namespace

// Goes by the leading bytes, not by a file name. The length is tested before b is read, so short
// or empty input ends as Unknown.
ImageFormat ImageCodec::DetectFormat(const uint8_t* b, size_t n) {
    static const uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (n >= 8 && std::memcmp(b, PNG_SIGNATURE, 8) == 0) return ImageFormat::Png;
    if (n >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return ImageFormat::Jpeg;
    return ImageFormat::Unknown;
}

// Reads the header only and applies the same side and pixel limits as Decode. Use width and height
// only when it returns true: TurboJPEG writes them before the limits are checked.
bool ImageCodec::ReadSize(const uint8_t* bytes, size_t size, int& width, int& height, std::string& error,
                          const ImageLimits& limits) {
    switch (DetectFormat(bytes, size)) {
        case ImageFormat::Png: {
            Png png;
            spng_ihdr ihdr{};
            if (!png.Open(bytes, size, limits, ihdr, error)) return false;
            width = static_cast<int>(ihdr.width);
            height = static_cast<int>(ihdr.height);
            return true;
        }
        case ImageFormat::Jpeg: {
            Jpeg jpeg;
            return jpeg.Open(bytes, size, limits, width, height, error);
        }
        case ImageFormat::Unknown: break;
    }
    error = "not a PNG or JPEG picture";
    return false;
}

// Decodes into a local result and moves it to out only on success, so a failed call leaves the
// caller's picture as it was. The peak is recorded for failures too; a file refused for its length
// gives 0.
bool ImageCodec::Decode(const uint8_t* bytes, size_t size, DecodedImage& out, std::string& error, const ImageLimits& limits) {
    budget = {};
    bool ok = false;
    if (size > limits.maxFileBytes) {
        error = "the file has " + std::to_string(size) + " bytes; at most " + std::to_string(limits.maxFileBytes) +
                " are accepted";
    } else {
        DecodedImage result;
        switch (DetectFormat(bytes, size)) {
            case ImageFormat::Png: ok = DecodePng(bytes, size, result, error, limits); break;
            case ImageFormat::Jpeg: ok = DecodeJpeg(bytes, size, result, error, limits); break;
            case ImageFormat::Unknown: error = "not a PNG or JPEG picture"; break;
        }
        if (ok) out = std::move(result);
    }
    lastPeak = budget.peak;
    return ok;
}

bool ImageCodec::DecodeFile(const std::string& path, DecodedImage& out, std::string& error, const ImageLimits& limits) {
    std::vector<uint8_t> bytes;
    if (!Storage::ReadFile(path, bytes, error, limits.maxFileBytes)) return false;
    if (!Decode(bytes, out, error, limits)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

// The value is per thread, so ask on the thread that called Decode. TurboJPEG's internal memory is
// not in the count.
uint64_t ImageCodec::LastDecodePeakBytes() { return lastPeak; }

// Takes rows bottom first, as Decode gives them, and returns an empty vector on failure. The
// buffer must hold exactly width × height × 4 bytes: 2×3 needs 24.
std::vector<uint8_t> ImageCodec::EncodePng(int width, int height, const std::vector<uint8_t>& rgba) {
    std::vector<uint8_t> result;
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * height * 4) return result;
    // This context uses libspng's default allocator and not countedAlloc, so the finished buffer
    // can go to std::free; a counted block would need CountedFree.
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    if (!ctx) return result;
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{};
    ihdr.width = static_cast<uint32_t>(width);
    ihdr.height = static_cast<uint32_t>(height);
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    spng_set_ihdr(ctx, &ihdr);
    std::vector<uint8_t> top;
    FlipRows(rgba, width, height, top);
    // SPNG_FMT_PNG says the pixels already have the layout named in ihdr. SPNG_ENCODE_FINALIZE
    // writes the end marker that DecodePng insists on.
    if (spng_encode_image(ctx, top.data(), top.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) == 0) {
        size_t size = 0;
        int error = 0;
        // The buffer now belongs to this function, and spng_ctx_free will not release it, so it is
        // copied and then freed here.
        void* buf = spng_get_png_buffer(ctx, &size, &error);
        if (buf && error == 0) result.assign(static_cast<uint8_t*>(buf), static_cast<uint8_t*>(buf) + size);
        std::free(buf);
    }
    spng_ctx_free(ctx);
    return result;
}

}  // namespace ct
