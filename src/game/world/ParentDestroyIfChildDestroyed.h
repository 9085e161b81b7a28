#pragma once

#include "platform/core.h"

namespace ct {

// A building goes a while after it loses its first part, whatever happens meanwhile.
class ParentDestroyIfChildDestroyed : public Component {
public:
    float destroyDelay = 5;
    int initialChildCount = 0;
    bool isDestroyScheduled = false;

    void Start() override;
    void OnTransformChildrenChanged() override;
    static void Describe(Schema<ParentDestroyIfChildDestroyed>& s);
};

}  // namespace ct
