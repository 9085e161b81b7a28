// The first splash scene's gate: moves on to build index 1. On creation it hides every object
// tagged "json".
#pragma once

#include <vector>

#include "app/flow/SplashGate.h"

namespace ct {

class splash : public SplashGate {
public:
    std::vector<Ref<GameObject>> jsons;

    void Awake() override;
    static void Describe(Schema<splash>& s);

protected:
    int TargetBuildIndex() const override { return 1; }
};

}  // namespace ct
