/*
 * Copies two width fields onto the object's line. Awake looks the line up so that Start can apply
 * the widths, and OnValidate applies them again after a change.
 */
#include "game/beams/LineScaler.h"

#include "platform/render.h"

namespace ct {

void LineScaler::Describe(Schema<LineScaler>& s) {
    s.Field("startWidth", &LineScaler::startWidth);
    s.Field("endWidth", &LineScaler::endWidth);
    s.Private("line", &LineScaler::line);
    s.Operation("ApplyWidth", &LineScaler::ApplyWidth);
}

void LineScaler::Awake() { line = GetComponent<LineRenderer>(); }

void LineScaler::Start() { ApplyWidth(); }

void LineScaler::OnValidate() {
    // Covers a call that comes before Awake has found the line.
    if (!line) line = GetComponent<LineRenderer>();
    ApplyWidth();
}

void LineScaler::ApplyWidth() {
    LineRenderer* l = line.get();
    if (!l) return;  // the level author must give the object a line
    l->startWidth = startWidth;
    l->endWidth = endWidth;
}

CT_COMPONENT(LineScaler)

}  // namespace ct
