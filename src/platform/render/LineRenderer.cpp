/*
 * Keeps a line's points and works out the box around them; SetPositionCount has to come first,
 * since SetPosition ignores an index outside the current count and GetPosition answers it with a
 * zero vector.
 */
#include "platform/render.h"

namespace ct {

void LineRenderer::SetPositionCount(int n) { positions.resize(static_cast<size_t>(std::max(0, n))); }

void LineRenderer::SetPosition(int index, Vec3 p) {
    if (index >= 0 && index < positionCount()) positions[static_cast<size_t>(index)] = p;
}

Vec3 LineRenderer::GetPosition(int index) const {
    if (index >= 0 && index < positionCount()) return positions[static_cast<size_t>(index)];
    return {};
}

Bounds LineRenderer::bounds() const {
    if (positions.empty()) return Renderer::bounds();
    Mat4 m = useWorldSpace ? Mat4::Identity() : transform().localToWorldMatrix();
    // The box starts at the first point with no size, so the origin is not drawn in when the line
    // lies elsewhere.
    Bounds b{m.MultiplyPoint3x4(positions[0]), {}};
    for (const Vec3& p : positions) b.Encapsulate(m.MultiplyPoint3x4(p));
    // Half the wider end pads every side: widths 0.2 and 0.4 with a multiplier of 2 add 0.4.
    float w = std::max(startWidth, endWidth) * widthMultiplier * 0.5f;
    b.extents += Vec3{w, w, w};
    return b;
}

void LineRenderer::Describe(Schema<LineRenderer>& s) {
    s.Inherit<Renderer>();
    s.Field("positions", &LineRenderer::positions);
    s.Field("useWorldSpace", &LineRenderer::useWorldSpace);
    s.Field("loop", &LineRenderer::loop);
    s.Field("startWidth", &LineRenderer::startWidth);
    s.Field("endWidth", &LineRenderer::endWidth);
    s.Field("widthMultiplier", &LineRenderer::widthMultiplier);
    s.Field("startColor", &LineRenderer::startColor);
    s.Field("endColor", &LineRenderer::endColor);
    s.Field("textureMode", &LineRenderer::textureMode);
}

CT_COMPONENT(LineRenderer)

}  // namespace ct
