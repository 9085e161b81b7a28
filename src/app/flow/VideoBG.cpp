/*
 * Joins the streaming-assets folder and the file name into the player's address, then starts
 * playback; without a player it does nothing.
 */
#include "app/flow/VideoBG.h"

namespace ct {

void VideoBG::Describe(Schema<VideoBG>& s) {
    s.Field("videoPlayer", &VideoBG::videoPlayer);
    s.Field("videoName", &VideoBG::videoName);
}

void VideoBG::Start() {
    if (!videoPlayer) return;
    videoPlayer->url = StreamingAssetsPath(world()) + "/" + videoName;
    videoPlayer->Play();
}

CT_COMPONENT(VideoBG)

}  // namespace ct
