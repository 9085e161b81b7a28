#pragma once

#include <vector>

#include "platform/core.h"

namespace ct {

// Street lamps: all switched off two seconds into the scene, and on or off together on request.
class LampuController : public Component {
public:
    std::vector<Ref<GameObject>> semuaLampu;

    void Start() override;
    void LampuNyala();
    void LampuMati();
    static void Describe(Schema<LampuController>& s);
};

}  // namespace ct
