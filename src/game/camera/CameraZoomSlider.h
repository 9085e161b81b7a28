// Binds a slider to the camera's zoom: the field of view of a perspective camera, the size of an
// orthographic one.
#pragma once

#include "platform/core.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace ct {

class CameraZoomSlider : public Component {
public:
    Ref<Camera> targetCamera;  // the scene's main camera when not set
    Ref<Slider> zoomSlider;
    float minZoom = 20;
    float maxZoom = 60;
    static void Describe(Schema<CameraZoomSlider>& s);

    void Start() override;
    void UpdateZoom(float value);
};

}  // namespace ct
