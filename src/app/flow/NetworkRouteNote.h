// Tells the player when the route report is not the device's own: with `--network` forcing it,
// its label says so; otherwise the label is hidden.
#pragma once

#include "platform/ui.h"

namespace ct {

class NetworkRouteNote : public Component {
public:
    void Start() override;
    static void Describe(Schema<NetworkRouteNote>&) {}
};

}  // namespace ct
