extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/video.h"

namespace ct {

// The StreamingAssets folder beside build.json. The path is put together without checking that the
// folder exists.
std::string StreamingAssetsPath(World& w) {
    return (std::filesystem::path(w.assets.Resolve("build.json")).parent_path() / "StreamingAssets").string();
}

void VideoPlayer::Describe(Schema<VideoPlayer>& s) {
    s.Field("url", &VideoPlayer::url);
    s.Field("playOnAwake", &VideoPlayer::playOnAwake);
    s.Field("isLooping", &VideoPlayer::isLooping);
    s.Field("aspectRatio", &VideoPlayer::aspectRatio);
    s.Field("targetImage", &VideoPlayer::targetImage);
    s.Operation("Play", &VideoPlayer::Play);
    s.Operation("Pause", &VideoPlayer::Pause);
    s.Operation("Stop", &VideoPlayer::Stop);
}

// The decoding thread: keeps up to `ahead` pictures ready, each with its time on a clock that
// keeps running over loops.
struct VideoPlayer::Decoder {
    struct Picture {
        double time = 0;
        std::vector<uint8_t> rgba;  // bottom row first
    };
    // Bounds the memory: a 1920 x 1080 picture takes 8294400 bytes, so four waiting ones take
    // about 33 MB. One more can be held by a thread blocked in Push.
    static constexpr size_t ahead = 4;

    std::string path;
    bool loop = true;
    int width = 0, height = 0;
    // In seconds; stays 0 when neither the stream nor the container states a duration.
    double length = 0;
    // Written before `finished` is set and read after `finished` is seen true; that order is what
    // lets the frame thread read it without the lock.
    std::string error;
    // Set once width, height and length have their values. Readers test it first and may then use
    // those without the lock.
    std::atomic<bool> opened{false};
    std::atomic<bool> finished{false};

    // Guards pictures and quit. The one condition variable serves both Push, waiting for room, and
    // AwaitPicture, waiting for a picture, which is why it is signalled with notify_all.
    std::mutex m;
    std::condition_variable cv;
    std::deque<Picture> pictures;
    bool quit = false;
    std::thread thread;

    AVFormatContext* fmt = nullptr;
    AVCodecContext* codec = nullptr;
    SwsContext* sws = nullptr;
    int stream = -1;

    // The thread uses the FFmpeg objects until Run returns, so it is told to quit, woken from a
    // possible wait in Push and joined before anything is freed.
    ~Decoder() {
        {
            std::lock_guard lock(m);
            quit = true;
        }
        cv.notify_all();
        if (thread.joinable()) thread.join();
        if (sws) sws_freeContext(sws);
        if (codec) avcodec_free_context(&codec);
        if (fmt) avformat_close_input(&fmt);
    }

    // Runs on the decoding thread, so a slow file does not hold up a frame. On failure, whatever
    // was already allocated stays in the members for the destructor to free.
    bool Open() {
        // The player reports what went wrong itself, once; FFmpeg's own chatter stays out of the log.
        av_log_set_level(AV_LOG_FATAL);
        if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) return Fail("cannot open the file");
        if (avformat_find_stream_info(fmt, nullptr) < 0) return Fail("no stream information");
        const AVCodec* dec = nullptr;
        stream = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, &dec, 0);
        if (stream < 0 || !dec) return Fail("no video stream that can be decoded");
        codec = avcodec_alloc_context3(dec);
        avcodec_parameters_to_context(codec, fmt->streams[stream]->codecpar);
        codec->thread_count = 2;
        if (avcodec_open2(codec, dec, nullptr) < 0) return Fail("the decoder would not open");
        width = codec->width;
        height = codec->height;
        if (width <= 0 || height <= 0) return Fail("the picture has no size");
        AVStream* st = fmt->streams[stream];
        // Durations count in units of the time base: 250 units of 1/25 s are 10 seconds. The
        // container's value, in units of AV_TIME_BASE, is the second choice.
        if (st->duration != AV_NOPTS_VALUE) length = static_cast<double>(st->duration) * av_q2d(st->time_base);
        else if (fmt->duration != AV_NOPTS_VALUE) length = static_cast<double>(fmt->duration) / AV_TIME_BASE;
        // Source and target size are equal; what changes is the pixel format.
        sws = sws_getContext(width, height, codec->pix_fmt, width, height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!sws) return Fail("no conversion to RGBA");
        opened = true;
        return true;
    }

    // Marks the decoder finished so that AwaitPicture does not sit out its whole limit. Returns
    // false so that Open can return its result directly.
    bool Fail(const std::string& what) {
        error = what;
        std::lock_guard lock(m);
        finished = true;
        cv.notify_all();
        return false;
    }

    // Waits for room; false when the player is going away.
    bool Push(Picture p) {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return quit || pictures.size() < ahead; });
        if (quit) return false;
        pictures.push_back(std::move(p));
        cv.notify_all();
        return true;
    }

    // Feeds one packet, then takes out every picture the decoder has ready, and repeats. Emptying
    // the decoder each time makes room for the next packet. Push slows the thread to the pace of
    // playback.
    void Run() {
        if (!Open()) return;
        AVPacket* pkt = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        AVStream* st = fmt->streams[stream];
        double tb = av_q2d(st->time_base);
        double start = st->start_time != AV_NOPTS_VALUE ? static_cast<double>(st->start_time) * tb : 0;
        double frameStep = st->avg_frame_rate.num > 0 ? 1.0 / av_q2d(st->avg_frame_rate) : 1.0 / 25;
        // Added to every timestamp of the current pass. With three pictures at 0, 0.04 and 0.08 s
        // and a step of 0.04, the second pass starts at 0.12, so times keep rising and LateUpdate
        // needs to know nothing of loops.
        double loopOffset = 0, lastTime = 0;
        bool draining = false;
        int shown = 0;
        for (;;) {
            {
                // Packets of other streams yield no picture and so never reach the quit test in
                // Push; this one covers them.
                std::lock_guard lock(m);
                if (quit) break;
            }
            if (!draining) {
                int rc = av_read_frame(fmt, pkt);
                if (rc < 0) {
                    draining = true;
                    // A null packet starts draining: the decoder gives out the pictures it still
                    // holds and then reports AVERROR_EOF. Without it, the last pictures of the
                    // file could be lost.
                    avcodec_send_packet(codec, nullptr);
                } else {
                    if (pkt->stream_index == stream) avcodec_send_packet(codec, pkt);
                    av_packet_unref(pkt);
                }
            }
            bool stop = false;
            for (;;) {
                int rc = avcodec_receive_frame(codec, frame);
                if (rc == AVERROR(EAGAIN)) break;
                if (rc == AVERROR_EOF) {
                    // A stream that has given no picture ends here even when looping, since
                    // starting it over would go on forever without result.
                    if (!loop || shown == 0) {
                        stop = true;
                        break;
                    }
                    // Start over: the clock goes on from the end of the last picture.
                    loopOffset = lastTime + frameStep;
                    av_seek_frame(fmt, stream, st->start_time != AV_NOPTS_VALUE ? st->start_time : 0, AVSEEK_FLAG_BACKWARD);
                    // After draining, the decoder accepts no packets until it is flushed.
                    avcodec_flush_buffers(codec);
                    draining = false;
                    break;
                }
                if (rc < 0) {
                    stop = true;
                    break;
                }
                int64_t ts = frame->best_effort_timestamp;
                Picture p;
                // Timestamps need not start at zero: with a stream start of 1.5 s, a picture
                // stamped 1.54 s gets 0.04.
                p.time = loopOffset + (ts != AV_NOPTS_VALUE ? static_cast<double>(ts) * tb - start : shown * frameStep);
                lastTime = p.time;
                p.rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
                // Written bottom row first, as textures are stored, by starting at the last row.
                size_t row = static_cast<size_t>(width) * 4;
                // For a picture 4 pixels wide and 3 high a row has 16 bytes: writing starts at
                // offset 32, and the negative stride leads on to 16 and 0.
                uint8_t* dst[4] = {p.rgba.data() + row * static_cast<size_t>(height - 1), nullptr, nullptr, nullptr};
                int stride[4] = {-static_cast<int>(row), 0, 0, 0};
                sws_scale(sws, frame->data, frame->linesize, 0, height, dst, stride);
                av_frame_unref(frame);
                ++shown;
                if (!Push(std::move(p))) {
                    stop = true;
                    break;
                }
            }
            if (stop) break;
        }
        av_frame_free(&frame);
        av_packet_free(&pkt);
        std::lock_guard lock(m);
        finished = true;
        cv.notify_all();
    }
};

VideoPlayer::VideoPlayer() = default;
// Defined here, where Decoder is a complete type and decoder_ can be destroyed.
VideoPlayer::~VideoPlayer() = default;

bool VideoPlayer::isPrepared() const { return decoder_ && decoder_->opened; }
int VideoPlayer::width() const { return isPrepared() ? decoder_->width : 0; }
int VideoPlayer::height() const { return isPrepared() ? decoder_->height : 0; }
double VideoPlayer::length() const { return isPrepared() ? decoder_->length : 0; }

void VideoPlayer::Start() {
    if (playOnAwake && !url.empty()) Play();
}

// With the same url the existing decoder is kept, so Play after Pause goes on from where the clock
// stopped. An empty url just records the wish to play.
void VideoPlayer::Play() {
    playing_ = true;
    if (!url.empty() && (!decoder_ || openedUrl_ != url)) Open();
}

// Resetting decoder_ first joins the old thread, which can take a moment.
void VideoPlayer::Open() {
    decoder_.reset();
    failed_ = false;
    clock_ = 0;
    openedUrl_ = url;
    decoder_ = std::make_unique<Decoder>();
    decoder_->path = std::filesystem::path(url).is_absolute() ? url : world().assets.Resolve(url);
    // Path and loop flag are copied before the thread starts, since it reads them without a lock.
    // A later change of isLooping takes effect at the next Open.
    decoder_->loop = isLooping;
    Decoder* d = decoder_.get();
    // The raw pointer stays valid because Decoder's destructor joins this thread.
    d->thread = std::thread([d] { d->Run(); });
}

// True when a picture is waiting or decoding has ended, which includes a failure to open; false on
// timeout or without a decoder.
bool VideoPlayer::AwaitPicture(std::chrono::milliseconds limit) {
    if (!decoder_) return false;
    Decoder& d = *decoder_;
    std::unique_lock lock(d.m);
    return d.cv.wait_for(lock, limit, [&] { return !d.pictures.empty() || d.finished.load(); });
}

void VideoPlayer::Pause() { playing_ = false; }

// Unlike Pause, drops the decoder and its waiting pictures, so the next Play opens the file again
// from the start.
void VideoPlayer::Stop() {
    playing_ = false;
    decoder_.reset();
    openedUrl_.clear();
    clock_ = 0;
}

void VideoPlayer::OnDisable() { Pause(); }

// FitOutside fills the area and crops the video evenly on two sides. A 16:9 video in a 4:3 area
// shows 0.75 of its width, from u = 0.125; a 4:3 video in a 16:9 area shows 0.75 of its height,
// from v = 0.125. Otherwise the whole picture is stretched over the area.
void VideoPlayer::ApplyAspect() {
    RawImage* img = targetImage ? targetImage.get() : GetComponent<RawImage>();
    if (!img) return;
    if (texture_) img->texture = texture_;
    Rect uv{0, 0, 1, 1};
    RectTransform* rt = img->rectTransform();
    if (aspectRatio == VideoAspectRatio::FitOutside && rt && width() > 0 && height() > 0) {
        Rect r = rt->rect();
        if (r.width > 0 && r.height > 0) {
            float video = static_cast<float>(width()) / static_cast<float>(height());
            float area = r.width / r.height;
            if (video > area) uv = Rect((1 - area / video) / 2, 0, area / video, 1);
            else uv = Rect(0, (1 - video / area) / 2, 1, video / area);
        }
    }
    img->uvRect = uv;
}

void VideoPlayer::LateUpdate() {
    // Play() may come before the url is set (another component of the object sets it in its Start).
    if (playing_ && !failed_ && !url.empty() && (!decoder_ || openedUrl_ != url)) Open();
    if (!decoder_) return;
    Decoder& d = *decoder_;
    if (d.finished && !d.error.empty() && !failed_) {
        failed_ = true;
        playing_ = false;
        log().Error("VideoPlayer: cannot play '" + url + "': " + d.error);
        return;
    }
    if (!playing_ || !d.opened) return;
    // The clock stands still while paused or while the file is being opened, and the world's time
    // scale does not affect it.
    clock_ += world().time.unscaledDeltaTime;
    Decoder::Picture due;
    bool have = false;
    {
        std::lock_guard lock(d.m);
        // The newest picture whose time has come; the very first one shows at once.
        while (!d.pictures.empty() && (d.pictures.front().time <= clock_ || framesShown_ == 0)) {
            // Each due picture replaces the one before, so late ones are skipped. At clock 0.10
            // with 0.04, 0.08 and 0.12 waiting, 0.08 is shown, 0.04 is dropped and 0.12 stays.
            due = std::move(d.pictures.front());
            d.pictures.pop_front();
            have = true;
            if (framesShown_ == 0) break;
        }
        // Playback ends once the decoder is done and its last picture has been taken in an earlier
        // frame.
        if (!have && d.pictures.empty() && d.finished) playing_ = false;
    }
    if (have) {
        // Taking pictures made room, so a decoding thread waiting in Push can go on.
        d.cv.notify_all();
        if (!texture_ || texture_->width() != d.width || texture_->height() != d.height) {
            texture_ = std::make_shared<Texture2D>(d.width, d.height);
            texture_->name = "Video";
            texture_->wrapMode = TextureWrapMode::Clamp;
        }
        // The buffer is moved, not copied; it has the texture's size because both come from the
        // decoder's width and height.
        texture_->rawData() = std::move(due.rgba);
        texture_->Apply();
        ++framesShown_;
    }
    ApplyAspect();
}

CT_COMPONENT(VideoPlayer)

}  // namespace ct
