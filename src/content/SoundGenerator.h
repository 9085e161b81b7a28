// The game's sounds, synthesised: explosions, munitions, the bomber's engine, impacts, fire, the
// interface and a short menu tune. Loops ("…_loop") join end to start without a click. Mono,
// 44.1 kHz; the same seed gives the same samples.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Synth.h"
#include "platform/audio.h"

namespace ct::content {

struct GeneratedSound {
    std::string name;  // sounds/<name>.wav
    std::shared_ptr<AudioClip> clip;
    bool loop = false;
};

class SoundGenerator {
public:
    static constexpr int RATE = 44100;
    explicit SoundGenerator(uint64_t seed) : seed_(seed) {}
    std::vector<GeneratedSound> All() const;

    // `size` 0..1 from a firecracker to a large bomb; `distance` 0..1 muffles it.
    Samples Explosion(uint64_t seed, float size, float distance, float seconds) const;
    Samples CarExplosion() const;
    Samples MissileWhistle() const;
    Samples MissileFlyingLoop() const;
    Samples PlaneEngineLoop() const;
    Samples GroundHit() const;
    Samples BuildingHit() const;
    Samples BuildingCrumble() const;
    Samples FireCrackleLoop() const;
    Samples ErrorBeep() const;
    Samples UiClick() const;
    Samples UiHover() const;
    Samples RewardJingle() const;
    Samples MenuMusicLoop() const;
    // For the later munitions: the nuclear blast and its shock wave, the absorbing bomb's pull
    // and throw, the laser's hum and its burn.
    Samples NukeExplosion() const;
    Samples ShockWave() const;
    Samples AbsorbStart() const;
    Samples AbsorbRelease() const;
    Samples LaserLoop() const;
    Samples LaserHit() const;
    // A short crackle of a beam burning into ground or stone, made afresh every frame the beam
    // rests there: short, so that the overlapping copies stay few.
    Samples LaserBurn() const;

private:
    ContentRandom Rng(const char* part) const;
    // Short knocks of stone and brick falling: `count` in `seconds`, thinning out.
    void AddClatter(Samples& s, ContentRandom& r, float start, float seconds, int count, float gain) const;
    uint64_t seed_;
    Synth syn_{RATE};
};

}  // namespace ct::content
