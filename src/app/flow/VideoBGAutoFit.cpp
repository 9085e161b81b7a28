/*
 * Awake finds or adds the raw image and stretches its rectangle; Start then hands that image to
 * the player and plays, so it relies on Awake having run.
 */
#include "app/flow/VideoBGAutoFit.h"

namespace ct {

void VideoBGAutoFit::Describe(Schema<VideoBGAutoFit>& s) {
    s.Field("videoPlayer", &VideoBGAutoFit::videoPlayer);
    s.Private("rawImage", &VideoBGAutoFit::rawImage);
    s.Private("rectTransform", &VideoBGAutoFit::rectTransform);
}

void VideoBGAutoFit::Awake() {
    rawImage = Ref<RawImage>(GetComponent<RawImage>());
    if (!rawImage) rawImage = Ref<RawImage>(gameObject()->AddComponent<RawImage>());
    rectTransform = Ref<RectTransform>(GetComponent<RectTransform>());
    if (!rectTransform) return;
    rectTransform->anchorMin = {0, 0};
    rectTransform->anchorMax = {1, 1};
    // With the anchors in the parent's corners, zero offsets make both rectangles coincide.
    rectTransform->SetOffsets({0, 0}, {0, 0});
    transform().SetLocalScale({1, 1, 1});
}

void VideoBGAutoFit::Start() {
    if (!videoPlayer) return;
    videoPlayer->aspectRatio = VideoAspectRatio::FitOutside;
    // A target chosen beforehand is kept.
    if (!videoPlayer->targetImage) videoPlayer->targetImage = rawImage;
    videoPlayer->Play();
}

CT_COMPONENT(VideoBGAutoFit)

}  // namespace ct
