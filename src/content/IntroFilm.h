// The main menu's background film: a slow flight along the town's skyline at dusk, drawn frame
// by frame. The three rows of houses scroll at whole multiples of their own width over the film,
// so its last frame runs on into its first and the film loops without a seam.
#pragma once

#include "content/Image.h"

namespace ct::content {

class IntroFilm {
public:
    static constexpr int WIDTH = 384, HEIGHT = 216, FPS = 24, FRAMES = 96;
    // Frame `index` of FRAMES, row 0 at the top.
    static Image Frame(int index);
};

}  // namespace ct::content
