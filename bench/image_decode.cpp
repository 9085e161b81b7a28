// Picture decoding: a 2048 × 2048 PNG and JPEG (the size of a phone photo scaled for a texture),
// and what refusing a hostile header costs next to it. Counters: megapixels_per_s for the
// decodes; peak_bytes, the decoder's own high-water mark, for the refusal of a PNG that claims
// 30000 × 30000 pixels in a few kilobytes.
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include "platform/storage.h"

namespace {

using namespace ct;

std::vector<uint8_t> Pixels(int w, int h) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = static_cast<uint8_t>(x * 255 / w);
            p[1] = static_cast<uint8_t>(y * 255 / h);
            p[2] = static_cast<uint8_t>((x ^ y) & 0xFF);
            p[3] = 255;
        }
    return px;
}

void BM_DecodePng(benchmark::State& state) {
    const int side = 2048;
    std::vector<uint8_t> file = ImageCodec::EncodePng(side, side, Pixels(side, side));
    for (auto _ : state) {
        DecodedImage img;
        std::string error;
        benchmark::DoNotOptimize(ImageCodec::Decode(file, img, error));
    }
    state.counters["megapixels_per_s"] =
        benchmark::Counter(static_cast<double>(side) * side / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DecodePng)->Unit(benchmark::kMillisecond);

void BM_DecodeJpeg(benchmark::State& state) {
    const int side = 2048;
    std::vector<uint8_t> px = Pixels(side, side);
    tjhandle t = tjInitCompress();
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    int flags = state.range(0) ? TJFLAG_PROGRESSIVE : 0;
    tjCompress2(t, px.data(), side, 0, side, TJPF_RGBA, &buf, &size, TJSAMP_420, 90, flags);
    std::vector<uint8_t> file(buf, buf + size);
    tjFree(buf);
    tjDestroy(t);
    for (auto _ : state) {
        DecodedImage img;
        std::string error;
        benchmark::DoNotOptimize(ImageCodec::Decode(file, img, error));
    }
    state.counters["megapixels_per_s"] =
        benchmark::Counter(static_cast<double>(side) * side / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DecodeJpeg)->Arg(0)->Arg(1)->ArgName("progressive")->Unit(benchmark::kMillisecond);

uint32_t Crc32(const uint8_t* p, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

void BM_RefuseHugeHeader(benchmark::State& state) {
    // A real 64 × 64 PNG whose header is rewritten to claim 30000 × 30000, checksum mended.
    std::vector<uint8_t> file = ImageCodec::EncodePng(64, 64, Pixels(64, 64));
    for (int i = 0; i < 8; ++i) file[16 + i] = static_cast<uint8_t>((30000u >> (24 - 8 * (i % 4))) & 0xFF);
    uint32_t crc = Crc32(&file[12], 17);
    for (int i = 0; i < 4; ++i) file[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    uint64_t peak = 0;
    for (auto _ : state) {
        DecodedImage img;
        std::string error;
        benchmark::DoNotOptimize(ImageCodec::Decode(file, img, error));
        peak = std::max(peak, ImageCodec::LastDecodePeakBytes());
    }
    state.counters["peak_bytes"] = static_cast<double>(peak);
    state.counters["file_bytes"] = static_cast<double>(file.size());
}
BENCHMARK(BM_RefuseHugeHeader)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
