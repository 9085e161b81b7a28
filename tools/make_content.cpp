// make_content: writes the game's generated models, textures and sounds into the assets folder.
//
//   make_content [--seed N] [--out DIR] [--only meshes|textures|sounds|video] [--list]
//
//   --seed N   seed of every random choice (default 1, the seed of the committed files); the same
//              seed writes the same files again (bit for bit with the same compiler and maths
//              library: the random numbers are our own, the sines and exponentials the system's)
//   --out DIR  assets folder to write into (default: the source tree's assets/); files go to
//              DIR/meshes/*.json, DIR/textures/*.png, DIR/sounds/*.wav and the menu's film
//              DIR/StreamingAssets/intro.mp4 (MPEG-4 by libavcodec, written bit-exact), replacing
//              older ones
//   --only K   write one kind only
//   --list     print what would be written, write nothing
//
// Everything is procedural: noise, shapes and synthesis in src/content. Nothing is copied in.
#include <spng.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "content/IntroFilm.h"
#include "content/MeshLibrary.h"
#include "content/SoundGenerator.h"
#include "content/TextureGenerator.h"

namespace fs = std::filesystem;
using namespace ct::content;

namespace {

bool WritePng(const fs::path& path, const Image& img) {
    std::vector<uint8_t> rgba = img.ToRgba8();
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    if (!ctx) return false;
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{};
    ihdr.width = static_cast<uint32_t>(img.width());
    ihdr.height = static_cast<uint32_t>(img.height());
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    spng_set_ihdr(ctx, &ihdr);
    int rc = spng_encode_image(ctx, rgba.data(), rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    size_t len = 0;
    int err = 0;
    void* buf = rc == 0 ? spng_get_png_buffer(ctx, &len, &err) : nullptr;
    bool ok = buf != nullptr;
    if (ok) {
        std::ofstream out(path, std::ios::binary);
        out.write(static_cast<const char*>(buf), static_cast<std::streamsize>(len));
        ok = static_cast<bool>(out);
    }
    std::free(buf);
    spng_ctx_free(ctx);
    return ok;
}

// The film as MPEG-4 Part 2 in an MP4 file: the encoder and muxer ship with every libavcodec, and
// in bit-exact mode with one thread the same frames give the same bytes.
bool WriteFilm(const fs::path& path) {
    const int W = IntroFilm::WIDTH, H = IntroFilm::HEIGHT;
    AVFormatContext* fmt = nullptr;
    if (avformat_alloc_output_context2(&fmt, nullptr, "mp4", path.string().c_str()) < 0 || !fmt) return false;
    fmt->flags |= AVFMT_FLAG_BITEXACT;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    AVStream* st = codec ? avformat_new_stream(fmt, nullptr) : nullptr;
    AVCodecContext* enc = st ? avcodec_alloc_context3(codec) : nullptr;
    bool ok = enc != nullptr;
    SwsContext* sws = nullptr;
    AVFrame* frame = av_frame_alloc();
    AVPacket* pkt = av_packet_alloc();
    if (ok) {
        enc->width = W;
        enc->height = H;
        enc->pix_fmt = AV_PIX_FMT_YUV420P;
        enc->time_base = {1, IntroFilm::FPS};
        enc->framerate = {IntroFilm::FPS, 1};
        enc->gop_size = 12;
        enc->bit_rate = 500000;
        enc->thread_count = 1;
        enc->flags |= AV_CODEC_FLAG_BITEXACT | AV_CODEC_FLAG_GLOBAL_HEADER;
        ok = avcodec_open2(enc, codec, nullptr) >= 0 && avcodec_parameters_from_context(st->codecpar, enc) >= 0;
        st->time_base = enc->time_base;
    }
    if (ok) ok = avio_open(&fmt->pb, path.string().c_str(), AVIO_FLAG_WRITE) >= 0;
    if (ok) ok = avformat_write_header(fmt, nullptr) >= 0;
    if (ok) {
        sws = sws_getContext(W, H, AV_PIX_FMT_RGBA, W, H, AV_PIX_FMT_YUV420P, SWS_BICUBIC | SWS_BITEXACT | SWS_ACCURATE_RND,
                             nullptr, nullptr, nullptr);
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = W;
        frame->height = H;
        ok = sws && av_frame_get_buffer(frame, 0) >= 0;
    }
    auto drain = [&](bool flush) {
        if (flush) avcodec_send_frame(enc, nullptr);
        while (avcodec_receive_packet(enc, pkt) >= 0) {
            av_packet_rescale_ts(pkt, enc->time_base, st->time_base);
            pkt->stream_index = st->index;
            av_interleaved_write_frame(fmt, pkt);
        }
    };
    for (int i = 0; ok && i < IntroFilm::FRAMES; ++i) {
        std::vector<uint8_t> rgba = IntroFilm::Frame(i).ToRgba8();
        const uint8_t* src[1] = {rgba.data()};
        int stride[1] = {W * 4};
        ok = av_frame_make_writable(frame) >= 0;
        sws_scale(sws, src, stride, 0, H, frame->data, frame->linesize);
        frame->pts = i;
        ok = ok && avcodec_send_frame(enc, frame) >= 0;
        drain(false);
    }
    if (ok) {
        drain(true);
        ok = av_write_trailer(fmt) >= 0;
    }
    if (fmt->pb) avio_closep(&fmt->pb);
    sws_freeContext(sws);
    av_packet_free(&pkt);
    av_frame_free(&frame);
    avcodec_free_context(&enc);
    avformat_free_context(fmt);
    return ok;
}

int Usage() {
    std::cerr << "usage: make_content [--seed N] [--out DIR] [--only meshes|textures|sounds|video] [--list]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    uint64_t seed = 1;
    fs::path out = CT_ASSETS_DIR;
    std::string only;
    bool list = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--seed" && i + 1 < argc) seed = std::stoull(argv[++i]);
        else if (a == "--out" && i + 1 < argc) out = argv[++i];
        else if (a == "--only" && i + 1 < argc) only = argv[++i];
        else if (a == "--list") list = true;
        else return Usage();
    }
    if (!only.empty() && only != "meshes" && only != "textures" && only != "sounds" && only != "video") return Usage();
    auto wanted = [&](const char* kind) { return only.empty() || only == kind; };
    int written = 0, failed = 0;
    auto report = [&](const fs::path& p, bool ok) {
        std::cout << (ok ? "wrote " : "FAILED ") << p.string() << "\n";
        (ok ? written : failed)++;
    };

    if (wanted("meshes")) {
        fs::create_directories(out / "meshes");
        for (const auto& m : MeshLibrary(seed).All()) {
            fs::path p = out / "meshes" / (m.name + ".json");
            if (list) { std::cout << p.string() << "  (" << m.mesh->vertexCount() << " vertices)\n"; continue; }
            nlohmann::json j = MeshLibrary::ToJson(*m.mesh);
            j["texture"] = "textures/" + m.texture + ".png";
            std::ofstream f(p);
            f << j.dump() << "\n";
            report(p, static_cast<bool>(f));
        }
    }
    if (wanted("textures")) {
        fs::create_directories(out / "textures");
        for (const auto& t : TextureGenerator(seed).All()) {
            fs::path p = out / "textures" / (t.name + ".png");
            if (list) { std::cout << p.string() << "  (" << t.image.width() << "x" << t.image.height() << ")\n"; continue; }
            report(p, WritePng(p, t.image));
        }
    }
    if (wanted("sounds")) {
        fs::create_directories(out / "sounds");
        for (const auto& s : SoundGenerator(seed).All()) {
            fs::path p = out / "sounds" / (s.name + ".wav");
            if (list) { std::cout << p.string() << "  (" << s.clip->length << " s" << (s.loop ? ", loop" : "") << ")\n"; continue; }
            bool ok = true;
            try {
                s.clip->SaveWav(p.string());
            } catch (const std::exception& e) {
                std::cerr << e.what() << "\n";
                ok = false;
            }
            report(p, ok);
        }
    }
    if (wanted("video")) {
        fs::create_directories(out / "StreamingAssets");
        fs::path p = out / "StreamingAssets" / "intro.mp4";
        if (list) std::cout << p.string() << "  (" << IntroFilm::FRAMES << " frames)\n";
        else report(p, WriteFilm(p));
    }
    if (!list) std::cout << written << " files written" << (failed ? ", " + std::to_string(failed) + " failed" : "") << "\n";
    return failed ? 1 : 0;
}
