// The game's pictures, painted from noise and shapes: terrain layers, building and vehicle
// surfaces, bomb icons, interface pieces and particle sprites. The same seed paints the same
// pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Image.h"

namespace ct::content {

struct GeneratedTexture {
    std::string name;  // file name without folder or extension ("grass" → textures/grass.png)
    Image image;
};

class TextureGenerator {
public:
    explicit TextureGenerator(uint64_t seed) : seed_(seed) {}
    // Every texture, in a fixed order.
    std::vector<GeneratedTexture> All() const;
    // One texture by name; an empty image for an unknown name.
    Image Make(const std::string& name) const;
    static std::vector<std::string> Names();

    // Terrain layers (tiling).
    Image Grass() const;
    Image Dirt() const;
    Image Sand() const;
    Image Scorch() const;
    // Buildings, streets, vehicles, trees (tiling where the meshes repeat them).
    Image Brick() const;
    Image Plaster() const;
    Image RoofTiles() const;
    Image Windows() const;
    // With lanes: edge lines and centre dashes; without, plain asphalt for crossings and squares.
    Image Asphalt(bool lanes) const;
    Image Pavement() const;
    Image CarPaint() const;
    Image Leaves() const;
    Image Bark() const;
    Image Metal() const;
    Image Marker() const;
    // Catalogue icons (transparent around a round badge).
    Image IconMissile() const;
    Image IconPlaneBomb() const;
    Image IconNuke() const;
    Image IconAbsorb() const;
    Image IconLaser() const;
    // The two laser rigs whose rings close in (beams meeting at a centre) and open out (beams
    // fanning from a centre); IconLaser is the plain ring.
    Image IconLaserFocus() const;
    Image IconLaserBurst() const;
    // Small interface symbols: watch-an-ad, drop, and the three counters.
    Image IconAds() const;
    Image IconDrop() const;
    Image IconHouse() const;
    Image IconTree() const;
    Image IconCar() const;
    // Interface.
    Image Button(Color top, Color bottom) const;
    Image Panel() const;
    Image JoystickPad() const;
    Image JoystickKnob() const;
    Image NoticeBanner(Color top, Color bottom) const;
    Image SliderTrack() const;
    Image SliderKnob() const;
    // Particles (white, shaded by alpha, tinted by the particle colour).
    Image ParticleDot() const;
    Image SmokePuff() const;
    Image Spark() const;
    Image Flare() const;
    Image Flame() const;
    // Beams (white, shaded by alpha, tinted by an over-bright material colour so the core burns
    // white): along u the beam, tiling; across v its width. The core's profile and a streaky noise
    // that is stretched with the beam's length.
    Image LaserBeam() const;
    Image LaserNoise() const;

private:
    uint64_t Seed(const char* part) const;
    uint64_t seed_;
};

}  // namespace ct::content
