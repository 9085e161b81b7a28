// Stretches its own raw image over its parent and has the video player cover it, keeping the
// picture's proportions and cropping the overflow.
#pragma once

#include "platform/video.h"

namespace ct {

class VideoBGAutoFit : public Component {
public:
    Ref<VideoPlayer> videoPlayer;
    Ref<RawImage> rawImage;
    Ref<RectTransform> rectTransform;

    void Awake() override;
    void Start() override;
    static void Describe(Schema<VideoBGAutoFit>& s);
};

}  // namespace ct
