// The second splash scene's gate: moves on to build index 2.
#pragma once

#include "app/flow/SplashGate.h"

namespace ct {

class splashlogo1 : public SplashGate {
public:
    static void Describe(Schema<splashlogo1>& s) { s.Inherit<SplashGate>(); }

protected:
    int TargetBuildIndex() const override { return 2; }
};

}  // namespace ct
