// Plays `videoName` from the packaged streaming-assets folder on its video player, from the
// first frame on.
#pragma once

#include <string>

#include "platform/video.h"

namespace ct {

class VideoBG : public Component {
public:
    Ref<VideoPlayer> videoPlayer;
    std::string videoName = "intro.mp4";

    void Start() override;
    static void Describe(Schema<VideoBG>& s);
};

}  // namespace ct
