// A level author's binding from a landing to an operation: on its object's first contact it
// sends `message` to the object's components (a dropped absorb-and-throw bomb calls
// "TriggerBomb" where it lands) and, with freezeOnImpact, holds its body where it came down.
#pragma once

#include <string>

#include "platform/core.h"
#include "platform/physics.h"

namespace ct {

class MessageOnImpact : public Component {
public:
    std::string message = "TriggerBomb";
    bool freezeOnImpact = true;

    void OnCollisionEnter(const Collision& collision) override;

    static void Describe(Schema<MessageOnImpact>& s);

private:
    bool sent = false;
};

}  // namespace ct
