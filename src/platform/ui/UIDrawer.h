// Draws the canvases with OpenGL 3.3: coloured and textured triangles in window pixels, rounded
// corners in the shader, glyphs from one atlas. Runs inside the drawing backend's overlay pass.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "FontLibrary.h"
#include "platform/render/GLProgram.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace ct::ui {

class UIDrawer {
public:
    UIDrawer();
    ~UIDrawer();
    void Draw(EventSystem& es, FontLibrary& fonts, int width, int height);

    struct Vertex {
        float x, y, u, v;
        float r, g, b, a;
        float lx, ly;            // position relative to the rectangle's centre, pixels
        float hw, hh, radius, pad;  // the rectangle's half size and corner radius, pixels
    };

private:
    void EnsureGl(RenderService& render);
    void Quad(unsigned texture, Rect r, Rect uv, Color c, float radius = 0, Rect shape = {});
    void Triangle(unsigned texture, const Vertex& a, const Vertex& b, const Vertex& c);
    void Flush();
    void DrawImage(Image& img, Color tint);
    void DrawRawImage(RawImage& img, Color tint);
    void DrawText(const Text& text, Rect screen, float pixelsPerUnit, Color tint, FontLibrary& fonts);
    void DrawDropdownList(Dropdown& d, FontLibrary& fonts);
    bool PlaceGlyph(Glyph& g);
    void UploadAtlasIfNeeded();

    World* world_ = nullptr;
    GLProgram program_;
    uint64_t contextGeneration_ = 0;
    unsigned vao_ = 0, vbo_ = 0, white_ = 0, atlas_ = 0;
    int uScreen_ = -1, uTex_ = -1;
    int width_ = 0, height_ = 0;
    unsigned batchTexture_ = 0;
    std::vector<Vertex> batch_;
    // Glyph atlas: shelf packing into one RGBA texture kept on the CPU too.
    static constexpr int ATLAS = 2048;
    std::vector<uint8_t> atlasPixels_;
    int shelfX_ = 0, shelfY_ = 0, shelfH_ = 0;
    bool atlasDirty_ = false;
    int dirtyMinY_ = ATLAS, dirtyMaxY_ = 0;
    bool glReady_ = false, glFailed_ = false;
};

}  // namespace ct::ui
