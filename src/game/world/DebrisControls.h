// The player's "clear debris" key: Backspace (clearKey) removes every loose fragment, cube and
// freed part at once; ClearDebris does the same for a button or a script.
#pragma once

#include "platform/core.h"
#include "platform/input.h"

namespace ct {

class DebrisControls : public Component {
public:
    Key clearKey = Key::Backspace;

    void Update() override;
    void ClearDebris();

    static void Describe(Schema<DebrisControls>& s);
};

}  // namespace ct
