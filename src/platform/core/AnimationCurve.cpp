/*
 * Evaluates keyed curves and converts them from and to JSON. Evaluate folds a time outside the
 * keyed span back into it by the wrap modes, then Segment finds the two keys around it and blends
 * them. The binary searches need keys in increasing time: the constructor, AddKey and the codec's
 * Read establish that order, and code that edits the public list directly must keep it. Tangents
 * are worked out when keys are added or loaded, not during evaluation, so moving a key by hand
 * leaves its neighbours' slopes as they were.
 */
#include "AnimationCurve.h"

#include <algorithm>
#include <cmath>

namespace ct {

AnimationCurve::AnimationCurve(std::vector<Keyframe> k) : keys(std::move(k)) {
    // Stable, so keys at the same time keep their given order. That makes a step: with (1, 0)
    // followed by (1, 5), the curve heads for 0 before time 1 and starts from 5 at it.
    std::stable_sort(keys.begin(), keys.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

int AnimationCurve::AddKey(const Keyframe& k) {
    auto it = std::lower_bound(keys.begin(), keys.end(), k.time, [](const Keyframe& a, float t) { return a.time < t; });
    // The match is exact, and the whole key is replaced, tangents and interpolation included.
    if (it != keys.end() && it->time == k.time) {
        *it = k;
    } else {
        it = keys.insert(it, k);
    }
    return static_cast<int>(it - keys.begin());
}

int AnimationCurve::AddKey(float time, float value) {
    Keyframe k;
    k.time = time;
    k.value = value;
    int i = AddKey(k);
    // Overwrites the tangents of both neighbours too, even authored ones. At the ends j falls
    // outside the list, which SmoothTangents ignores.
    for (int j = i - 1; j <= i + 1; ++j) SmoothTangents(j);
    return i;
}

void AnimationCurve::SmoothTangents(int index) {
    if (index < 0 || index >= length()) return;
    Keyframe& k = keys[static_cast<size_t>(index)];
    auto slope = [](const Keyframe& a, const Keyframe& b) {
        float dt = b.time - a.time;
        // Keys at practically the same time get a flat slope instead of a division by zero.
        return dt > 1e-6f ? (b.value - a.value) / dt : 0.0f;
    };
    float s = 0;
    if (length() > 1) {
        // Clamping the indices makes the slope one-sided at the ends. For (0, 0), (1, 3), (2, 2)
        // the middle key gets (2 - 0) / 2 = 1 and the first gets 3; a lone key stays flat.
        const Keyframe& prev = keys[static_cast<size_t>(std::max(index - 1, 0))];
        const Keyframe& next = keys[static_cast<size_t>(std::min(index + 1, length() - 1))];
        s = slope(prev, next);
    }
    k.inTangent = k.outTangent = s;
}

float AnimationCurve::Segment(float t) const {
    // Finds the first key strictly after t, so a time exactly on a key makes that key the left
    // one, with u = 0. The list must not be empty; Evaluate sees to that.
    auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float x, const Keyframe& k) { return x < k.time; });
    if (it == keys.begin()) return keys.front().value;
    if (it == keys.end()) return keys.back().value;
    const Keyframe& a = *(it - 1);
    const Keyframe& b = *it;
    float dt = b.time - a.time;
    if (!(dt > 0)) return b.value;
    float u = (t - a.time) / dt;
    switch (a.interpolation) {
        case CurveInterpolation::Constant: return a.value;
        case CurveInterpolation::Linear: return a.value + (b.value - a.value) * u;
        case CurveInterpolation::Smooth: break;
    }
    float u2 = u * u, u3 = u2 * u;
    float h00 = 2 * u3 - 3 * u2 + 1, h10 = u3 - 2 * u2 + u, h01 = -2 * u3 + 3 * u2, h11 = u3 - u2;
    // Tangents are slopes per unit of time while u runs from 0 to 1, hence the factor dt. From (0,
    // 0) to (2, 4) with both tangents 2, time 1 gives 0.5 + 2 - 0.5 = 2, on the straight line.
    return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

float AnimationCurve::Evaluate(float time) const {
    if (keys.empty()) return 0;
    float t0 = keys.front().time, t1 = keys.back().time, span = t1 - t0;
    auto wrap = [&](CurveWrapMode m, float t) {
        if (m == CurveWrapMode::Clamp || !(span > 0)) return std::clamp(t, t0, t1);
        // PingPong has a period of two spans, the second run backwards. With keys from 1 to 3,
        // time 3.5 becomes 1.5 under Loop and 2.5 under PingPong.
        float x = std::fmod(t - t0, m == CurveWrapMode::PingPong ? 2 * span : span);
        if (x < 0) x += m == CurveWrapMode::PingPong ? 2 * span : span;
        if (m == CurveWrapMode::PingPong && x > span) x = 2 * span - x;
        return t0 + x;
    };
    // A time exactly on an end is not wrapped, so under Loop the last key's time still reads the
    // last key's value.
    if (time < t0) time = wrap(preWrapMode, time);
    else if (time > t1) time = wrap(postWrapMode, time);
    return Segment(time);
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
    // The keys stay Smooth; tangents equal to the slope make the cubic a straight line. Equal
    // times give slope 0.
    float s = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
    return AnimationCurve({{t0, v0, s, s}, {t1, v1, s, s}});
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
    // Zero tangents flatten both ends: a quarter of the way along, only about 0.16 of the change
    // is done.
    return AnimationCurve({{t0, v0, 0, 0}, {t1, v1, 0, 0}});
}

AnimationCurve AnimationCurve::Constant(float t0, float t1, float v) {
    return AnimationCurve({{t0, v, 0, 0}, {t1, v, 0, 0}});
}

void Codec<AnimationCurve>::Read(AnimationCurve& v, const Json& j, LoadContext& c) {
    // Resets first, so null gives an empty curve and no old keys or wrap modes survive a reload.
    v = AnimationCurve();
    if (j.is_null()) return;
    const Json* list = &j;
    if (j.is_object()) {
        for (auto& [k, x] : j.items())
            if (k != "keys" && k != "preWrapMode" && k != "postWrapMode") c.Fail("unknown curve key '" + k + "'");
        // The code after each check counts on Fail not returning: a const Json may not be indexed
        // by a key it lacks.
        if (!j.contains("keys")) c.Fail("a curve object needs \"keys\"");
        list = &j["keys"];
        if (j.contains("preWrapMode")) Codec<CurveWrapMode>::Read(v.preWrapMode, j["preWrapMode"], c);
        if (j.contains("postWrapMode")) Codec<CurveWrapMode>::Read(v.postWrapMode, j["postWrapMode"], c);
    }
    if (!list->is_array()) c.Fail("expected a curve: [[time, value], ...] or {\"keys\": [...]}, found " + JsonTypeName(j));
    std::vector<bool> autoTangent;
    for (const Json& k : *list) {
        Keyframe f;
        bool smooth = false;
        if (k.is_array()) {
            if ((k.size() != 2 && k.size() != 4) || !std::all_of(k.begin(), k.end(), [](const Json& x) { return x.is_number(); }))
                c.Fail("a curve key is [time, value] or [time, value, inTangent, outTangent]");
            f.time = k[0].get<float>();
            f.value = k[1].get<float>();
            if (k.size() == 4) {
                f.inTangent = k[2].get<float>();
                f.outTangent = k[3].get<float>();
            } else {
                smooth = true;
            }
        } else if (k.is_object()) {
            if (!k.contains("time") || !k.contains("value")) c.Fail("a curve key needs \"time\" and \"value\"");
            for (auto& [name, x] : k.items()) {
                if (name == "interpolation") Codec<CurveInterpolation>::Read(f.interpolation, x, c);
                else if (name == "time" || name == "value" || name == "inTangent" || name == "outTangent") {
                    if (!x.is_number()) c.Fail("curve key field '" + name + "' must be a number");
                } else {
                    c.Fail("unknown curve key field '" + name + "'");
                }
            }
            f.time = k["time"].get<float>();
            f.value = k["value"].get<float>();
            // One given tangent is enough to turn the automatic slope off; the other then stays 0.
            smooth = !k.contains("inTangent") && !k.contains("outTangent");
            if (k.contains("inTangent")) f.inTangent = k["inTangent"].get<float>();
            if (k.contains("outTangent")) f.outTangent = k["outTangent"].get<float>();
        } else {
            c.Fail("a curve key is a list or an object, found " + JsonTypeName(k));
        }
        // An infinite time would give Segment an infinite dt and turn its cubic into NaN.
        if (!std::isfinite(f.time) || !std::isfinite(f.value)) c.Fail("curve keys must be finite numbers");
        v.keys.push_back(f);
        autoTangent.push_back(smooth);
    }
    // Sort the flags with their keys, then give the keys without tangents their slopes.
    std::vector<size_t> order(v.keys.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Sorts indices rather than keys, so each flag can follow its key to the new place.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return v.keys[a].time < v.keys[b].time; });
    std::vector<Keyframe> sorted;
    std::vector<bool> flags;
    for (size_t i : order) {
        sorted.push_back(v.keys[i]);
        flags.push_back(autoTangent[i]);
    }
    v.keys = std::move(sorted);
    // Runs only once the order is final, since a slope depends on the neighbours. It reads times
    // and values but no tangents, so the keys can be filled in any sequence.
    for (size_t i = 0; i < flags.size(); ++i)
        if (flags[i]) v.SmoothTangents(static_cast<int>(i));
}

Json Codec<AnimationCurve>::Write(const AnimationCurve& v, SaveContext& s) {
    // The short form has no room for wrap modes or interpolation, so a single Linear key switches
    // the whole curve to the object form.
    bool plain = v.preWrapMode == CurveWrapMode::Clamp && v.postWrapMode == CurveWrapMode::Clamp &&
                 std::all_of(v.keys.begin(), v.keys.end(), [](const Keyframe& k) { return k.interpolation == CurveInterpolation::Smooth; });
    Json keys = Json::array();
    for (const Keyframe& k : v.keys) {
        if (plain) {
            // Tangents are written out even if they were automatic: [[0, 1], [1, 0]] is saved as
            // [[0, 1, -1, -1], [1, 0, -1, -1]], and loading that computes nothing anew.
            keys.push_back(Json::array({k.time, k.value, k.inTangent, k.outTangent}));
        } else {
            keys.push_back({{"time", k.time}, {"value", k.value}, {"inTangent", k.inTangent}, {"outTangent", k.outTangent},
                            {"interpolation", Codec<CurveInterpolation>::Write(k.interpolation, s)}});
        }
    }
    if (plain) return keys;
    return {{"keys", keys},
            {"preWrapMode", Codec<CurveWrapMode>::Write(v.preWrapMode, s)},
            {"postWrapMode", Codec<CurveWrapMode>::Write(v.postWrapMode, s)}};
}

}  // namespace ct
