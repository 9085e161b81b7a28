// Picture decoding and encoding: the PNG suite against a reference decoder of the test's own,
// JPEG baseline and progressive, truncated and damaged files, and headers that claim huge
// pictures from a few kilobytes.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <turbojpeg.h>
#include <zlib.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/storage.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace ct::test {
namespace {

// The shared test data sits beside the repository (or a few folders up from a work tree);
// CT_TESTDATA names it elsewhere.
fs::path SuiteDir() {
    if (const char* env = std::getenv("CT_TESTDATA")) return fs::path(env) / "pngsuite";
    // Tries the source folder and then each parent, stopping before the root: /a/b/c, /a/b, /a.
    for (fs::path p = fs::path(CT_SOURCE_DIR); !p.empty() && p != p.root_path(); p = p.parent_path())
        if (fs::exists(p / "shared/testdata/pngsuite")) return p / "shared/testdata/pngsuite";
    // Nothing was found, so this relative path is what the suite test prints when its existence
    // check fails.
    return "shared/testdata/pngsuite";
}

std::vector<uint8_t> ReadAll(const fs::path& p) {
    // Binary mode keeps the bytes unchanged. A file that cannot be opened gives an empty vector.
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads big-endian, so 00 00 01 02 gives 258. The casts come before the shifts because a byte
// would otherwise be promoted to a signed int, which a shift by 24 can overflow.
uint32_t Be32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }

// ---- a small reference PNG decoder: RGBA8, top row first ----

struct Reference {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    // Tells the comparison to allow a difference of one, since 16-bit samples can be reduced to 8
    // bits in more than one way.
    bool sixteen = false;
};

// Works in two stages: it walks the chunks to collect header, palette, transparency and compressed
// data, then inflates the data and undoes the row filters pass by pass. It returns false when a
// chunk overruns the file, the zlib stream does not end properly or rows are missing. It expects a
// well-formed PNG, as it compares neither the signature nor the chunk checksums.
bool ReferenceDecode(const std::vector<uint8_t>& f, Reference& out) {
    // Skips the eight signature bytes.
    size_t pos = 8;
    int depth = 0, ctype = 0, interlace = 0;
    std::vector<uint8_t> idat, plte, trns;
    // Twelve bytes are the smallest possible chunk: length, type and checksum at four bytes each,
    // with no data.
    while (pos + 12 <= f.size()) {
        uint32_t len = Be32(&f[pos]);
        std::string type(reinterpret_cast<const char*>(&f[pos + 4]), 4);
        const uint8_t* d = &f[pos + 8];
        // The claimed length must fit in the file before any of the chunk's data is read.
        if (pos + 12 + len > f.size()) return false;
        if (type == "IHDR") {
            out.w = static_cast<int>(Be32(d));
            out.h = static_cast<int>(Be32(d + 4));
            depth = d[8];
            ctype = d[9];
            interlace = d[12];
        } else if (type == "PLTE") {
            plte.assign(d, d + len);
        } else if (type == "tRNS") {
            trns.assign(d, d + len);
        } else if (type == "IDAT") {
            // An image may be split over several IDAT chunks; joined in file order they form a
            // single zlib stream.
            idat.insert(idat.end(), d, d + len);
        }
        // The length field counts only the data. A 13-byte IHDR at 8 therefore moves pos by 25, to
        // 33.
        pos += 12 + len;
    }
    // Colour types: 0 grey, 2 RGB, 3 palette index, 4 grey with alpha, 6 RGBA.
    int channels = ctype == 0 ? 1 : ctype == 2 ? 3 : ctype == 3 ? 1 : ctype == 4 ? 2 : 4;
    int bitsPerPixel = channels * depth;
    // Filters refer to the byte one whole pixel to the left, and to the previous byte when pixels
    // are smaller than a byte. 16-bit RGB gives 48 / 8 = 6, while 1-bit grey gives 0, raised to 1.
    int bpp = std::max(1, bitsPerPixel / 8);
    out.sixteen = depth == 16;
    // Inflate everything.
    std::vector<uint8_t> raw;
    // Zeroed so that zlib uses its default allocator and sees no input until it is set below.
    z_stream zs{};
    inflateInit(&zs);
    zs.next_in = idat.data();
    zs.avail_in = static_cast<uInt>(idat.size());
    std::array<uint8_t, 65536> buf;
    int rc;
    // Runs until inflate reports something other than progress. Input that ends early finishes
    // with an error code instead of Z_STREAM_END and is refused after the loop.
    do {
        zs.next_out = buf.data();
        zs.avail_out = buf.size();
        rc = inflate(&zs, Z_NO_FLUSH);
        // Only the part of the buffer that this round filled is appended.
        raw.insert(raw.end(), buf.data(), buf.data() + (buf.size() - zs.avail_out));
    } while (rc == Z_OK);
    inflateEnd(&zs);
    if (rc != Z_STREAM_END) return false;

    out.rgba.assign(static_cast<size_t>(out.w) * out.h * 4, 0);
    struct Pass { int x0, y0, dx, dy; };
    // The seven Adam7 passes as start and step in x and y. A file without interlacing is treated
    // as one pass that visits every pixel, so the loop below serves both.
    std::vector<Pass> passes = interlace ? std::vector<Pass>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}
                                         : std::vector<Pass>{{0, 0, 1, 1}};
    size_t at = 0;
    // Returns the raw sample c of pixel x, not yet scaled. Samples below 8 bits are packed from
    // the high bit down: for 2-bit grey, pixel 5 starts at bit 10, so byte 1 is shifted right by 8
    // - 2 - 2 = 4 and masked with 3.
    auto sample = [&](const uint8_t* row, int x, int c) -> uint32_t {
        if (depth == 16) return (uint32_t(row[(x * channels + c) * 2]) << 8) | row[(x * channels + c) * 2 + 1];
        if (depth == 8) return row[x * channels + c];
        int bit = (x * channels + c) * depth;
        return (row[bit / 8] >> (8 - depth - bit % 8)) & ((1 << depth) - 1);
    };
    // Stretches small depths to the full range, so a 2-bit value of 2 becomes 2 * 255 / 3 = 170. A
    // 16-bit sample keeps its high byte.
    auto to8 = [&](uint32_t v) -> uint8_t {
        if (depth == 16) return static_cast<uint8_t>(v >> 8);
        return static_cast<uint8_t>(v * 255 / ((1u << depth) - 1));
    };
    for (const Pass& p : passes) {
        // Rounds up to count the pixels that fall in this pass. With x0 4 and dx 8, a width of 5
        // gives (5 - 4 + 7) / 8 = 1 and a width of 4 gives 0.
        int pw = (out.w - p.x0 + p.dx - 1) / p.dx, ph = (out.h - p.y0 + p.dy - 1) / p.dy;
        // An empty pass has no bytes in the stream, not even filter bytes, so it must be skipped
        // without moving at.
        if (pw <= 0 || ph <= 0) continue;
        // Each row is padded to whole bytes: five 1-bit pixels take one byte.
        size_t stride = (static_cast<size_t>(pw) * bitsPerPixel + 7) / 8;
        // The row above the first row counts as zeros. That applies to each pass separately, so
        // prev is created anew here.
        std::vector<uint8_t> prev(stride, 0), cur(stride);
        for (int y = 0; y < ph; ++y) {
            // One filter byte plus the row must still be there, otherwise the data is too short
            // for the claimed size.
            if (at + 1 + stride > raw.size()) return false;
            int filter = raw[at++];
            for (size_t i = 0; i < stride; ++i) {
                // The neighbours are a to the left, b above and c above left, all already
                // unfiltered. Outside the row they count as 0.
                int a = i >= static_cast<size_t>(bpp) ? cur[i - bpp] : 0, b = prev[i], c = i >= static_cast<size_t>(bpp) ? prev[i - bpp] : 0;
                int x = raw[at + i], pred = 0;
                if (filter == 1) pred = a;
                else if (filter == 2) pred = b;
                else if (filter == 3) pred = (a + b) / 2;
                else if (filter == 4) {
                    // Paeth picks the neighbour nearest to a + b - c, with ties going to a, then
                    // b. For a 10, b 20 and c 10 the estimate is 20, so b is taken.
                    int pp = a + b - c, pa = std::abs(pp - a), pb = std::abs(pp - b), pc = std::abs(pp - c);
                    pred = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                }
                // The cast wraps modulo 256 as the filters require: 250 + 10 becomes 4.
                cur[i] = static_cast<uint8_t>(x + pred);
            }
            at += stride;
            for (int x = 0; x < pw; ++x) {
                // Turns the position within the pass into the position in the full picture.
                uint8_t* o = &out.rgba[(static_cast<size_t>(p.y0 + y * p.dy) * out.w + p.x0 + x * p.dx) * 4];
                uint32_t s0 = sample(cur.data(), x, 0);
                if (ctype == 3) {
                    o[0] = plte[s0 * 3]; o[1] = plte[s0 * 3 + 1]; o[2] = plte[s0 * 3 + 2];
                    // The transparency table may be shorter than the palette; entries past its end
                    // are opaque.
                    o[3] = s0 < trns.size() ? trns[s0] : 255;
                } else if (ctype == 0 || ctype == 4) {
                    o[0] = o[1] = o[2] = to8(s0);
                    o[3] = ctype == 4 ? to8(sample(cur.data(), x, 1)) : 255;
                    // The transparent grey is compared with the raw sample, before scaling,
                    // because tRNS stores it at the file's own depth.
                    if (ctype == 0 && trns.size() >= 2 && s0 == ((uint32_t(trns[0]) << 8) | trns[1])) o[3] = 0;
                } else {
                    uint32_t s1 = sample(cur.data(), x, 1), s2 = sample(cur.data(), x, 2);
                    o[0] = to8(s0); o[1] = to8(s1); o[2] = to8(s2);
                    o[3] = ctype == 6 ? to8(sample(cur.data(), x, 3)) : 255;
                    // All three raw samples must match the transparent colour; a match in one or
                    // two channels leaves the pixel opaque.
                    if (ctype == 2 && trns.size() >= 6 && s0 == ((uint32_t(trns[0]) << 8) | trns[1]) &&
                        s1 == ((uint32_t(trns[2]) << 8) | trns[3]) && s2 == ((uint32_t(trns[4]) << 8) | trns[5]))
                        o[3] = 0;
                }
            }
            // The finished row becomes the row above for the next one. The old contents of cur do
            // not matter, as every byte is rewritten.
            std::swap(prev, cur);
        }
    }
    return true;
}

TEST(ImageCodec, EveryValidSuiteFileDecodesToTheReferencePixelsAndEveryCorruptOneIsRefused) {
    fs::path dir = SuiteDir();
    ASSERT_TRUE(fs::exists(dir)) << dir;
    int valid = 0, corrupt = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::string name = e.path().filename().string();
        if (e.path().extension() != ".png") continue;
        SCOPED_TRACE(name);
        DecodedImage img;
        std::string error;
        bool ok = ImageCodec::DecodeFile(e.path().string(), img, error);
        // In this suite a leading x in the name marks a deliberately corrupt file.
        if (name[0] == 'x') {
            ++corrupt;
            EXPECT_FALSE(ok);
            EXPECT_FALSE(error.empty());
            EXPECT_TRUE(img.rgba.empty());
            continue;
        }
        ++valid;
        ASSERT_TRUE(ok) << error;
        Reference ref;
        ASSERT_TRUE(ReferenceDecode(ReadAll(e.path()), ref));
        ASSERT_EQ(img.width, ref.w);
        ASSERT_EQ(img.height, ref.h);
        ASSERT_EQ(img.rgba.size(), ref.rgba.size());
        // Ours keep the bottom row first; 16-bit samples may round either way.
        int tolerance = ref.sixteen ? 1 : 0, worst = 0;
        for (int y = 0; y < ref.h; ++y)
            for (int i = 0; i < ref.w * 4; ++i) {
                // Flips the row index: in a picture 32 rows high, reference row 0 is compared with
                // decoded row 31.
                int a = img.rgba[static_cast<size_t>(ref.h - 1 - y) * ref.w * 4 + i];
                int b = ref.rgba[static_cast<size_t>(y) * ref.w * 4 + i];
                worst = std::max(worst, std::abs(a - b));
            }
        EXPECT_LE(worst, tolerance);
    }
    // Without these counts, an empty or half-copied folder would pass with nothing compared.
    EXPECT_GE(valid, 150);
    EXPECT_EQ(corrupt, 14);
}

// ---- JPEG fixtures made with TurboJPEG ----

// Four quadrants of distinct colours with a gentle gradient, top row first.
std::vector<uint8_t> Pattern(int w, int h) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 3];
            // Red depends only on the left or right half and green only on the top or bottom half,
            // so a mirrored, flipped or channel-swapped decode shows up in the comparison.
            bool right = x >= w / 2, bottom = y >= h / 2;
            p[0] = static_cast<uint8_t>(right ? 220 : 30);
            p[1] = static_cast<uint8_t>(bottom ? 200 : 40);
            // Rises from 60 at the left edge to 158 at the right edge for a width of 64.
            p[2] = static_cast<uint8_t>(60 + (x * 100) / w);
        }
    return px;
}

std::vector<uint8_t> Jpeg(int w, int h, bool progressive) {
    tjhandle t = tjInitCompress();
    std::vector<uint8_t> src = Pattern(w, h);
    // A null buffer makes TurboJPEG allocate the output itself, so it has to be released with
    // tjFree after the copy.
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    int flags = progressive ? TJFLAG_PROGRESSIVE : 0;
    // Quality 95 without chroma subsampling keeps the colours close enough to the source for a
    // tight tolerance. The pitch of 0 means rows are packed without padding.
    EXPECT_EQ(tjCompress2(t, src.data(), w, 0, h, TJPF_RGB, &buf, &size, TJSAMP_444, 95, flags), 0);
    std::vector<uint8_t> out(buf, buf + size);
    tjFree(buf);
    tjDestroy(t);
    return out;
}

TEST(ImageCodec, BaselineAndProgressiveJpegDecodeUprightWithTheirColours) {
    for (bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        const int w = 64, h = 48;
        std::vector<uint8_t> file = Jpeg(w, h, progressive);
        // A progressive file carries a progressive frame marker (SOF2).
        bool sof2 = false;
        // Inside compressed data an FF byte is followed by 00 or a restart marker, so FF C2 does
        // not turn up there by chance.
        for (size_t i = 0; i + 1 < file.size(); ++i) sof2 |= file[i] == 0xFF && file[i + 1] == 0xC2;
        EXPECT_EQ(sof2, progressive);
        DecodedImage img;
        std::string error;
        ASSERT_TRUE(ImageCodec::Decode(file, img, error)) << error;
        ASSERT_EQ(img.width, w);
        ASSERT_EQ(img.height, h);
        std::vector<uint8_t> src = Pattern(w, h);
        int worst = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Away from the quadrant edges, where compression smears.
                if (std::abs(x - w / 2) < 3 || std::abs(y - h / 2) < 3) continue;
                const uint8_t* s = &src[(static_cast<size_t>(y) * w + x) * 3];
                const uint8_t* d = &img.rgba[(static_cast<size_t>(h - 1 - y) * w + x) * 4];
                for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(s[c]) - int(d[c])));
                // JPEG stores no alpha, so the decoder has to fill in opaque.
                EXPECT_EQ(d[3], 255);
            }
        EXPECT_LE(worst, 8);
    }
}

// Re-encodes a decoded suite picture, so tests built on it need the suite folder as well as a
// working decoder and encoder.
std::vector<uint8_t> ValidPng() {
    DecodedImage img;
    std::string error;
    EXPECT_TRUE(ImageCodec::DecodeFile((SuiteDir() / "basn6a08.png").string(), img, error)) << error;
    return ImageCodec::EncodePng(img.width, img.height, img.rgba);
}

TEST(ImageCodec, TruncatedFilesAreErrorsNeverHalfPictures) {
    for (const auto& [kind, file] : {std::pair{"png", ValidPng()}, std::pair{"jpeg", Jpeg(64, 48, false)},
                                     std::pair{"progressive jpeg", Jpeg(64, 48, true)}}) {
        // Also keeps the subtractions in the list below from wrapping around.
        ASSERT_GT(file.size(), 100u);
        // The cuts run from inside the signature, through the header (20 bytes of a PNG end right
        // after the width), to a file missing only its last byte.
        for (size_t keep : {size_t{4}, size_t{20}, file.size() / 3, file.size() / 2, file.size() - 20, file.size() - 1}) {
            SCOPED_TRACE(std::string(kind) + " cut to " + std::to_string(keep) + " of " + std::to_string(file.size()));
            std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<long>(keep));
            DecodedImage img;
            // A marker value: it must survive, which shows that a failed decode leaves the
            // caller's size untouched.
            img.width = 7;
            std::string error;
            EXPECT_FALSE(ImageCodec::Decode(cut, img, error));
            EXPECT_FALSE(error.empty());
            EXPECT_EQ(img.width, 7);
            EXPECT_TRUE(img.rgba.empty());
        }
    }
}

TEST(ImageCodec, AFlippedByteInsideTheImageDataIsACheckSumError) {
    std::vector<uint8_t> png = ValidPng();
    // The first IDAT chunk's data, a few bytes in.
    size_t pos = 8;
    while (pos + 8 < png.size() && std::memcmp(&png[pos + 4], "IDAT", 4) != 0) pos += 12 + Be32(&png[pos]);
    // If no IDAT was found, the test stops here instead of writing past the end.
    ASSERT_LT(pos + 20, png.size());
    // Skips the length and type, then goes 10 bytes into the data. The stored checksum is not
    // updated, so it no longer matches.
    png[pos + 8 + 10] ^= 0x40;
    DecodedImage img;
    std::string error;
    EXPECT_FALSE(ImageCodec::Decode(png, img, error));
    EXPECT_NE(error.find("PNG"), std::string::npos) << error;
}

// ---- hostile headers ----

void Chunk(std::vector<uint8_t>& f, const char* type, const std::vector<uint8_t>& data) {
    uint32_t n = static_cast<uint32_t>(data.size());
    // The length is written big-endian and counts the data alone.
    for (int s : {24, 16, 8, 0}) f.push_back(static_cast<uint8_t>(n >> s));
    // Taken after the length is written because the checksum covers type and data but not the
    // length.
    size_t start = f.size();
    f.insert(f.end(), type, type + 4);
    f.insert(f.end(), data.begin(), data.end());
    uLong crc = crc32(0, &f[start], static_cast<uInt>(4 + data.size()));
    for (int s : {24, 16, 8, 0}) f.push_back(static_cast<uint8_t>(crc >> s));
}

// A well-formed PNG whose header claims side × side grey pixels, with a few KB of image data.
std::vector<uint8_t> HugePng(uint32_t side) {
    std::vector<uint8_t> f = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr(13, 0);
    // Writes side big-endian into both width and height: 30000 becomes 00 00 75 30.
    for (int i = 0; i < 4; ++i) ihdr[i] = ihdr[4 + i] = static_cast<uint8_t>(side >> (24 - 8 * i));
    ihdr[8] = 8;  // 8-bit grey
    Chunk(f, "IHDR", ihdr);
    // The stream itself is valid but far too short for the header. At side 30000 a row takes 30001
    // bytes, so 200000 bytes hold only six full rows.
    std::vector<uint8_t> zeros(200000, 0), packed(compressBound(zeros.size()));
    // Goes in as the buffer's capacity and comes back as the compressed length.
    uLongf n = packed.size();
    compress(packed.data(), &n, zeros.data(), zeros.size());
    packed.resize(n);
    Chunk(f, "IDAT", packed);
    Chunk(f, "IEND", {});
    return f;
}

// A small valid JPEG whose frame header is rewritten to claim side × side.
std::vector<uint8_t> HugeJpeg(uint16_t side, bool progressive) {
    std::vector<uint8_t> f = Jpeg(64, 48, progressive);
    // Finds the baseline or progressive frame marker. After it come two length bytes and one
    // precision byte, which puts the height at i + 5 and the width at i + 7.
    for (size_t i = 0; i + 9 < f.size(); ++i)
        if (f[i] == 0xFF && (f[i + 1] == 0xC0 || f[i + 1] == 0xC2)) {
            f[i + 5] = f[i + 7] = static_cast<uint8_t>(side >> 8);
            f[i + 6] = f[i + 8] = static_cast<uint8_t>(side & 0xFF);
            break;
        }
    return f;
}

// Reports a high-water mark that never falls, so memory that was allocated and already freed again
// still shows in a difference. Linux gives it in kilobytes.
long PeakResidentKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

TEST(ImageCodec, HugeHeadersFromAFewKilobytesAreRefusedBeforeAnythingIsAllocated) {
    struct Case { std::string name; std::vector<uint8_t> file; };
    // 8193 is one more than the width of 8192 that the limits test accepts. A side of 6000 is
    // below that width, so that case has to fail on its 36 million pixels.
    std::vector<Case> cases = {{"png 30000", HugePng(30000)}, {"png 16384", HugePng(16384)},
                               {"jpeg 30000", HugeJpeg(30000, false)}, {"progressive jpeg 30000", HugeJpeg(30000, true)},
                               {"png 8193", HugePng(8193)}, {"png 6000 (36 megapixels)", HugePng(6000)}};
    // Measured after the files are built, so that making them does not count as growth.
    long before = PeakResidentKb();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_LT(c.file.size(), 8000u);
        DecodedImage img;
        std::string error;
        int w = 0, h = 0;
        // The size query and the full decode must both refuse, so neither passes on dimensions the
        // other rejects.
        EXPECT_FALSE(ImageCodec::ReadSize(c.file.data(), c.file.size(), w, h, error));
        EXPECT_FALSE(ImageCodec::Decode(c.file, img, error));
        EXPECT_NE(error.find("accepted"), std::string::npos) << error;
        // The decoder's own buffers stayed small: nothing was sized from the header.
        EXPECT_LT(ImageCodec::LastDecodePeakBytes(), 1u << 20);
    }
    // And the process did not grow: a decoded 30000² picture would be 3.6 GB.
    EXPECT_LT(PeakResidentKb() - before, 64 * 1024);
}

TEST(ImageCodec, PicturesAtTheLimitsDecode) {
    DecodedImage img;
    std::string error;
    // Two rows are enough to test the widest side: 8192 * 2 * 4 is only 65536 bytes of pixels.
    std::vector<uint8_t> wide = ImageCodec::EncodePng(8192, 2, std::vector<uint8_t>(8192 * 2 * 4, 128));
    EXPECT_TRUE(ImageCodec::Decode(wide, img, error)) << error;
    EXPECT_EQ(img.width, 8192);
}

TEST(ImageCodec, FilesOverTheSizeLimitAreRefusedUnreadAndTheFormatIsToldByTheBytes) {
    TempDir tmp;
    DecodedImage img;
    std::string error;
    // Sparse: 65 MB that take no room on the disk.
    std::string big = tmp.File("big.png");
    { std::ofstream(big) << "\x89PNG"; }
    // The stream above is closed by its own block first, so nothing is written after the resize.
    fs::resize_file(big, 65ull << 20);
    EXPECT_FALSE(ImageCodec::DecodeFile(big, img, error));
    EXPECT_NE(error.find("bytes"), std::string::npos) << error;

    std::string text = tmp.Write("holiday.png", "these are my holiday notes, not a picture");
    EXPECT_FALSE(ImageCodec::DecodeFile(text, img, error));
    EXPECT_NE(error.find("not a PNG or JPEG"), std::string::npos) << error;

    // The reverse case: JPEG bytes under a .png name must decode, because the content decides and
    // not the extension.
    std::vector<uint8_t> jpeg = Jpeg(16, 16, false);
    std::string named = tmp.Write("photo.png", std::string(jpeg.begin(), jpeg.end()));
    EXPECT_TRUE(ImageCodec::DecodeFile(named, img, error)) << error;
    EXPECT_EQ(img.width, 16);

    EXPECT_FALSE(ImageCodec::DecodeFile(tmp.File("missing.png"), img, error));
}

TEST(ImageCodec, EncodedPngDecodesToTheSamePixels) {
    std::vector<uint8_t> px(5 * 3 * 4);
    // Varies all four channels, alpha included, and wraps past 255 from i = 37, where 259 becomes
    // 3.
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i * 7);
    std::vector<uint8_t> png = ImageCodec::EncodePng(5, 3, px);
    DecodedImage img;
    std::string error;
    ASSERT_TRUE(ImageCodec::Decode(png, img, error)) << error;
    // Encoder and decoder share the same row order, so no flip is needed here.
    EXPECT_EQ(img.rgba, px);
    EXPECT_TRUE(ImageCodec::EncodePng(0, 3, {}).empty());
    // A 2 by 2 picture needs 16 bytes and px holds 60; a mismatch gives an empty result, as does
    // the zero width above.
    EXPECT_TRUE(ImageCodec::EncodePng(2, 2, px).empty());
}

}  // namespace
}  // namespace ct::test
