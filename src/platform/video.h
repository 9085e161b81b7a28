// Video: a player that decodes a movie file into a texture shown by a raw image.
//
//   auto* vp = go->GetComponent<VideoPlayer>();
//   vp->url = StreamingAssetsPath(world()) + "/intro.mp4";
//   vp->aspectRatio = VideoAspectRatio::FitOutside;
//   vp->Play();
//
// Contract:
// - Decoding runs on a worker thread (FFmpeg's libavformat, libavcodec, libswscale), a few frames
//   ahead; each frame (LateUpdate) the frame thread copies the picture due at the playback clock
//   into `texture()` and gives it to the target raw image. The clock is unscaled time: a paused
//   game does not freeze its menu's background.
// - With isLooping the movie starts over at its end; without, it stops on its last picture.
// - Aspect modes act on the raw image's uvRect: Stretch shows the whole picture in the element's
//   rectangle; FitOutside keeps the picture's proportions and covers the whole rectangle,
//   cropping the overflow evenly on both sides.
// - A file that cannot be opened or decoded is logged as an error once; the player then stays
//   stopped and draws nothing new.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "core.h"
#include "render.h"
#include "ui.h"

namespace ct {

enum class VideoAspectRatio { Stretch, FitOutside };
inline std::vector<std::string> EnumNames(VideoAspectRatio) { return {"Stretch", "FitOutside"}; }

// The app's read-only packaged folder of files opened by path (movies): assets/StreamingAssets.
std::string StreamingAssetsPath(World& w);

class VideoPlayer : public Component {
public:
    std::string url;  // absolute, or under the assets folder
    bool playOnAwake = true;
    bool isLooping = true;
    VideoAspectRatio aspectRatio = VideoAspectRatio::Stretch;
    Ref<RawImage> targetImage;  // its own object's raw image when unset
    static void Describe(Schema<VideoPlayer>& s);

    VideoPlayer();
    ~VideoPlayer() override;
    // Starts (or carries on); with no url yet, playback starts once one is set.
    void Play();
    void Pause();
    void Stop();
    bool isPlaying() const { return playing_; }
    // The file is open and its size and length are known.
    bool isPrepared() const;
    int width() const;
    int height() const;
    double length() const;       // seconds
    double time() const { return clock_; }
    // Pictures shown so far (counting each new one copied into the texture).
    int64_t framesShown() const { return framesShown_; }
    std::shared_ptr<Texture2D> texture() const { return texture_; }
    // Blocks until the decoder has a picture ready (or has ended); false when none came within
    // `limit`. For tests and benchmarks, so that stepping frames never outruns the decoder.
    bool AwaitPicture(std::chrono::milliseconds limit);

    void Start() override;
    void LateUpdate() override;
    void OnDisable() override;

private:
    struct Decoder;
    void ApplyAspect();
    void Open();
    std::unique_ptr<Decoder> decoder_;
    std::shared_ptr<Texture2D> texture_;
    std::string openedUrl_;
    bool playing_ = false;
    bool failed_ = false;
    double clock_ = 0;
    int64_t framesShown_ = 0;
};

}  // namespace ct
