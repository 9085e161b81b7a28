/*
 * Turns a quality level into a set of render settings. The three cases assign the same seven
 * fields, and a new level should do so too, because a field left out keeps the default of
 * QualitySettings. From Low to High the shadow distance rises 60, 100, 140 and the render scale
 * 0.5, 0.75, 1.
 */
#include "platform/render.h"

namespace ct {

QualitySettings QualitySettings::For(QualityLevel level) {
    QualitySettings q;
    switch (level) {
        case QualityLevel::Low:
            q.shadows = false;
            q.shadowMapSize = 1024;
            q.shadowDistance = 60;
            q.shadowFilterTaps = 1;
            q.msaaSamples = 0;
            q.renderScale = 0.5f;
            q.detail = 0.6f;
            break;
        case QualityLevel::Medium:
            q.shadows = true;
            q.shadowMapSize = 1024;
            q.shadowDistance = 100;
            q.shadowFilterTaps = 1;
            q.msaaSamples = 0;
            q.renderScale = 0.75f;
            q.detail = 0.8f;
            break;
        case QualityLevel::High:
            q.shadows = true;
            q.shadowMapSize = 2048;
            q.shadowDistance = 140;
            q.shadowFilterTaps = 4;
            q.msaaSamples = 4;
            q.renderScale = 1;
            q.detail = 1.2f;
            break;
    }
    return q;
}

}  // namespace ct
