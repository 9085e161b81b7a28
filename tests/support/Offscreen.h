// Window options for pictures drawn off screen with software OpenGL in tests.
#pragma once

#include "platform/render.h"

namespace ct::test {

inline WindowOptions Offscreen(int width, int height, int msaaSamples = 0) {
    WindowOptions o;
    o.width = width;
    o.height = height;
    o.offscreen = true;
    o.msaaSamples = msaaSamples;
    return o;
}

}  // namespace ct::test
