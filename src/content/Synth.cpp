/*
 * Provides the building blocks of sound synthesis: noise and oscillators that return new buffers,
 * and filters, envelopes, mixing, reverb and finishing steps that change a buffer in place. Pitch,
 * cutoff and gain are passed as functions of time in seconds, so they can move while a sound
 * plays. Filter and reverb memory lives only within a call, so a buffer has to be processed whole;
 * splitting it would restart the filter at the cut.
 */
#include "Synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ct::content {

namespace {

constexpr float PI = std::numbers::pi_v<float>;

// Rounds off the jump of a wave whose phase t runs from 0 to 1 in steps of dt; it is nonzero only
// within one step of the wrap. At t = 0 it gives -1, so Saw outputs -1 + 1 = 0, the middle of its
// jump, which tames the harsh aliasing of a bare step.
float PolyBlep(float t, float dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1;
    }
    if (t > 1 - dt) {
        t = (t - 1) / dt;
        return t * t + t + t + 1;
    }
    return 0;
}

// RBJ biquad, coefficients recomputed every 32 samples as the frequency moves.
enum class BiquadKind { Low, High, Band };
// The past inputs and outputs are kept when the coefficients change, so a moving cutoff does not
// restart the filter. The divisor q must be above zero; larger values narrow the band or sharpen
// the peak at the cutoff.
void Biquad(Samples& s, int rate, BiquadKind kind, const std::function<float(float)>& freq, float q) {
    float b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (i % 32 == 0) {
            // Callers' curves may stray, so the frequency is held between 10 Hz and 45 per cent of
            // the rate, 19845 Hz at 44100, short of the half rate where the formulas break down.
            float f = std::clamp(freq(static_cast<float>(i) / static_cast<float>(rate)), 10.0f, static_cast<float>(rate) * 0.45f);
            float w = 2 * PI * f / static_cast<float>(rate);
            float cw = std::cos(w), sw = std::sin(w), alpha = sw / (2 * q);
            float a0 = 1 + alpha;
            switch (kind) {
                case BiquadKind::Low: b0 = (1 - cw) / 2; b1 = 1 - cw; b2 = (1 - cw) / 2; break;
                case BiquadKind::High: b0 = (1 + cw) / 2; b1 = -(1 + cw); b2 = (1 + cw) / 2; break;
                case BiquadKind::Band: b0 = alpha; b1 = 0; b2 = -alpha; break;
            }
            a1 = -2 * cw;
            a2 = 1 - alpha;
            b0 /= a0; b1 /= a0; b2 /= a0; a1 /= a0; a2 /= a0;
        }
        float x = s[i];
        float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1; x1 = x; y2 = y1; y1 = y;
        s[i] = y;
    }
}

}  // namespace

Samples Synth::WhiteNoise(float seconds, ContentRandom& r) const {
    Samples s(Frames(seconds));
    for (float& v : s) v = r.Value() * 2 - 1;
    return s;
}

Samples Synth::BrownNoise(float seconds, ContentRandom& r) const {
    Samples s(Frames(seconds));
    float acc = 0;
    for (float& v : s) {
        // Sums white noise with a slight leak, which favours low frequencies yet keeps the sum
        // from wandering off. Its height varies from run to run, hence the Normalize at the end.
        acc = acc * 0.995f + (r.Value() * 2 - 1) * 0.1f;
        v = acc;
    }
    Normalize(s, 1);
    return s;
}

Samples Synth::Sine(float seconds, const std::function<float(float)>& freq) const {
    Samples s(Frames(seconds));
    double phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        s[i] = static_cast<float>(std::sin(phase * 2 * std::numbers::pi));
        // Adds up the phase in cycles instead of computing frequency times time, so a gliding
        // pitch has no jumps. Dropping the whole cycles keeps the number small and precise.
        phase += freq(Seconds(i)) / static_cast<double>(rate_);
        phase -= std::floor(phase);
    }
    return s;
}

Samples Synth::Saw(float seconds, const std::function<float(float)>& freq) const {
    Samples s(Frames(seconds));
    float phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        float dt = freq(Seconds(i)) / static_cast<float>(rate_);
        s[i] = 2 * phase - 1 - PolyBlep(phase, dt);
        phase += dt;
        phase -= std::floor(phase);
    }
    return s;
}

Samples Synth::Pulse(float seconds, const std::function<float(float)>& freq, float width) const {
    Samples s(Frames(seconds));
    float phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        float dt = freq(Seconds(i)) / static_cast<float>(rate_);
        float v = phase < width ? 1.0f : -1.0f;
        v += PolyBlep(phase, dt);
        // Shifts the phase so that the falling edge, at width, becomes the wrap PolyBlep expects:
        // with width 0.35, phase 0.35 maps to 0. The fall needs the opposite sign from the rise.
        float p2 = phase + (1 - width);
        p2 -= std::floor(p2);
        v -= PolyBlep(p2, dt);
        s[i] = v;
        phase += dt;
        phase -= std::floor(phase);
    }
    return s;
}

void Synth::LowPass(Samples& s, const std::function<float(float)>& cutoff, float q) const {
    Biquad(s, rate_, BiquadKind::Low, cutoff, q);
}
void Synth::HighPass(Samples& s, const std::function<float(float)>& cutoff, float q) const {
    Biquad(s, rate_, BiquadKind::High, cutoff, q);
}
void Synth::BandPass(Samples& s, const std::function<float(float)>& centre, float q) const {
    Biquad(s, rate_, BiquadKind::Band, centre, q);
}

void Synth::Envelope(Samples& s, const std::function<float(float)>& gain) const {
    for (size_t i = 0; i < s.size(); ++i) s[i] *= gain(Seconds(i));
}

// Rises in a straight line to 1, then falls to about 37 per cent per decay time. It never quite
// reaches zero, so a buffer that ends early needs a fade.
float Synth::AD(float t, float attack, float decay) {
    if (t < 0) return 0;
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / decay);
}

// Without wrap the destination grows to hold the source; with wrap its length stays and the
// overhang lands at the start. A start before zero is moved to zero.
void Synth::Mix(Samples& dst, const Samples& src, float at, float gain, bool wrap) const {
    size_t start = Frames(std::max(at, 0.0f));
    if (!wrap && dst.size() < start + src.size()) dst.resize(start + src.size(), 0.0f);
    // An empty destination would make the wrapping remainder below divide by zero.
    if (dst.empty()) return;
    for (size_t i = 0; i < src.size(); ++i) {
        size_t k = start + i;
        if (wrap) k %= dst.size();
        dst[k] += src[i] * gain;
    }
}

// Lengthens the buffer by tail, then runs four echo loops side by side and two all-pass stages in
// a row that blur the echoes together. The loops' unequal lengths keep their repeats from
// coinciding.
void Synth::Reverb(Samples& s, float size, float damping, float wet, float tail) const {
    s.resize(s.size() + Frames(tail), 0.0f);
    const int combMs[4] = {29, 37, 41, 43};
    const int allMs[2] = {5, 2};
    Samples out(s.size(), 0.0f);
    float scale = static_cast<float>(rate_) / 1000.0f;
    for (int c = 0; c < 4; ++c) {
        size_t len = static_cast<size_t>(static_cast<float>(combMs[c]) * scale * (0.6f + size));
        std::vector<float> buf(len, 0.0f);
        // Size sets both the spacing and the strength of the echoes: 0.6 gives a feedback of 0.85.
        // It must stay below 1.2, where the feedback reaches 1 and the echoes stop dying away.
        float fb = 0.7f + 0.25f * size, lp = 0;
        size_t idx = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            float y = buf[idx];
            lp = y * (1 - damping) + lp * damping;
            buf[idx] = s[i] + lp * fb;
            idx = (idx + 1) % len;
            out[i] += y * 0.25f;
        }
    }
    for (int a = 0; a < 2; ++a) {
        size_t len = static_cast<size_t>(static_cast<float>(allMs[a]) * scale);
        std::vector<float> buf(len, 0.0f);
        size_t idx = 0;
        for (float& v : out) {
            float b = buf[idx];
            float y = -v * 0.5f + b;
            buf[idx] = v + b * 0.5f;
            idx = (idx + 1) % len;
            v = y;
        }
    }
    for (size_t i = 0; i < s.size(); ++i) s[i] = s[i] * (1 - wet * 0.5f) + out[i] * wet;
}

void Synth::RemoveDc(Samples& s, bool loop) const {
    if (s.empty()) return;
    // A high-pass filter starts from rest and would treat the loop's start differently from its
    // end; subtracting one mean from all samples leaves the join intact.
    if (loop) {
        double mean = 0;
        for (float v : s) mean += v;
        mean /= static_cast<double>(s.size());
        for (float& v : s) v -= static_cast<float>(mean);
        return;
    }
    HighPass(s, [](float) { return 20.0f; });
}

void Synth::Saturate(Samples& s, float drive) {
    // Dividing by this maps a sample of 1 back to 1, while quiet samples are raised, by about 1.7
    // for a drive of 1.6. The drive must not be zero.
    float norm = std::tanh(drive);
    for (float& v : s) v = std::tanh(v * drive) / norm;
}

void Synth::Normalize(Samples& s, float peak) {
    float m = 0;
    for (float v : s) m = std::max(m, std::fabs(v));
    // Near-silence is left as it is, which avoids dividing by zero or blowing up rounding noise.
    if (m < 1e-9f) return;
    for (float& v : s) v *= peak / m;
}

void Synth::FadeOut(Samples& s, float seconds) const {
    size_t n = std::min(s.size(), Frames(seconds));
    // Counts back from the end, so the last sample gets a gain of exactly 0.
    for (size_t i = 0; i < n; ++i) s[s.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(n);
}

void Synth::FadeIn(Samples& s, float seconds) const {
    size_t n = std::min(s.size(), Frames(seconds));
    for (size_t i = 0; i < n; ++i) s[i] *= static_cast<float>(i) / static_cast<float>(n);
}

void Synth::SeamLoop(Samples& s, float length, float fade, bool periodic) const {
    size_t L = Frames(length), F = Frames(fade);
    if (s.size() < L + F) s.resize(L + F, 0.0f);
    // Equal-power cross-fade: the material after the loop point fades out over the start while
    // the start fades in, so the end joins the beginning without a click.
    for (size_t i = 0; i < F; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(F);
        // Unrelated noise adds by power, so sine and cosine weights hold its level. Periodic
        // material adds directly and would swell to 1.41 midway, so it gets straight weights that
        // sum to 1.
        float a = periodic ? t : std::sin(t * PI / 2), b = periodic ? 1 - t : std::cos(t * PI / 2);
        // At i = 0 the result is s[L], the sample that followed s[L - 1] in the first place, so
        // playback runs on smoothly when it jumps back.
        s[i] = s[i] * a + s[L + i] * b;
    }
    s.resize(L);
}

}  // namespace ct::content
