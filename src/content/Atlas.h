// Where the parts of the shared model textures lie, in texture coordinates (v = 0 at the bottom).
// The meshes point their faces at these areas and the generated textures paint them, so both
// sides read the rectangles from here.
#pragma once

namespace ct::content {

struct AtlasRect {
    float u0, v0, u1, v1;
    float U(float t) const { return u0 + (u1 - u0) * t; }
    float V(float t) const { return v0 + (v1 - v0) * t; }
};

// textures/car_paint.png
namespace car_atlas {
inline constexpr AtlasRect PAINT{0.0f, 0.5f, 0.5f, 1.0f};
inline constexpr AtlasRect GLASS{0.5f, 0.75f, 1.0f, 1.0f};
inline constexpr AtlasRect HEADLIGHT{0.5f, 0.5f, 0.75f, 0.75f};
inline constexpr AtlasRect TAILLIGHT{0.75f, 0.5f, 1.0f, 0.75f};
inline constexpr AtlasRect TRIM{0.0f, 0.25f, 0.25f, 0.5f};
inline constexpr AtlasRect TIRE{0.25f, 0.25f, 0.5f, 0.5f};
inline constexpr AtlasRect RIM{0.5f, 0.25f, 0.75f, 0.5f};
inline constexpr AtlasRect CHROME{0.75f, 0.25f, 1.0f, 0.5f};
inline constexpr AtlasRect UNDER{0.0f, 0.0f, 0.5f, 0.25f};
inline constexpr AtlasRect PLATE{0.5f, 0.0f, 0.75f, 0.25f};
}  // namespace car_atlas

// textures/metal.png: planes, munitions, lamps.
namespace metal_atlas {
inline constexpr AtlasRect STEEL{0.0f, 0.5f, 0.5f, 1.0f};
inline constexpr AtlasRect OLIVE{0.5f, 0.5f, 1.0f, 1.0f};
inline constexpr AtlasRect DARK{0.0f, 0.0f, 0.5f, 0.5f};
inline constexpr AtlasRect GLASS{0.5f, 0.25f, 0.75f, 0.5f};
inline constexpr AtlasRect RED{0.75f, 0.25f, 1.0f, 0.5f};
inline constexpr AtlasRect STRIPE{0.5f, 0.0f, 0.75f, 0.25f};
inline constexpr AtlasRect GLOW{0.75f, 0.0f, 1.0f, 0.25f};
}  // namespace metal_atlas

// textures/windows.png: a window on the left half, a door on the right.
namespace window_atlas {
inline constexpr AtlasRect WINDOW{0.0f, 0.0f, 0.5f, 1.0f};
inline constexpr AtlasRect DOOR{0.5f, 0.0f, 1.0f, 1.0f};
}  // namespace window_atlas

}  // namespace ct::content
