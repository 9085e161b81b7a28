/*
 * Swaps the object for a burst of small physics cubes after a delay. Start queues Hancurkan by the
 * name under which Describe registers it, so the two strings must change together.
 */
#include "game/world/MeshFractureFake.h"

#include "game/world/DebrisBudget.h"
#include "platform/physics.h"
#include "platform/primitive.h"
#include "platform/render.h"

namespace ct {

void MeshFractureFake::Describe(Schema<MeshFractureFake>& s) {
    s.Field("waktuHancur", &MeshFractureFake::waktuHancur);
    s.Field("jumlahPecahan", &MeshFractureFake::jumlahPecahan);
    s.Field("force", &MeshFractureFake::force);
    s.Field("waktuHapusPecahan", &MeshFractureFake::waktuHapusPecahan);
    s.Operation("Hancurkan", &MeshFractureFake::Hancurkan);
}

void MeshFractureFake::Start() { Invoke("Hancurkan", waktuHancur); }

void MeshFractureFake::Hancurkan() {
    // Without a MeshRenderer nothing happens: no cubes are made and the object stays.
    if (!GetComponent<MeshRenderer>()) return;
    Vec3 center = transform().position();
    Vec3 scale = transform().localScale() * CUBE_SCALE;
    DebrisBudget& debris = DebrisBudget::Of(world());
    for (int i = 0; i < jumlahPecahan; ++i) {
        GameObject* cube = CreatePrimitive(world(), PrimitiveType::Cube);
        cube->transform.SetLocalScale(scale);
        // The offset is at most 0.5, well inside the blast radius of 2, so the push below reaches
        // each cube; it also decides which way the cube flies.
        cube->transform.SetPosition(center + world().random.InsideUnitSphere() * SPREAD);
        auto* rb = cube->AddComponent<Rigidbody>();
        rb->AddExplosionForce(force, center, BLAST_RADIUS, 0, ForceMode::Force);
        // Unlike the fragments the cubes had no end of their own and piled up without limit.
        world().Destroy(cube, waktuHapusPecahan);
        debris.Add(cube);
    }
    world().Destroy(gameObject());
}

CT_COMPONENT(MeshFractureFake)

}  // namespace ct
