/*
 * Builds the game's sound effects and menu tune out of noise, sines, saws and pulses. A typical
 * method takes a random stream from Rng, renders layers with syn_, shapes them by filter and
 * envelope, adds them into one buffer with Mix and ends in Normalize, so layer gains matter only
 * relative to one another. Looping sounds other than the menu tune are rendered longer than needed
 * and folded by SeamLoop. All calls the methods, removes any offset and wraps the samples in
 * clips. The methods are const and share only seed_ and syn_, so calling one does not change what
 * another returns.
 */
#include "SoundGenerator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ct::content {

namespace {

constexpr float PI = std::numbers::pi_v<float>;

// Equal temperament around note 69 at 440 Hz: twelve steps double the frequency, so 57 gives 220
// Hz and 81 gives 880 Hz.
float NoteHz(int midi) { return 440.0f * std::pow(2.0f, static_cast<float>(midi - 69) / 12.0f); }

}  // namespace

// Starts again from seed_ on each call instead of advancing a shared generator, so a sound can be
// added or rendered twice without disturbing the others. Within one method the order of draws does
// matter: an extra draw shifts the ones after it.
ContentRandom SoundGenerator::Rng(const char* part) const { return ContentRandom(seed_).Fork(part); }

void SoundGenerator::AddClatter(Samples& s, ContentRandom& r, float start, float seconds, int count, float gain) const {
    for (int i = 0; i < count; ++i) {
        // Denser at first, like a pile settling.
        float u = r.Value();
        // Squaring a value between 0 and 1 crowds the knocks towards the start: u = 0.5 lands at a
        // quarter of the span, so about half of them fall in the first quarter.
        float t = start + seconds * u * u;
        float f = r.Range(500, 2600), len = r.Range(0.03f, 0.09f);
        Samples k = syn_.WhiteNoise(len, r);
        syn_.BandPass(k, [f](float) { return f; }, r.Range(3, 8));
        // The decay is a quarter of the knock's own length, so short and long knocks alike have
        // died down to a few per cent when their buffer ends.
        syn_.Envelope(k, [len](float x) { return Synth::AD(x, 0.001f, len * 0.25f); });
        // Later knocks are quieter too: the last factor falls from 1 at u = 0 to 0.3 at u = 1.
        float g = gain * r.Range(0.3f, 1.0f) * (1 - 0.7f * u);
        syn_.Mix(s, k, t, g * 3);
    }
}

// Layers crack, body, thump, rumble and debris, then treats the sum as one sound. Both size and
// distance are expected in 0..1; beyond 1, distance would turn the crack's gain negative. The
// result is 0.6 s longer than the seconds asked for, because Reverb appends its tail.
Samples SoundGenerator::Explosion(uint64_t seed, float size, float distance, float seconds) const {
    ContentRandom r(seed);
    Samples out = syn_.Silence(seconds);
    // The crack: a few milliseconds of bright noise, strongest when close.
    Samples crack = syn_.WhiteNoise(0.05f, r);
    syn_.HighPass(crack, [](float) { return 900.0f; });
    syn_.Envelope(crack, [](float t) { return Synth::AD(t, 0.0005f, 0.012f); });
    syn_.Mix(out, crack, 0, 0.9f * (1 - distance));
    // The body: roaring noise whose brightness falls as the blast spreads.
    float bodyDecay = 0.25f + 0.55f * size;
    Samples body = syn_.WhiteNoise(seconds, r);
    float top = 4500 * (1 - 0.75f * distance);
    // The cutoff starts at 120 Hz plus top and sinks towards 120 Hz, more slowly for a large
    // blast. At distance 0.7, top is 4500 * 0.475, about 2140 Hz, so a far blast is dull from its
    // first moment.
    syn_.LowPass(body, [=](float t) { return 120 + top * std::exp(-t / (0.12f + 0.3f * size)); }, 0.9f);
    syn_.Envelope(body, [=](float t) { return Synth::AD(t, 0.004f, bodyDecay); });
    syn_.Mix(out, body, 0, 1.2f);
    // The thump: a falling sine felt more than heard.
    float f0 = 70 - 25 * size;
    Samples thump = syn_.Sine(1.2f, [=](float t) { return f0 * (0.45f + 0.55f * std::exp(-t / 0.12f)); });
    syn_.Envelope(thump, [=](float t) { return Synth::AD(t, 0.003f, 0.18f + 0.3f * size); });
    syn_.Mix(out, thump, 0, 0.9f + 0.3f * size);
    // The rumble that rolls on.
    Samples rumble = syn_.BrownNoise(seconds, r);
    syn_.LowPass(rumble, [](float) { return 180.0f; });
    syn_.Envelope(rumble, [=](float t) { return Synth::AD(t, 0.05f, 0.6f + 1.2f * size); });
    syn_.Mix(out, rumble, 0, 0.8f);
    // Debris: pops and stones falling back.
    AddClatter(out, r, 0.15f, seconds * 0.6f, static_cast<int>(10 + 30 * size), 0.25f * (1 - distance * 0.7f));
    // Saturating the sum, not the single layers, presses them together into one dense blast. The
    // reverb comes afterwards, so its tail is not distorted.
    Synth::Saturate(out, 1.6f);
    syn_.Reverb(out, 0.8f, 0.4f, 0.25f + 0.3f * distance, 0.6f);
    // Distance dulls the finished mix, echoes included: the cutoff is 16800 Hz close by and 7280
    // Hz at distance 0.7.
    syn_.LowPass(out, [=](float) { return 16000 * (1 - 0.85f * distance) + 800; });
    syn_.FadeOut(out, 0.4f);
    Synth::Normalize(out, 0.95f);
    return out;
}

Samples SoundGenerator::CarExplosion() const {
    ContentRandom r = Rng("car");
    Samples out = Explosion(r.NextU32(), 0.55f, 0.0f, 2.6f);
    // Explosion returns a peak of 0.95. Lowering it to 0.76 lets the glass and metal below stand
    // out, since the closing Normalize keeps the balance and sets only the overall level.
    for (float& v : out) v *= 0.8f;
    // Glass: bright pings and shards scattering.
    for (int i = 0; i < 40; ++i) {
        // The product of two random values leans towards zero and averages a quarter, so the
        // shards come thickest just after the blast, at about 0.25 s on average, and thin out
        // before 0.92 s.
        float t = 0.02f + r.Value() * r.Value() * 0.9f;
        float f = r.Range(2500, 7000), len = r.Range(0.05f, 0.25f);
        Samples ping = syn_.Sine(len, [f](float) { return f; });
        syn_.Envelope(ping, [len](float x) { return Synth::AD(x, 0.0005f, len * 0.2f); });
        syn_.Mix(out, ping, t, r.Range(0.04f, 0.12f));
        Samples shard = syn_.WhiteNoise(0.03f, r);
        syn_.HighPass(shard, [](float) { return 4000.0f; });
        syn_.Envelope(shard, [](float x) { return Synth::AD(x, 0.0005f, 0.006f); });
        syn_.Mix(out, shard, t, r.Range(0.1f, 0.25f));
    }
    // The body panel's clang: a few inharmonic partials.
    const float partials[5] = {173, 418, 707, 1021, 1533};
    for (int i = 0; i < 5; ++i) {
        float f = partials[i];
        Samples p = syn_.Sine(1.5f, [f](float) { return f; });
        // Higher partials die sooner, as in struck metal: the first decays over 0.5 s, the fifth
        // over 0.1 s.
        float d = 0.5f / static_cast<float>(i + 1);
        syn_.Envelope(p, [d](float x) { return Synth::AD(x, 0.001f, d); });
        syn_.Mix(out, p, 0.01f, 0.12f);
    }
    Synth::Normalize(out, 0.95f);
    return out;
}

Samples SoundGenerator::MissileWhistle() const {
    ContentRandom r = Rng("whistle");
    const float len = 2.6f;
    // A falling whistle, louder as it comes closer, with a breathy edge.
    auto freq = [=](float t) { return 2300.0f * std::pow(0.32f, t / len) * (1 + 0.006f * std::sin(t * 2 * PI * 6)); };
    Samples tone = syn_.Sine(len, freq);
    // Slightly more than an octave above, so the two voices drift against each other instead of
    // fusing into one tone.
    Samples tone2 = syn_.Sine(len, [&](float t) { return freq(t) * 2.01f; });
    Samples air = syn_.WhiteNoise(len, r);
    syn_.BandPass(air, freq, 6);
    Samples out = syn_.Silence(len);
    for (size_t i = 0; i < out.size(); ++i) out[i] = tone[i] * 0.6f + tone2[i] * 0.08f + air[i] * 1.6f;
    // The gain climbs from 0.15 to 1 with a late swell, being only about 0.43 at half time; the
    // second factor eases the first 0.2 s in. As the sound is loudest at its end, the short
    // FadeOut after it is needed to avoid a hard cut.
    syn_.Envelope(out, [=](float t) { return (0.15f + 0.85f * std::pow(t / len, 1.6f)) * std::min(1.0f, t / 0.2f); });
    syn_.FadeOut(out, 0.03f);
    Synth::Normalize(out, 0.85f);
    return out;
}

Samples SoundGenerator::MissileFlyingLoop() const {
    ContentRandom r = Rng("rocket");
    const float len = 2.0f, fade = 0.4f;
    // The layers are made longer by the fade because SeamLoop needs that material past the loop
    // point to blend over the start.
    Samples roar = syn_.WhiteNoise(len + fade, r);
    syn_.LowPass(roar, [](float t) { return 1400 + 400 * std::sin(t * 2 * PI * 1.5f); }, 1.2f);
    Samples hiss = syn_.WhiteNoise(len + fade, r);
    syn_.BandPass(hiss, [](float) { return 3200.0f; }, 1.5f);
    Samples rumble = syn_.BrownNoise(len + fade, r);
    syn_.LowPass(rumble, [](float) { return 220.0f; });
    Samples out(roar.size());
    for (size_t i = 0; i < out.size(); ++i) {
        float t = syn_.Seconds(i);
        // Multiplying a 9 Hz and a 0.5 Hz sine makes the flutter itself come and go, between 0.85
        // and 1.15. These rates, and the roar's 1.5 Hz sweep, complete whole cycles in 2 s, so the
        // movement carries on across the join; keep that if len changes.
        float flutter = 1 + 0.15f * std::sin(t * 2 * PI * 9) * std::sin(t * 2 * PI * 0.5f);
        out[i] = (roar[i] * 1.0f + hiss[i] * 0.4f + rumble[i] * 0.9f) * flutter;
    }
    syn_.SeamLoop(out, len, fade);
    Synth::Normalize(out, 0.8f);
    return out;
}

Samples SoundGenerator::PlaneEngineLoop() const {
    ContentRandom r = Rng("engine");
    // Whole numbers of cycles in the loop: 2 s of a 70 Hz firing note and a 17.5 Hz blade beat.
    const float len = 2.0f, fade = 0.3f;
    const float f0 = 70, blade = 17.5f;
    Samples out = syn_.Silence(len + fade);
    for (int h = 1; h <= 12; ++h) {
        // Harmonics weaken with their number and even ones are cut further, to 0.3 for the second
        // against 0.33 for the third, which gives a hollower, rougher tone.
        float amp = 1.0f / static_cast<float>(h) * (h % 2 ? 1.0f : 0.6f);
        Samples p = syn_.Sine(len + fade, [=](float) { return f0 * static_cast<float>(h); });
        syn_.Mix(out, p, 0, amp);
    }
    // A second engine slightly out of tune gives the slow beating of a twin.
    Samples twin = syn_.Saw(len + fade, [=](float) { return f0 * 1.5f + 0.5f; });
    syn_.LowPass(twin, [](float) { return 600.0f; });
    syn_.Mix(out, twin, 0, 0.35f);
    for (size_t i = 0; i < out.size(); ++i) {
        float t = syn_.Seconds(i);
        // The blade beat moves the gain between 0.7 and 1.0. The wind is added after this step so
        // that it stays steady.
        out[i] *= 0.7f + 0.3f * (0.5f + 0.5f * std::sin(t * 2 * PI * blade));
    }
    Samples wind = syn_.WhiteNoise(len + fade, r);
    syn_.LowPass(wind, [](float) { return 900.0f; });
    syn_.Mix(out, wind, 0, 0.5f);
    Synth::Saturate(out, 1.3f);
    // The tones are in the same phase one loop length later, so the periodic form is used: its
    // weights add up to 1 and leave their level alone through the fade.
    syn_.SeamLoop(out, len, fade, true);
    Synth::Normalize(out, 0.8f);
    return out;
}

Samples SoundGenerator::GroundHit() const {
    ContentRandom r = Rng("ground");
    Samples out = syn_.Silence(1.4f);
    Samples thud = syn_.Sine(0.8f, [](float t) { return 45 + 60 * std::exp(-t / 0.05f); });
    syn_.Envelope(thud, [](float t) { return Synth::AD(t, 0.002f, 0.16f); });
    syn_.Mix(out, thud, 0, 1.0f);
    Samples dirt = syn_.WhiteNoise(1.2f, r);
    syn_.LowPass(dirt, [](float t) { return 300 + 2500 * std::exp(-t / 0.08f); });
    syn_.Envelope(dirt, [](float t) { return Synth::AD(t, 0.003f, 0.22f); });
    syn_.Mix(out, dirt, 0, 0.9f);
    // Soil and pebbles raining back.
    for (int i = 0; i < 30; ++i) {
        float t = 0.2f + r.Value() * 0.9f;
        Samples k = syn_.WhiteNoise(0.04f, r);
        syn_.BandPass(k, [&](float) { return 1800.0f; }, 2);
        syn_.Envelope(k, [](float x) { return Synth::AD(x, 0.001f, 0.01f); });
        // The factor 1.2 - t falls from 1.0 for the earliest pebble at 0.2 s to 0.1 for the last
        // at 1.1 s. Moving the start times past 1.2 s would make it negative.
        syn_.Mix(out, k, t, r.Range(0.05f, 0.2f) * (1.2f - t));
    }
    Synth::Saturate(out, 1.4f);
    syn_.FadeOut(out, 0.2f);
    Synth::Normalize(out, 0.95f);
    return out;
}

Samples SoundGenerator::BuildingHit() const {
    ContentRandom r = Rng("building");
    Samples out = syn_.Silence(1.6f);
    Samples thump = syn_.Sine(0.6f, [](float t) { return 60 + 50 * std::exp(-t / 0.04f); });
    syn_.Envelope(thump, [](float t) { return Synth::AD(t, 0.002f, 0.12f); });
    syn_.Mix(out, thump, 0, 0.9f);
    // Concrete cracking: bursts of band-passed noise in quick succession.
    for (int i = 0; i < 6; ++i) {
        // Six bursts of 0.12 s start within 0.18 s, so they overlap and read as one ragged crack,
        // each with its own pitch.
        float t = r.Range(0, 0.18f);
        Samples c = syn_.WhiteNoise(0.12f, r);
        float f = r.Range(700, 1800);
        syn_.BandPass(c, [f](float) { return f; }, 1.2f);
        syn_.Envelope(c, [](float x) { return Synth::AD(x, 0.001f, 0.03f); });
        syn_.Mix(out, c, t, 1.3f);
    }
    // The last knock starts before 1.3 s and lasts at most 0.09 s, so it ends within the 1.6 s
    // buffer and Mix does not have to lengthen it.
    AddClatter(out, r, 0.1f, 1.2f, 26, 0.35f);
    syn_.Reverb(out, 0.5f, 0.5f, 0.2f, 0.3f);
    syn_.FadeOut(out, 0.25f);
    Synth::Normalize(out, 0.95f);
    return out;
}

Samples SoundGenerator::BuildingCrumble() const {
    ContentRandom r = Rng("crumble");
    const float len = 3.8f;
    Samples out = syn_.Silence(len);
    Samples rumble = syn_.BrownNoise(len, r);
    syn_.LowPass(rumble, [](float t) { return 250 + 250 * std::exp(-t / 1.2f); });
    syn_.Envelope(rumble, [=](float t) { return Synth::AD(t, 0.25f, 1.3f); });
    syn_.Mix(out, rumble, 0, 1.0f);
    Samples grind = syn_.WhiteNoise(len, r);
    syn_.BandPass(grind, [](float t) { return 500 + 200 * std::sin(t * 5); }, 0.8f);
    // Two sines at unrelated rates multiply into an irregular pulse between 0.2 and 1.0, so the
    // grinding comes in lurches but never stops dead or changes sign.
    syn_.Envelope(grind, [](float t) { return Synth::AD(t, 0.3f, 0.9f) * (0.6f + 0.4f * std::sin(t * 23) * std::sin(t * 7)); });
    syn_.Mix(out, grind, 0, 0.5f);
    AddClatter(out, r, 0.05f, 3.2f, 90, 0.3f);
    syn_.Reverb(out, 0.7f, 0.45f, 0.25f, 0.5f);
    syn_.FadeOut(out, 0.6f);
    Synth::Normalize(out, 0.9f);
    return out;
}

Samples SoundGenerator::FireCrackleLoop() const {
    ContentRandom r = Rng("fire");
    const float len = 3.0f, fade = 0.5f;
    // The roar of the flames, seamed into a loop.
    Samples roar = syn_.WhiteNoise(len + fade, r);
    syn_.LowPass(roar, [](float t) { return 500 + 250 * std::sin(t * 2 * PI * 0.7f) + 150 * std::sin(t * 2 * PI * 1.9f); });
    syn_.Envelope(roar, [](float t) { return 0.7f + 0.3f * std::sin(t * 2 * PI * 1.3f) * std::sin(t * 2 * PI * 0.4f); });
    // The seam has to come before the crackles: it trims the buffer to its final 3 s, and the
    // wrapping Mix below folds at whatever length it finds. The flicker rates above do not fit the
    // loop evenly, so the cross-fade hides the mismatch.
    syn_.SeamLoop(roar, len, fade);
    Samples out = roar;
    for (float& v : out) v *= 0.8f;
    // Crackles and pops, placed round the loop so that those near the end ring on at the start.
    for (int i = 0; i < 120; ++i) {
        float t = r.Value() * len;
        // About one in seven is a pop, some 18 of the 120: longer, lower and louder than an
        // ordinary crackle.
        bool pop = r.Value() < 0.15f;
        float clen = pop ? 0.05f : 0.012f;
        Samples c = syn_.WhiteNoise(clen, r);
        float f = pop ? r.Range(400, 1200) : r.Range(2000, 6000);
        syn_.BandPass(c, [f](float) { return f; }, pop ? 2.0f : 1.0f);
        syn_.Envelope(c, [clen](float x) { return Synth::AD(x, 0.0005f, clen * 0.25f); });
        syn_.Mix(out, c, t, pop ? r.Range(1.0f, 2.2f) : r.Range(0.4f, 1.6f), true);
    }
    Synth::Normalize(out, 0.8f);
    return out;
}

Samples SoundGenerator::ErrorBeep() const {
    Samples out = syn_.Silence(0.42f);
    const float notes[2] = {466.2f, 349.2f};
    for (int i = 0; i < 2; ++i) {
        float f = notes[i];
        Samples b = syn_.Pulse(0.15f, [f](float) { return f; }, 0.35f);
        syn_.LowPass(b, [](float) { return 2200.0f; });
        // A 5 ms rise and a 20 ms fall square off the note without clicks. Notes last 0.15 s and
        // start 0.18 s apart, leaving a 30 ms gap that keeps them distinct.
        syn_.Envelope(b, [](float t) { return std::min(1.0f, t / 0.005f) * std::min(1.0f, (0.15f - t) / 0.02f); });
        syn_.Mix(out, b, static_cast<float>(i) * 0.18f, 0.5f);
    }
    syn_.Reverb(out, 0.2f, 0.5f, 0.12f, 0.1f);
    Synth::Normalize(out, 0.7f);
    return out;
}

Samples SoundGenerator::UiClick() const {
    ContentRandom r = Rng("click");
    Samples out = syn_.Sine(0.07f, [](float t) { return 2000 - 6000 * t; });
    // After 0.07 s this decay has reached about 0.3 per cent, so the click can end there without a
    // fade.
    syn_.Envelope(out, [](float t) { return Synth::AD(t, 0.0008f, 0.012f); });
    Samples tick = syn_.WhiteNoise(0.01f, r);
    syn_.HighPass(tick, [](float) { return 3000.0f; });
    syn_.Envelope(tick, [](float t) { return Synth::AD(t, 0.0002f, 0.002f); });
    syn_.Mix(out, tick, 0, 0.6f);
    Synth::Normalize(out, 0.6f);
    return out;
}

Samples SoundGenerator::UiHover() const {
    Samples out = syn_.Sine(0.09f, [](float t) { return 1100 + 3000 * t; });
    // Half a sine wave over the whole length starts and ends at zero, so no fade is needed; the
    // clamp stops it from going past the half wave into negative gain.
    syn_.Envelope(out, [](float t) { return std::sin(std::min(t / 0.09f, 1.0f) * PI) * 0.8f; });
    Synth::Normalize(out, 0.35f);
    return out;
}

Samples SoundGenerator::RewardJingle() const {
    // C major arpeggio in bell tones, then the chord, with a little sparkle on top.
    Samples out = syn_.Silence(1.8f);
    auto bell = [&](float f, float len) {
        Samples s(syn_.Frames(len));
        for (size_t i = 0; i < s.size(); ++i) {
            float t = syn_.Seconds(i);
            // Phase modulation at 3.5 times the note adds overtones that are not whole multiples
            // of it, hence the bell colour. Its depth fades over 0.3 s, so the strike is bright
            // and the ring purer.
            float mod = std::sin(2 * PI * f * 3.5f * t) * 1.5f * std::exp(-t / 0.3f);
            s[i] = std::sin(2 * PI * f * t + mod) * Synth::AD(t, 0.003f, len * 0.35f);
        }
        return s;
    };
    const int arp[4] = {72, 76, 79, 84};
    for (int i = 0; i < 4; ++i) syn_.Mix(out, bell(NoteHz(arp[i]), 0.6f), static_cast<float>(i) * 0.11f, 0.45f);
    // The chord comes in at 0.48 s, 0.15 s after the last arpeggio note started, and repeats its
    // four pitches with a fifth on top. Its bells end at 1.78 s, just inside the buffer.
    for (int n : {72, 76, 79, 84, 88}) syn_.Mix(out, bell(NoteHz(n), 1.3f), 0.48f, 0.25f);
    ContentRandom r = Rng("sparkle");
    for (int i = 0; i < 10; ++i) syn_.Mix(out, bell(NoteHz(96 + r.RangeInt(0, 8)), 0.2f), 0.5f + r.Value() * 0.6f, 0.08f);
    syn_.Reverb(out, 0.6f, 0.3f, 0.3f, 0.6f);
    syn_.FadeOut(out, 0.3f);
    Synth::Normalize(out, 0.8f);
    return out;
}

Samples SoundGenerator::MenuMusicLoop() const {
    // Four bars at 120 beats a minute (8 s): A minor, F, C, G. The loop is rendered three times
    // over and the middle pass kept, so the reverb and release tails of its end sound at its start.
    const float bpm = 120, beat = 60 / bpm, bar = beat * 4, loop = bar * 4;
    const int chords[4][3] = {{57, 60, 64}, {53, 57, 60}, {48, 52, 55}, {55, 59, 62}};
    const int roots[4] = {45, 41, 48, 43};
    ContentRandom r = Rng("music");
    // The extra second holds what rings past the last bar: the final pad starts at 22 s and ends
    // at 24.3 s, within the 25 s.
    Samples song = syn_.Silence(loop * 3 + 1);
    auto pluck = [&](float f, float len, float bright) {
        Samples s = syn_.Pulse(len, [f](float) { return f; }, 0.3f);
        syn_.LowPass(s, [=](float t) { return 400 + bright * std::exp(-t / 0.08f); }, 1.2f);
        syn_.Envelope(s, [len](float t) { return Synth::AD(t, 0.002f, len * 0.3f); });
        return s;
    };
    for (int pass = 0; pass < 3; ++pass) {
        float base = static_cast<float>(pass) * loop;
        for (int b = 0; b < 4; ++b) {
            float t0 = base + static_cast<float>(b) * bar;
            // Pad: detuned saws, slow attack.
            for (int k = 0; k < 3; ++k) {
                float f = NoteHz(chords[b][k]);
                // Two saws 0.3 per cent above and below the note beat slowly and sound wide: for
                // 220 Hz they lie about 1.3 Hz apart.
                Samples a = syn_.Saw(bar + 0.3f, [f](float) { return f * 1.003f; });
                Samples c = syn_.Saw(bar + 0.3f, [f](float) { return f * 0.997f; });
                for (size_t i = 0; i < a.size(); ++i) a[i] += c[i];
                syn_.LowPass(a, [](float t) { return 900 + 500 * std::sin(t * PI / 2); });
                // The pad lasts 0.3 s beyond its bar and fades out there while the next chord
                // swells in over 0.25 s, so the harmony changes without a gap. The inner max keeps
                // the gain from dipping below zero at the very end.
                syn_.Envelope(a, [=](float t) { return std::min(1.0f, t / 0.25f) * std::min(1.0f, std::max(0.0f, (bar + 0.3f - t) / 0.3f)); });
                syn_.Mix(song, a, t0, 0.05f);
            }
            // Bass on eighths with an octave jump at the end of the bar.
            for (int e = 0; e < 8; ++e) {
                // Drops the root an octave, so the first bar plays note 33, 55 Hz; its last eighth
                // returns to 45, 110 Hz.
                int n = roots[b] - 12 + (e == 7 ? 12 : 0);
                syn_.Mix(song, pluck(NoteHz(n), beat * 0.5f, 700), t0 + static_cast<float>(e) * beat * 0.5f, 0.32f);
            }
            // Arpeggio on sixteenths, up and down the chord, an octave up.
            const int order[8] = {0, 1, 2, 1, 0, 2, 1, 2};
            for (int s = 0; s < 16; ++s) {
                // The last beat of the fourth bar goes up one more octave to lead back into the
                // first: there s = 11 plays 59 + 12 = 71, and s = 12 plays 55 + 24 = 79.
                int n = chords[b][order[s % 8]] + 12 + (s >= 12 ? 12 : 0) * (b == 3 ? 1 : 0);
                syn_.Mix(song, pluck(NoteHz(n), 0.2f, 3000), t0 + static_cast<float>(s) * beat * 0.25f, 0.12f);
            }
            // Drums: kick on 1 and 3 (and the "and" of 4), snare on 2 and 4, hats on eighths.
            for (int q = 0; q < 4; ++q) {
                float tb = t0 + static_cast<float>(q) * beat;
                if (q % 2 == 0) {
                    Samples kick = syn_.Sine(0.3f, [](float t) { return 48 + 110 * std::exp(-t / 0.03f); });
                    syn_.Envelope(kick, [](float t) { return Synth::AD(t, 0.001f, 0.12f); });
                    syn_.Mix(song, kick, tb, 0.55f);
                } else {
                    Samples sn = syn_.WhiteNoise(0.2f, r);
                    syn_.BandPass(sn, [](float) { return 1800.0f; }, 0.8f);
                    syn_.Envelope(sn, [](float t) { return Synth::AD(t, 0.001f, 0.05f); });
                    Samples body = syn_.Sine(0.12f, [](float t) { return 190 - 200 * t; });
                    syn_.Envelope(body, [](float t) { return Synth::AD(t, 0.001f, 0.04f); });
                    syn_.Mix(song, sn, tb, 0.35f);
                    syn_.Mix(song, body, tb, 0.25f);
                }
                for (int h = 0; h < 2; ++h) {
                    // r runs on through the passes, so the noise drums are not identical in each.
                    // That does not spoil the loop, because the last hat ends at 1.8 s of a 2 s
                    // bar and only its reverb crosses the bar line.
                    Samples hat = syn_.WhiteNoise(0.05f, r);
                    syn_.HighPass(hat, [](float) { return 7000.0f; });
                    syn_.Envelope(hat, [](float t) { return Synth::AD(t, 0.0005f, 0.012f); });
                    syn_.Mix(song, hat, tb + static_cast<float>(h) * beat * 0.5f, h ? 0.12f : 0.07f);
                }
            }
            // This kick falls between beats, at 1.75 s into the bar, so it stands outside the loop
            // over the beats.
            Samples kick = syn_.Sine(0.3f, [](float t) { return 48 + 110 * std::exp(-t / 0.03f); });
            syn_.Envelope(kick, [](float t) { return Synth::AD(t, 0.001f, 0.12f); });
            syn_.Mix(song, kick, t0 + beat * 3.5f, 0.4f);
        }
    }
    // The tail is zero because the song already has room at its end; echoes from the first pass
    // run on into the second, which is the one kept.
    syn_.Reverb(song, 0.55f, 0.4f, 0.22f, 0.0f);
    Synth::Saturate(song, 1.2f);
    // Keeps the stretch from 8 s to 16 s. Normalizing after the cut makes the peak that of the
    // part that is heard.
    size_t from = syn_.Frames(loop), n = syn_.Frames(loop);
    Samples out(song.begin() + static_cast<long>(from), song.begin() + static_cast<long>(from + n));
    Synth::Normalize(out, 0.8f);
    return out;
}

Samples SoundGenerator::NukeExplosion() const {
    ContentRandom r = Rng("nuke");
    const float len = 6.5f;
    Samples out = Explosion(r.NextU32(), 1.0f, 0.15f, len);
    // A second, deeper wave of pressure a moment later, and a rumble that takes its time.
    Samples deep = syn_.Sine(3.0f, [](float t) { return 22 + 30 * std::exp(-t / 0.4f); });
    syn_.Envelope(deep, [](float t) { return Synth::AD(t, 0.05f, 0.9f); });
    syn_.Mix(out, deep, 0.05f, 0.9f);
    Samples roll = syn_.BrownNoise(len, r);
    syn_.LowPass(roll, [](float t) { return 90 + 200 * std::exp(-t / 2.0f); });
    syn_.Envelope(roll, [](float t) { return Synth::AD(t, 0.6f, 2.2f); });
    // Explosion returned 7.1 s with its reverb tail, so a 6.5 s roll starting at 0.3 s still fits.
    syn_.Mix(out, roll, 0.3f, 1.2f);
    Synth::Saturate(out, 1.5f);
    // The roll is still at about 7 per cent when its noise runs out, so the last second is faded
    // to let it die away.
    syn_.FadeOut(out, 1.0f);
    Synth::Normalize(out, 0.95f);
    return out;
}

Samples SoundGenerator::ShockWave() const {
    ContentRandom r = Rng("shockwave");
    const float len = 2.2f;
    // A rushing wall of wind that swells, peaks as it passes and tails away.
    Samples wind = syn_.WhiteNoise(len, r);
    syn_.BandPass(wind, [=](float t) { return 300 + 1800 * std::sin(std::min(t / len, 1.0f) * PI); }, 0.9f);
    // The squared sine is zero at both ends, so no fade is needed. The falling factor moves the
    // peak a little before the middle, to about 1.03 s; the boom starts at 0.92 s so as to land
    // with it.
    syn_.Envelope(wind, [=](float t) { float x = t / len; return std::pow(std::sin(x * PI), 2.0f) * (1 - 0.5f * x); });
    Samples boom = syn_.Sine(1.0f, [](float t) { return 40 + 40 * std::exp(-t / 0.1f); });
    syn_.Envelope(boom, [](float t) { return Synth::AD(t, 0.01f, 0.25f); });
    Samples out = wind;
    syn_.Mix(out, boom, len * 0.42f, 0.8f);
    Synth::Normalize(out, 0.9f);
    return out;
}

Samples SoundGenerator::AbsorbStart() const {
    ContentRandom r = Rng("absorb");
    const float len = 2.4f;
    // A swirl that rises in pitch and speed, like air drawn into a vortex.
    Samples tone = syn_.Saw(len, [=](float t) { return 80 * std::pow(4.0f, t / len); });
    syn_.LowPass(tone, [=](float t) { return 300 + 2500 * (t / len); }, 3);
    Samples air = syn_.WhiteNoise(len, r);
    // The centre climbs from 400 to 2400 Hz while it swings by 30 per cent. As t is multiplied
    // into the rate, the swing speeds up as 3 + 12t, from 3 to nearly 32 turns a second.
    syn_.BandPass(air, [=](float t) { return 400 * std::pow(6.0f, t / len) * (1 + 0.3f * std::sin(t * 2 * PI * (3 + 6 * t))); }, 4);
    Samples out = syn_.Silence(len);
    for (size_t i = 0; i < out.size(); ++i) out[i] = tone[i] * 0.4f + air[i] * 2.0f;
    syn_.Envelope(out, [=](float t) { return std::min(1.0f, t / 0.3f) * (0.4f + 0.6f * t / len); });
    // The sound is loudest at its end, so it is cut off quickly here; fading before the reverb
    // lets the echoes ring on for the 0.4 s it appends.
    syn_.FadeOut(out, 0.08f);
    syn_.Reverb(out, 0.5f, 0.3f, 0.25f, 0.4f);
    Synth::Normalize(out, 0.85f);
    return out;
}

Samples SoundGenerator::AbsorbRelease() const {
    ContentRandom r = Rng("release");
    const float len = 1.3f;
    // A whoosh falling away, with a low kick as everything is thrown.
    Samples air = syn_.WhiteNoise(len, r);
    syn_.BandPass(air, [](float t) { return 2500 * std::exp(-t / 0.35f) + 200; }, 1.5f);
    syn_.Envelope(air, [](float t) { return Synth::AD(t, 0.03f, 0.35f); });
    Samples kick = syn_.Sine(0.6f, [](float t) { return 50 + 120 * std::exp(-t / 0.05f); });
    syn_.Envelope(kick, [](float t) { return Synth::AD(t, 0.002f, 0.15f); });
    Samples out = air;
    syn_.Mix(out, kick, 0, 1.0f);
    Synth::Normalize(out, 0.9f);
    return out;
}

Samples SoundGenerator::LaserLoop() const {
    // A bright electric hum: a 110 Hz buzz with a shimmering upper voice, whole cycles in 1 s.
    const float len = 1.0f, fade = 0.2f;
    Samples buzz = syn_.Saw(len + fade, [](float) { return 110.0f; });
    // The sweeps at 4, 6 and 8 Hz, like the 110 and 880 Hz voices, complete whole cycles in the 1
    // s loop. SeamLoop is told the material is periodic, so a new rate here should be a whole
    // number too.
    syn_.LowPass(buzz, [](float t) { return 1800 + 600 * std::sin(t * 2 * PI * 4); }, 2);
    Samples shimmer = syn_.Sine(len + fade, [](float t) { return 880 + 30 * std::sin(t * 2 * PI * 6); });
    Samples out(buzz.size());
    for (size_t i = 0; i < out.size(); ++i) {
        float t = syn_.Seconds(i);
        out[i] = buzz[i] * 0.6f + shimmer[i] * 0.25f * (0.7f + 0.3f * std::sin(t * 2 * PI * 8));
    }
    Synth::Saturate(out, 1.5f);
    syn_.SeamLoop(out, len, fade, true);
    Synth::Normalize(out, 0.7f);
    return out;
}

Samples SoundGenerator::LaserHit() const {
    ContentRandom r = Rng("laserhit");
    const float len = 0.7f;
    // A zap and a sizzle of burning material.
    Samples zap = syn_.Sine(0.2f, [](float t) { return 2400 * std::exp(-t / 0.05f) + 200; });
    syn_.Envelope(zap, [](float t) { return Synth::AD(t, 0.001f, 0.05f); });
    Samples sizzle = syn_.WhiteNoise(len, r);
    syn_.HighPass(sizzle, [](float) { return 3000.0f; });
    // Draws a new random gain between 0.6 and 1 for every sample, which roughens the hiss; r is
    // captured by reference so that the draws advance the stream.
    syn_.Envelope(sizzle, [&](float t) { return Synth::AD(t, 0.005f, 0.2f) * (0.6f + 0.4f * (r.Value())); });
    Samples out = sizzle;
    for (float& v : out) v *= 0.5f;
    syn_.Mix(out, zap, 0, 0.8f);
    syn_.FadeOut(out, 0.15f);
    Synth::Normalize(out, 0.85f);
    return out;
}

Samples SoundGenerator::LaserBurn() const {
    ContentRandom r = Rng("laserburn");
    const float len = 0.16f;
    Samples crackle = syn_.WhiteNoise(len, r);
    syn_.BandPass(crackle, [](float t) { return 2600 - 6000 * t; }, 1.2f);
    syn_.Envelope(crackle, [](float t) { return Synth::AD(t, 0.002f, 0.06f); });
    Samples hum = syn_.Saw(len, [](float) { return 220.0f; });
    syn_.Envelope(hum, [](float t) { return Synth::AD(t, 0.004f, 0.08f); });
    syn_.Mix(crackle, hum, 0, 0.3f);
    syn_.FadeOut(crackle, 0.04f);
    Synth::Normalize(crackle, 0.6f);
    return crackle;
}

std::vector<GeneratedSound> SoundGenerator::All() const {
    std::vector<GeneratedSound> out;
    // The methods choose their own loudness, from 0.35 for the hover to 0.95 for the blasts.
    // Removing the offset can shift the peak, so it is measured first and restored afterwards. A
    // silent sound stays silent.
    auto add = [&](const std::string& name, Samples s, bool loop = false) {
        float peak = 0;
        for (float v : s) peak = std::max(peak, std::fabs(v));
        syn_.RemoveDc(s, loop);
        Synth::Normalize(s, peak);
        out.push_back({name, AudioClip::Create(name, s, 1, RATE), loop});
    };
    // The four explosions take their seeds from one stream in turn, so reordering these lines or
    // inserting another among them gives the later ones different noise.
    ContentRandom r = Rng("explosions");
    add("explosion_large", Explosion(r.NextU32(), 1.0f, 0.0f, 3.4f));
    add("explosion_medium", Explosion(r.NextU32(), 0.6f, 0.0f, 2.4f));
    add("explosion_small", Explosion(r.NextU32(), 0.25f, 0.0f, 1.5f));
    add("explosion_distant", Explosion(r.NextU32(), 0.9f, 0.7f, 3.4f));
    add("car_explosion", CarExplosion());
    add("missile_whistle", MissileWhistle());
    add("missile_flying_loop", MissileFlyingLoop(), true);
    add("plane_engine_loop", PlaneEngineLoop(), true);
    add("ground_hit", GroundHit());
    add("building_hit", BuildingHit());
    add("building_crumble", BuildingCrumble());
    add("fire_crackle_loop", FireCrackleLoop(), true);
    add("error_beep", ErrorBeep());
    add("ui_click", UiClick());
    add("ui_hover", UiHover());
    add("reward_jingle", RewardJingle());
    add("menu_music_loop", MenuMusicLoop(), true);
    add("nuke_explosion", NukeExplosion());
    add("shockwave", ShockWave());
    add("absorb_start", AbsorbStart());
    add("absorb_release", AbsorbRelease());
    add("laser_loop", LaserLoop(), true);
    add("laser_hit", LaserHit());
    add("laser_burn", LaserBurn());
    return out;
}

}  // namespace ct::content
