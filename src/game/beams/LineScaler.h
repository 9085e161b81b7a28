// Gives the line of its own object fixed start and end widths: on the first frame, and again
// whenever one of its fields is set by name, so the change shows at once.
#pragma once

#include "platform/core.h"

namespace ct {

class LineRenderer;

class LineScaler : public Component {
public:
    float startWidth = 0.5f;
    float endWidth = 0.5f;

    void Awake() override;
    void Start() override;
    void OnValidate() override;
    void ApplyWidth();
    static void Describe(Schema<LineScaler>& s);

private:
    Ref<LineRenderer> line;
};

}  // namespace ct
