// The cheap break-up: waktuHancur seconds after its first frame the object is replaced by
// jumlahPecahan small cubes thrown out of its place. The cubes live waktuHapusPecahan seconds
// and count against the world's debris budget.
#pragma once

#include "platform/core.h"

namespace ct {

class MeshFractureFake : public Component {
public:
    static constexpr float CUBE_SCALE = 0.2f;
    static constexpr float SPREAD = 0.5f;
    static constexpr float BLAST_RADIUS = 2;

    float waktuHancur = 3;
    int jumlahPecahan = 10;
    float force = 5;
    float waktuHapusPecahan = 5;  // lifetime of each cube

    void Start() override;
    void Hancurkan();

    static void Describe(Schema<MeshFractureFake>& s);
};

}  // namespace ct
