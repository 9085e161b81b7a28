// The heavy bomb of the catalogue's "Nuke": on its first contact it digs a wide, deep crater
// and scorches it, frees every "Collapsable" part within releaseRadius (bodies fly and fall,
// parts without one crumble), blows up the cars and shatters the MeshFracture objects in that
// reach, spawns the blast effect (which lives by its own clock) and removes itself.
#pragma once

#include <memory>

#include "platform/audio.h"
#include "platform/core.h"
#include "platform/physics.h"

namespace ct {

class TerrainDeformer;

class NuclearWarhead : public Component {
public:
    Template blastPrefab;
    float craterSize = 24;
    float craterDepth = 0.25f;          // fraction of the terrain's height range
    float releaseRadius = 45;
    float releaseForce = 900;
    float releaseUpwards = 6;
    float partLifetime = 10;            // freed parts with a body
    float crumbleLifetime = 2;          // freed parts without one
    Ref<TerrainDeformer> terrainDeformer;  // found on the "pengaturan" object when not set
    float autoDestroyTime = 15;

    void Awake() override;
    void OnCollisionEnter(const Collision& collision) override;
    // The blast at a point, as an impact there makes it; returns the parts freed.
    int Detonate(Vec3 point);

    static void Describe(Schema<NuclearWarhead>& s);

private:
    bool detonated = false;
};

}  // namespace ct
