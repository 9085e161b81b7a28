#pragma once

#include "platform/core.h"

namespace ct {

// Removes an object as soon as it holds fewer direct children than the level author allows.
class DestroyIfChildLess : public Component {
public:
    int minChildren = 8;

    void Update() override;
    static void Describe(Schema<DestroyIfChildLess>& s);
};

}  // namespace ct
