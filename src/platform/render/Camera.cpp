/*
 * Picks the scene's active camera and converts points between world, viewport and screen space.
 * The conversions rebuild worldToCameraMatrix and projectionMatrix from the transform and fields
 * on each call, except ScreenToWorldPoint, which does the projection's arithmetic directly. Screen
 * sizes come from the render service.
 */
#include "platform/render.h"

namespace ct {

Camera* Camera::main(World& w) {
    // Asked several times a frame (the listener, the pointer, the effects): no list of cameras is
    // made, and the tag's name is made once.
    static const std::string tag = "MainCamera";
    for (GameObject* go : w.FindGameObjectsWithTag(tag))
        for (const auto& comp : go->components())
            if (auto* c = dynamic_cast<Camera*>(comp.get()); c && !c->IsDestroying() && c->enabled()) return c;
    // No usable tagged camera: any enabled one will do, and callers get null when there is none.
    for (Camera* c : w.FindObjectsOfType<Camera>())
        if (c->enabled()) return c;
    return nullptr;
}

int Camera::pixelWidth() const {
    auto* rs = world().FindService<RenderService>();
    // Without a render service a 1280 by 720 picture is assumed, so the conversions still have a
    // size to divide by.
    return rs ? rs->width() : 1280;
}

int Camera::pixelHeight() const {
    auto* rs = world().FindService<RenderService>();
    return rs ? rs->height() : 720;
}

Mat4 Camera::worldToCameraMatrix() const {
    const Transform& t = transform();
    return Mat4::TRS(t.position(), t.rotation(), {1, 1, 1}).Inverse();
}

Mat4 Camera::projectionMatrix() const {
    float a = aspect();
    // Keeps the depth range from being empty: near 0.3 with far 0.1 uses far 0.301.
    float n = std::max(nearClipPlane, 1e-4f), f = std::max(farClipPlane, n + 1e-3f);
    if (orthographic) return Mat4::Orthographic(-orthographicSize * a, orthographicSize * a, -orthographicSize, orthographicSize, n, f);
    return Mat4::Perspective(Mathf::Clamp(fieldOfView, 0.01f, 179.0f), a, n, f);
}

Ray Camera::ScreenPointToRay(Vec3 s) const {
    float x = 2.0f * s.x / pixelWidth() - 1.0f, y = 2.0f * s.y / pixelHeight() - 1.0f;
    Mat4 inv = (projectionMatrix() * worldToCameraMatrix()).Inverse();
    // x 960 of 1280 pixels became 0.5 above; the inverse takes that spot on the near and far
    // planes back to the world.
    Vec3 nearP = inv.MultiplyPoint({x, y, -1}), farP = inv.MultiplyPoint({x, y, 1});
    Ray r;
    r.origin = nearP;
    r.direction = (farP - nearP).Normalized();
    if (r.direction.SqrMagnitude() < 0.5f) r.direction = transform().forward();
    return r;
}

Vec3 Camera::WorldToViewportPoint(Vec3 p) const {
    Vec3 view = worldToCameraMatrix().MultiplyPoint3x4(p);
    Vec4 clip = projectionMatrix() * Vec4(view, 1);
    float w = std::fabs(clip.w) > 1e-9f ? clip.w : 1e-9f;
    // z is the distance along the view, not the clip depth, so a point behind the camera has a
    // negative z.
    return {(clip.x / w + 1) * 0.5f, (clip.y / w + 1) * 0.5f, view.z};
}

Vec3 Camera::WorldToScreenPoint(Vec3 p) const {
    Vec3 v = WorldToViewportPoint(p);
    return {v.x * pixelWidth(), v.y * pixelHeight(), v.z};
}

Vec3 Camera::ScreenToWorldPoint(Vec3 s) const {
    float x = 2.0f * s.x / pixelWidth() - 1.0f, y = 2.0f * s.y / pixelHeight() - 1.0f;
    // Half the view's height at depth s.z: 60 degrees and z 10 give about 5.77. An orthographic
    // view is equally high at any depth.
    float halfH = orthographic ? orthographicSize : s.z * std::tan(fieldOfView * DEG2RAD * 0.5f);
    Vec3 view{x * halfH * aspect(), y * halfH, s.z};
    const Transform& t = transform();
    return t.position() + t.rotation() * view;
}

void Camera::Describe(Schema<Camera>& s) {
    s.Field("fieldOfView", &Camera::fieldOfView);
    s.Field("orthographic", &Camera::orthographic);
    s.Field("orthographicSize", &Camera::orthographicSize).Positive();
    s.Field("nearClipPlane", &Camera::nearClipPlane);
    s.Field("farClipPlane", &Camera::farClipPlane);
    s.Field("clearFlags", &Camera::clearFlags);
    s.Field("backgroundColor", &Camera::backgroundColor);
    s.Field("skyTopColor", &Camera::skyTopColor);
    s.Field("skyHorizonColor", &Camera::skyHorizonColor);
    s.Field("groundColor", &Camera::groundColor);
    s.Field("ambientColor", &Camera::ambientColor);
    s.Field("fogDensity", &Camera::fogDensity);
    s.Field("depth", &Camera::depth);
}

CT_COMPONENT(Camera)

}  // namespace ct
