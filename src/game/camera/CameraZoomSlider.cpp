#include "CameraZoomSlider.h"

namespace ct {

void CameraZoomSlider::Describe(Schema<CameraZoomSlider>& s) {
    s.Field("targetCamera", &CameraZoomSlider::targetCamera);
    s.Field("zoomSlider", &CameraZoomSlider::zoomSlider);
    s.Field("minZoom", &CameraZoomSlider::minZoom);
    s.Field("maxZoom", &CameraZoomSlider::maxZoom);
    s.Operation("UpdateZoom", &CameraZoomSlider::UpdateZoom);
}

void CameraZoomSlider::Start() {
    if (!targetCamera) targetCamera = Camera::main(world());
    Slider* slider = zoomSlider.get();
    if (!slider) return;
    slider->minValue = minZoom;
    slider->maxValue = maxZoom;
    // The slider shows the camera's current zoom (limited to its range); the camera keeps its own
    // value until the player moves the slider, since nothing listens yet.
    if (Camera* cam = targetCamera.get()) slider->SetValue(cam->fieldOfView);
    Ref<CameraZoomSlider> self(this);
    slider->onValueChanged.AddListener([self](float v) {
        if (CameraZoomSlider* z = self.get()) z->UpdateZoom(v);
    });
}

void CameraZoomSlider::UpdateZoom(float value) {
    Camera* cam = targetCamera.get();
    if (!cam) return;
    if (cam->orthographic) cam->orthographicSize = value;
    else cam->fieldOfView = value;
}

CT_COMPONENT(CameraZoomSlider)

}  // namespace ct
