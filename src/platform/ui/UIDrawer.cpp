/*
 * Draws the canvases and the open dropdown list over the current picture with OpenGL. Draw walks
 * each canvas and turns images and text into triangles, which Triangle collects in one batch per
 * texture and Flush sends to the GPU. Glyph bitmaps are packed into one shared atlas, kept on the
 * CPU and uploaded just before a batch that needs it. Paint order is submission order, so a
 * texture change forces a flush. EnsureGl must succeed before anything is queued, because the
 * white and atlas textures come from it.
 */
#include "UIDrawer.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "TextLayout.h"
#include "platform/render.h"

namespace ct::ui {

namespace {

// Positions arrive in pixels from the lower left and are mapped to clip space: on a 1920x1080
// screen (960, 540) becomes (0, 0).
const char* VERTEX_SHADER = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aLocal;
layout(location = 4) in vec4 aShape;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out vec2 vLocal;
out vec4 vShape;
void main() {
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
    vUv = aUv;
    vColor = aColor;
    vLocal = aLocal;
    vShape = aShape;
}
)";

// vShape holds half the width, half the height and the corner radius; a radius of 0 skips the
// rounding. With half sizes 50 and 20 and a radius of 8, the point (50, 0) on the edge gives q =
// (8, -12) and d = 0, so alpha is halved. The corner (50, 20) gives d of about 3.3 and vanishes.
const char* FRAGMENT_SHADER = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
in vec2 vLocal;
in vec4 vShape;
uniform sampler2D uTex;
out vec4 fragColor;
void main() {
    vec4 c = texture(uTex, vUv) * vColor;
    if (vShape.z > 0.0) {
        // Signed distance to a rounded rectangle, one pixel of soft edge.
        vec2 q = abs(vLocal) - vShape.xy + vShape.z;
        float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - vShape.z;
        c.a *= clamp(0.5 - d, 0.0, 1.0);
    }
    fragColor = c;
}
)";

Color Mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

}  // namespace

UIDrawer::UIDrawer() = default;

UIDrawer::~UIDrawer() {
    // The GL context may already be gone when the world is torn down; its objects go with it.
}

void UIDrawer::EnsureGl(RenderService& render) {
    // A window closed and opened again is a new context: what was made in the old one went with
    // it, so everything is made again (the glyphs are uploaded again from the CPU copy).
    if (render.contextGeneration() != contextGeneration_) {
        program_.Forget();
        vao_ = vbo_ = white_ = atlas_ = 0;
        glReady_ = glFailed_ = false;
        contextGeneration_ = render.contextGeneration();
    }
    // A failed build is remembered, so the error is logged once per context and not every frame.
    if (glReady_ || glFailed_) return;
    std::string error;
    if (!program_.Build(VERTEX_SHADER, FRAGMENT_SHADER, error)) {
        glFailed_ = true;
        if (world_) world_->log.Error("Interface shaders failed; the interface is not drawn: " + error);
        return;
    }
    uScreen_ = program_.Loc("uScreen");
    uTex_ = program_.Loc("uTex");

    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    GLsizei stride = sizeof(Vertex);
    glEnableVertexAttribArray(0);
    // The attribute numbers must match the layout locations in the vertex shader, and the fields
    // read by one attribute must lie next to each other in Vertex.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, r)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, lx)));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, hw)));
    glBindVertexArray(0);

    // One white pixel lets plain coloured shapes use the same shader as textured ones, since
    // colour times white is the colour.
    uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    // The CPU copy survives a change of context, so the atlas positions stored in the glyphs stay
    // valid and the whole picture is uploaded at once.
    if (atlasPixels_.empty()) atlasPixels_.assign(static_cast<size_t>(ATLAS) * ATLAS * 4, 0);
    glGenTextures(1, &atlas_);
    glBindTexture(GL_TEXTURE_2D, atlas_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, ATLAS, ATLAS, 0, GL_RGBA, GL_UNSIGNED_BYTE, atlasPixels_.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    atlasDirty_ = false;
    dirtyMinY_ = ATLAS;
    dirtyMaxY_ = 0;
    glReady_ = true;
}

// Packs glyphs left to right on shelves as tall as their tallest glyph, and opens a new shelf
// above the last when a row is full. Returns false when the glyph does not fit; a glyph that
// already has a position returns at once. Only the CPU copy changes here.
bool UIDrawer::PlaceGlyph(Glyph& g) {
    if (g.atlasX >= 0) return true;
    int w = g.width + 1, h = g.height + 1;  // one pixel of gap against bleeding
    if (w > ATLAS || h > ATLAS) return false;
    if (shelfX_ + w > ATLAS) {
        // The next shelf starts past the tallest glyph of this one: shelves of height 21 and 33
        // put the third at 54.
        shelfY_ += shelfH_;
        shelfX_ = 0;
        shelfH_ = 0;
    }
    if (shelfY_ + h > ATLAS) return false;
    g.atlasX = shelfX_;
    g.atlasY = shelfY_;
    shelfX_ += w;
    shelfH_ = std::max(shelfH_, h);
    for (int y = 0; y < g.height; ++y)
        std::copy_n(&g.rgba[static_cast<size_t>(y) * static_cast<size_t>(g.width) * 4], static_cast<size_t>(g.width) * 4,
                    &atlasPixels_[(static_cast<size_t>(g.atlasY + y) * ATLAS + static_cast<size_t>(g.atlasX)) * 4]);
    atlasDirty_ = true;
    // Only the range of touched rows is tracked, which keeps later uploads small.
    dirtyMinY_ = std::min(dirtyMinY_, g.atlasY);
    dirtyMaxY_ = std::max(dirtyMaxY_, g.atlasY + g.height);
    return true;
}

void UIDrawer::UploadAtlasIfNeeded() {
    if (!atlasDirty_) return;
    glBindTexture(GL_TEXTURE_2D, atlas_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Whole rows are sent, because the source is read as consecutive rows of ATLAS pixels;
    // uploading a narrower box would need a row length setting.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, dirtyMinY_, ATLAS, dirtyMaxY_ - dirtyMinY_, GL_RGBA, GL_UNSIGNED_BYTE,
                    &atlasPixels_[static_cast<size_t>(dirtyMinY_) * ATLAS * 4]);
    atlasDirty_ = false;
    // An inverted range means nothing is dirty and lets the next min and max take the first
    // glyph's rows directly.
    dirtyMinY_ = ATLAS;
    dirtyMaxY_ = 0;
}

void UIDrawer::Triangle(unsigned texture, const Vertex& a, const Vertex& b, const Vertex& c) {
    // What is queued must be drawn with its own texture before the batch switches to another.
    if (texture != batchTexture_ && !batch_.empty()) Flush();
    batchTexture_ = texture;
    batch_.push_back(a);
    batch_.push_back(b);
    batch_.push_back(c);
}

// shape is the rectangle whose corners are rounded, and r the part of it that is drawn. They
// differ for a partly filled image, whose cut edge must stay straight; an empty shape means r
// itself.
void UIDrawer::Quad(unsigned texture, Rect r, Rect uv, Color c, float radius, Rect shape) {
    if (shape.width <= 0 || shape.height <= 0) shape = r;
    Vec2 center = shape.center();
    float hw = shape.width * 0.5f, hh = shape.height * 0.5f;
    // A radius beyond half the shorter side would break the distance formula, so a large value
    // yields a pill or a circle.
    radius = std::min(radius, std::min(hw, hh));
    auto v = [&](float x, float y, float u, float vv) {
        // The local position is taken from the centre of shape, as the fragment shader expects.
        return Vertex{x, y, u, vv, c.r, c.g, c.b, c.a, x - center.x, y - center.y, hw, hh, radius, 0};
    };
    Vertex a = v(r.x, r.y, uv.x, uv.y), b = v(r.xMax(), r.y, uv.xMax(), uv.y);
    Vertex cc = v(r.xMax(), r.yMax(), uv.xMax(), uv.yMax()), d = v(r.x, r.yMax(), uv.x, uv.yMax());
    Triangle(texture, a, b, cc);
    Triangle(texture, a, cc, d);
}

void UIDrawer::Flush() {
    if (batch_.empty()) return;
    // Glyphs placed since the last upload must reach the texture before triangles that sample them
    // are drawn.
    if (batchTexture_ == atlas_) UploadAtlasIfNeeded();
    glBindTexture(GL_TEXTURE_2D, batchTexture_ ? batchTexture_ : white_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch_.size() * sizeof(Vertex)), batch_.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(batch_.size()));
    batch_.clear();
}

void UIDrawer::DrawImage(Image& img, Color tint) {
    RectTransform* rt = img.GetComponent<RectTransform>();
    if (!rt) return;
    Rect r = rt->screenRect();
    Color c = Mul(img.color, tint);
    if (c.a <= 0) return;
    unsigned tex = white_;
    auto& render = img.world().GetService<RenderService>();
    if (img.sprite) {
        tex = render.TextureId(img.sprite);
        // A sprite without a texture is drawn as a plain rectangle in the image's colour.
        if (!tex) tex = white_;
        if (img.preserveAspect && img.sprite->width() > 0 && img.sprite->height() > 0) {
            float aspect = static_cast<float>(img.sprite->width()) / static_cast<float>(img.sprite->height());
            // Shrinks the rectangle to the sprite's proportions and centres it: a 200x100 sprite
            // in 300x100 becomes 200 wide, moved right by 50; in 100x100 it becomes 50 high, moved
            // up by 25.
            if (r.width / r.height > aspect) {
                float w = r.height * aspect;
                r.x += (r.width - w) * 0.5f;
                r.width = w;
            } else {
                float h = r.width / aspect;
                r.y += (r.height - h) * 0.5f;
                r.height = h;
            }
        }
    }
    float radius = img.cornerRadius * rt->screenScale();
    // Remembered before filling crops r, so that corners and texture coordinates still refer to
    // the whole image.
    Rect full = r;
    Rect uv{0, 0, 1, 1};
    if (img.type == ImageType::Filled) {
        float f = Mathf::Clamp01(img.fillAmount);
        if (f <= 0) return;
        if (img.fillMethod == FillMethod::Horizontal) {
            float w = r.width * f;
            // Position and texture are cropped together, so the picture is revealed, not squeezed.
            // A width of 200 filled to 0.25 from the right is 50 wide, shifted by 150, with u from
            // 0.75 to 1.
            if (img.fillOrigin == 1) { r.x = r.xMax() - w; uv.x = 1 - f; }
            r.width = w;
            uv.width = f;
        } else if (img.fillMethod == FillMethod::Vertical) {
            float h = r.height * f;
            if (img.fillOrigin == 1) { r.y = r.yMax() - h; uv.y = 1 - f; }
            r.height = h;
            uv.height = f;
        } else {
            // Radial: a fan from the centre, starting at the top.
            Vec2 ctr = full.center();
            float hw = full.width * 0.5f, hh = full.height * 0.5f;
            // A full turn uses 64 slices and a quarter 16, with at least two for tiny amounts.
            int segments = std::max(2, static_cast<int>(std::ceil(64 * f)));
            float total = f * 2 * PI;
            // Finds where a ray from the centre meets the border, with angle 0 pointing up.
            // Dividing by the larger component reaches the unit square, which is then stretched:
            // at 45 degrees the point is exactly the corner (hw, hh).
            auto edge = [&](float ang) {
                float dx = std::sin(ang), dy = std::cos(ang);
                float s = 1.0f / std::max(std::fabs(dx), std::fabs(dy));
                return Vec2{ctr.x + dx * s * hw, ctr.y + dy * s * hh};
            };
            auto vert = [&](Vec2 p) {
                float u = (p.x - full.x) / full.width, v = (p.y - full.y) / full.height;
                return Vertex{p.x, p.y, u, v, c.r, c.g, c.b, c.a, p.x - ctr.x, p.y - ctr.y, hw, hh, radius, 0};
            };
            Vertex cv = vert(ctr);
            for (int i = 0; i < segments; ++i) {
                float a0 = total * static_cast<float>(i) / static_cast<float>(segments);
                float a1 = total * static_cast<float>(i + 1) / static_cast<float>(segments);
                // Negated angles mirror the fan, so it opens to the left of the top instead of the
                // right.
                if (!img.fillClockwise) { a0 = -a0; a1 = -a1; }
                Triangle(tex, cv, vert(edge(a0)), vert(edge(a1)));
            }
            return;
        }
    }
    Quad(tex, r, uv, c, radius, full);
}

void UIDrawer::DrawRawImage(RawImage& img, Color tint) {
    RectTransform* rt = img.GetComponent<RectTransform>();
    if (!rt) return;
    Color c = Mul(img.color, tint);
    if (c.a <= 0) return;
    unsigned tex = white_;
    if (img.texture) {
        tex = img.world().GetService<RenderService>().TextureId(img.texture);
        if (!tex) tex = white_;
    }
    Quad(tex, rt->screenRect(), img.uvRect, c);
}

// screen is the label's rectangle in pixels and ppu the pixels per label unit. The layout is
// computed afresh on each call; the glyph bitmaps are reused through the atlas.
void UIDrawer::DrawText(const Text& text, Rect screen, float ppu, Color tint, FontLibrary& fonts) {
    if (text.text.empty()) return;
    TextLayoutResult lay = LayoutText(fonts, text, ppu, screen.size(), text.horizontalWrap);
    for (const PlacedGlyph& pg : lay.glyphs) {
        // The layout hands out const glyphs, but the atlas position is stored in the glyph itself
        // and has to be written here.
        Glyph& g = const_cast<Glyph&>(*pg.glyph);
        if (!PlaceGlyph(g)) {
            // The atlas is full: start it again (glyphs come back as they are drawn).
            Flush();
            // The flush above must come first: queued quads still point at the old positions,
            // which are about to be erased. Each glyph then loses its place, so none keeps
            // coordinates into the cleared atlas.
            fonts.ForEachGlyph([](Glyph& gl, void*) { gl.atlasX = gl.atlasY = -1; }, nullptr);
            shelfX_ = shelfY_ = shelfH_ = 0;
            std::fill(atlasPixels_.begin(), atlasPixels_.end(), 0);
            // The entire atlas is marked, so the cleared areas reach the texture as well.
            dirtyMinY_ = 0;
            dirtyMaxY_ = ATLAS;
            atlasDirty_ = true;
            // Failing in an empty atlas means the glyph is larger than the atlas itself, so it is
            // left out.
            if (!PlaceGlyph(g)) continue;
        }
        Rect q{screen.x + pg.x, screen.y + pg.y, pg.w, pg.h};
        // Texture v therefore starts at the glyph's last row and runs backwards, as screen y grows
        // upward: a glyph at row 10 and 20 high goes from 30 down to 10, times s.
        float s = 1.0f / ATLAS;
        // Atlas rows run top-down as FreeType writes them.
        Rect uv{static_cast<float>(g.atlasX) * s, static_cast<float>(g.atlasY + g.height) * s, static_cast<float>(g.width) * s,
                -static_cast<float>(g.height) * s};
        Quad(atlas_, q, uv, Mul(pg.color, tint));
    }
}

void UIDrawer::DrawDropdownList(Dropdown& d, FontLibrary& fonts) {
    int n = static_cast<int>(d.options.size());
    if (n == 0) return;
    RectTransform* rt = d.GetComponent<RectTransform>();
    float scale = rt ? rt->screenScale() : 1.0f;
    Rect first = d.OptionScreenRect(0), last = d.OptionScreenRect(n - 1);
    // Spans the first and last option whichever of them is higher on the screen.
    Rect list{first.x, std::min(first.y, last.y), first.width, std::max(first.yMax(), last.yMax()) - std::min(first.y, last.y)};
    Quad(white_, {list.x - 2, list.y - 2, list.width + 4, list.height + 4}, {0, 0, 1, 1}, {0, 0, 0, 0.35f}, 8 * scale);
    Quad(white_, list, {0, 0, 1, 1}, {0.97f, 0.97f, 0.98f, 1}, 6 * scale);
    // A temporary label that supplies the style for each option; only its text changes in the
    // loop.
    Text label;
    label.fontSize = d.captionText ? d.captionText->fontSize : 24;
    label.alignment = TextAnchor::MiddleLeft;
    label.color = {0.15f, 0.15f, 0.18f, 1};
    label.richText = true;
    for (int i = 0; i < n; ++i) {
        Rect r = d.OptionScreenRect(i);
        if (i == d.value()) Quad(white_, {r.x + 3, r.y + 2, r.width - 6, r.height - 4}, {0, 0, 1, 1}, {0.80f, 0.88f, 1.0f, 1}, 4 * scale);
        label.text = d.options[static_cast<size_t>(i)].text;
        DrawText(label, {r.x + 12 * scale, r.y, r.width - 24 * scale, r.height}, scale, Color::White(), fonts);
    }
}

// Call it with the target framebuffer bound and its size in pixels. It borrows the GL state,
// draws, and then restores the bindings and switches it saved.
void UIDrawer::Draw(EventSystem& es, FontLibrary& fonts, int width, int height) {
    std::vector<Canvas*> canvases = es.SortedCanvases();
    if (canvases.empty() && !es.openDropdown) return;
    world_ = &es.world();
    EnsureGl(world_->GetService<RenderService>());
    if (!glReady_) return;
    width_ = width;
    height_ = height;

    GLint prevProgram = 0, prevVao = 0, prevTex = 0, prevBuffer = 0, prevActive = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &prevProgram);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &prevVao);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &prevActive);
    // Texture bindings belong to a unit, so unit 0 is selected before its binding is read. The end
    // restores that binding first and the caller's active unit afterwards.
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &prevTex);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &prevBuffer);
    GLboolean depth = glIsEnabled(GL_DEPTH_TEST), cull = glIsEnabled(GL_CULL_FACE), blend = glIsEnabled(GL_BLEND);
    GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    // Colour blends by source alpha, while alpha accumulates as coverage, so drawing a translucent
    // element does not lower the alpha of an opaque target.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glViewport(0, 0, width, height);
    program_.Use();
    glUniform2f(uScreen_, static_cast<float>(width), static_cast<float>(height));
    glUniform1i(uTex_, 0);
    glBindVertexArray(vao_);

    for (Canvas* canvas : canvases) {
        std::vector<GameObject*> order;
        // Parents come before their children and siblings follow in order, so later objects cover
        // earlier ones. An inactive object hides its whole subtree.
        std::function<void(GameObject*)> walk = [&](GameObject* go) {
            if (!go->activeInHierarchy()) return;
            order.push_back(go);
            for (Transform* ch : go->transform.children()) walk(ch->gameObject());
        };
        walk(canvas->gameObject());
        for (GameObject* go : order)
            for (auto& c : go->components()) {
                if (c->IsDestroying() || !c->enabled()) continue;
                if (auto* img = dynamic_cast<Image*>(c.get())) {
                    DrawImage(*img, img->tint);
                } else if (auto* raw = dynamic_cast<RawImage*>(c.get())) {
                    DrawRawImage(*raw, raw->tint);
                } else if (auto* txt = dynamic_cast<Text*>(c.get())) {
                    RectTransform* rt = txt->GetComponent<RectTransform>();
                    if (!rt) continue;
                    Rect sr = rt->screenRect();
                    Rect lr = rt->rect();
                    // Comparing the width on screen with the width in own units includes local
                    // scales as well as the canvas factor: 300 pixels for 200 units gives 1.5. A
                    // label without width falls back to the canvas factor.
                    float ppu = lr.width > 0 ? sr.width / lr.width : rt->screenScale();
                    DrawText(*txt, sr, ppu, txt->tint, fonts);
                }
            }
    }
    // Drawn after every canvas, so the open list lies on top of them.
    if (Dropdown* d = es.openDropdown.get()) {
        Flush();
        DrawDropdownList(*d, fonts);
    }
    // Sends the last batch while this program and vertex array are still bound.
    Flush();

    glBindVertexArray(static_cast<GLuint>(prevVao));
    glUseProgram(static_cast<GLuint>(prevProgram));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(prevBuffer));
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(prevTex));
    glActiveTexture(static_cast<GLenum>(prevActive));
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (depth) glEnable(GL_DEPTH_TEST);
    if (cull) glEnable(GL_CULL_FACE);
    if (!blend) glDisable(GL_BLEND);
    if (scissor) glEnable(GL_SCISSOR_TEST);
}

}  // namespace ct::ui
