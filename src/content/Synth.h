// Sound synthesis for the generated effects and music: mono sample buffers, noises, oscillators,
// filters whose settings may change over time, envelopes, a small room reverb and loop seaming.
// Everything works on floats at one sample rate; the random parts draw from a ContentRandom, so
// a seed gives the same samples every time.
#pragma once

#include <functional>
#include <vector>

#include "ContentRandom.h"

namespace ct::content {

using Samples = std::vector<float>;

class Synth {
public:
    explicit Synth(int rate) : rate_(rate) {}
    int rate() const { return rate_; }
    size_t Frames(float seconds) const { return static_cast<size_t>(seconds * static_cast<float>(rate_) + 0.5f); }
    float Seconds(size_t frame) const { return static_cast<float>(frame) / static_cast<float>(rate_); }

    Samples Silence(float seconds) const { return Samples(Frames(seconds), 0.0f); }
    Samples WhiteNoise(float seconds, ContentRandom& r) const;
    // Integrated noise: deep rumble and roar.
    Samples BrownNoise(float seconds, ContentRandom& r) const;
    // A sine whose frequency (Hz) follows `freq(t)`.
    Samples Sine(float seconds, const std::function<float(float)>& freq) const;
    // Band-limited sawtooth and pulse (PolyBLEP), frequency over time, pulse width 0..1.
    Samples Saw(float seconds, const std::function<float(float)>& freq) const;
    Samples Pulse(float seconds, const std::function<float(float)>& freq, float width) const;

    // Filters in place; cutoff and centre frequencies in Hz over time (seconds).
    void LowPass(Samples& s, const std::function<float(float)>& cutoff, float q = 0.707f) const;
    void HighPass(Samples& s, const std::function<float(float)>& cutoff, float q = 0.707f) const;
    void BandPass(Samples& s, const std::function<float(float)>& centre, float q) const;
    // Multiplies by `gain(t)`.
    void Envelope(Samples& s, const std::function<float(float)>& gain) const;
    // Attack-decay: a linear rise over `attack`, then exponential fall with time constant `decay`.
    static float AD(float t, float attack, float decay);

    // Adds `src` scaled by `gain` at `at` seconds, growing `dst` as needed; with `wrap`, what runs
    // past the end of `dst` comes round to its start (for loops).
    void Mix(Samples& dst, const Samples& src, float at, float gain = 1, bool wrap = false) const;
    // A Schroeder room: `size` 0..1, `wet` mix. Lengthens the sound by `tail` seconds.
    void Reverb(Samples& s, float size, float damping, float wet, float tail) const;
    // tanh saturation at `drive`, then scaled back so that full scale stays full scale.
    static void Saturate(Samples& s, float drive);
    static void Normalize(Samples& s, float peak);
    void FadeOut(Samples& s, float seconds) const;
    void FadeIn(Samples& s, float seconds) const;
    // Makes a seamless loop of the first `length` seconds: the part after it is cross-faded over
    // the loop's start. `s` must be at least `length + fade` long. Noise-like material takes an
    // equal-power fade; `periodic` material (whose end repeats its start) a linear one, which
    // keeps its level through the fade.
    void SeamLoop(Samples& s, float length, float fade, bool periodic = false) const;
    // Takes out any offset from zero: a 20 Hz high-pass for one-shots, the mean for loops (a
    // filter would leave a step where the loop joins).
    void RemoveDc(Samples& s, bool loop) const;

private:
    int rate_;
};

}  // namespace ct::content
