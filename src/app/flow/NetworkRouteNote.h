// Tells the player when the route report is not the device's own: with `--network` forcing it,
// its label (the object's own text or its child's) says so; otherwise the object is hidden.
#pragma once

#include "platform/ui.h"

namespace ct {

class NetworkRouteNote : public Component {
public:
    void Start() override;
    static void Describe(Schema<NetworkRouteNote>&) {}
};

}  // namespace ct
