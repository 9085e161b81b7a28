// Keeps its object (with its whole hierarchy) alive across scene loads from its creation on.
#pragma once

#include "platform/core.h"

namespace ct {

class DontDestroyOnLoadObject : public Component {
public:
    void Awake() override { world().DontDestroyOnLoad(gameObject()); }
    static void Describe(Schema<DontDestroyOnLoadObject>&) {}
};

}  // namespace ct
