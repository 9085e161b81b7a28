// The video player on the committed menu film, decoded by FFmpeg on its worker.
#include <gtest/gtest.h>

#include "platform/video.h"
#include "support/TempDir.h"

namespace ct::test {
namespace {

// Plays a short film through a `VideoPlayer` into a `RawImage`, stepping a world by fixed
// sixtieths of a second. `SetUp` builds the pair but starts nothing, so a test sets its options
// first, then calls `Play` and lets `Run` advance time. Before each step of a playing film `Run`
// waits for the decoder, which keeps the results independent of the machine's speed.
constexpr float DT = 1.0f / 60.0f;

struct Video : ::testing::Test {
    std::unique_ptr<World> w;
    VideoPlayer* vp = nullptr;
    RawImage* img = nullptr;
    void SetUp() override {
        WorldOptions o;
        o.logToStderr = false;
        w = std::make_unique<World>(o);
        GameObject* go = w->CreateGameObject("Video");
        auto* rt = go->AddComponent<RectTransform>();
        rt->sizeDelta = {720, 720};
        img = go->AddComponent<RawImage>();
        vp = go->AddComponent<VideoPlayer>();
        // Off so that a test can still change the url, looping or aspect before it calls `Play`.
        vp->playOnAwake = false;
        vp->url = StreamingAssetsPath(*w) + "/intro.mp4";
    }
    // Frames with the decoder always ahead, as a person's machine keeps it.
    void Run(float seconds) {
        // Rounded, not cut: a quotient such as 29.999 must give 30 frames.
        for (int i = 0; i < static_cast<int>(std::lround(seconds / DT)); ++i) {
            if (vp->isPlaying()) vp->AwaitPicture(std::chrono::seconds(10));
            w->Step(DT);
        }
    }
};

TEST_F(Video, TheFilmPlaysIntoTheRawImageAndLoops) {
    vp->Play();
    Run(DT);
    ASSERT_TRUE(vp->isPrepared());
    EXPECT_EQ(vp->width(), 384);
    EXPECT_EQ(vp->height(), 216);
    EXPECT_NEAR(vp->length(), 4.0, 0.1);
    ASSERT_NE(img->texture, nullptr);
    EXPECT_EQ(img->texture, vp->texture());
    // A copy of the pixels, to compare with the texture's later content.
    std::vector<uint8_t> first = vp->texture()->rawData();
    // Dusk: the top of the picture is a dark blue sky.
    Color top = vp->texture()->GetPixel(10, 210);
    EXPECT_GT(top.b, top.r);
    Run(1);
    EXPECT_NE(vp->texture()->rawData(), first) << "a second later the picture has moved on";
    // About 5.5 s have now run on a film of about 4 s, so a player that is still playing has
    // started over.
    Run(4.5f);
    EXPECT_TRUE(vp->isPlaying()) << "looping";
    EXPECT_GT(vp->framesShown(), 96 + 12);
}

TEST_F(Video, FitOutsideCoversTheRectangleAndCropsTheSides) {
    vp->aspectRatio = VideoAspectRatio::FitOutside;
    vp->Play();
    Run(DT);
    ASSERT_TRUE(vp->isPrepared());
    // Scaled to the height of 720, the 384 x 216 picture is 1280 wide and 720 of that shows:
    // 0.5625 of the width, with 0.21875 cut from each side.
    float visible = (720.0f / 720.0f) / (384.0f / 216.0f);
    EXPECT_NEAR(img->uvRect.width, visible, 1e-4f);
    EXPECT_NEAR(img->uvRect.x, (1 - visible) / 2, 1e-4f);
    EXPECT_FLOAT_EQ(img->uvRect.height, 1);
    vp->aspectRatio = VideoAspectRatio::Stretch;
    Run(DT);
    EXPECT_FLOAT_EQ(img->uvRect.width, 1);
}

TEST_F(Video, WithoutLoopingItStopsOnItsLastPicture) {
    vp->isLooping = false;
    vp->Play();
    Run(5);
    EXPECT_FALSE(vp->isPlaying());
    // More than 96 pictures would mean a second pass; 80 or fewer, an early stop.
    EXPECT_LE(vp->framesShown(), 96);
    EXPECT_GT(vp->framesShown(), 80);
}

TEST_F(Video, AFileThatIsNotAFilmIsOneErrorAndNoPicture) {
    TempDir dir;
    vp->url = dir.Write("broken.mp4", "this is not a film");
    vp->Play();
    Run(0.5f);
    EXPECT_FALSE(vp->isPlaying());
    EXPECT_EQ(img->texture, nullptr);
    // Counted over half a second of frames, so an error repeated in each frame fails the test.
    int errors = 0;
    for (auto& e : w->log.Entries()) errors += e.level == LogLevel::Error;
    EXPECT_EQ(errors, 1);
}

}  // namespace
}  // namespace ct::test
