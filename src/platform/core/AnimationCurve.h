// Authored curves: key frames with tangents, evaluated at a time. A blast light fades along one,
// an effect grows along another.
//
// Between two keys the left key's interpolation decides the shape: Smooth is a cubic Hermite
// through both values with the left key's out-tangent and the right key's in-tangent (slopes in
// value per unit of time), Linear a straight line, Constant the left key's value up to the right
// key. Before the first key and after the last the wrap modes apply: Clamp holds the end value,
// Loop repeats the keyed span, PingPong repeats it back and forth. A curve without keys reads 0.
//
// Scene files write a curve as a list of keys, each [time, value] or [time, value, inTangent,
// outTangent]; a key without tangents gets the slope through its neighbours (the slope to its one
// neighbour at an end), so [[0, 1], [1, 0]] is a straight fall. The full form is an object:
//   {"keys": [{"time": 0, "value": 1, "inTangent": 0, "outTangent": -2, "interpolation": "Linear"}],
//    "preWrapMode": "Clamp", "postWrapMode": "Loop"}
#pragma once

#include <string>
#include <vector>

#include "Schema.h"

namespace ct {

enum class CurveInterpolation { Smooth, Linear, Constant };
inline std::vector<std::string> EnumNames(CurveInterpolation) { return {"Smooth", "Linear", "Constant"}; }
enum class CurveWrapMode { Clamp, Loop, PingPong };
inline std::vector<std::string> EnumNames(CurveWrapMode) { return {"Clamp", "Loop", "PingPong"}; }

struct Keyframe {
    float time = 0;
    float value = 0;
    float inTangent = 0;
    float outTangent = 0;
    CurveInterpolation interpolation = CurveInterpolation::Smooth;
};

class AnimationCurve {
public:
    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<Keyframe> k);

    std::vector<Keyframe> keys;  // in increasing time
    CurveWrapMode preWrapMode = CurveWrapMode::Clamp;
    CurveWrapMode postWrapMode = CurveWrapMode::Clamp;

    float Evaluate(float time) const;
    // Inserts in time order (a key at an existing time replaces it); returns its index.
    int AddKey(const Keyframe& k);
    // A key without tangents: it and its two neighbours get the slope through their neighbours.
    int AddKey(float time, float value);
    int length() const { return static_cast<int>(keys.size()); }
    bool empty() const { return keys.empty(); }
    // Gives key `index` the slope through its neighbours (the slope to its one neighbour at an end).
    void SmoothTangents(int index);

    // A straight line from (t0, v0) to (t1, v1), clamped outside.
    static AnimationCurve Linear(float t0, float v0, float t1, float v1);
    // Flat at both ends, easing in and out between.
    static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);
    static AnimationCurve Constant(float t0, float t1, float v);

private:
    float Segment(float t) const;  // t within the keyed span
};

template <>
struct Codec<AnimationCurve> {
    static void Read(AnimationCurve& v, const Json& j, LoadContext& c);
    static Json Write(const AnimationCurve& v, SaveContext&);
    static void Copy(AnimationCurve& d, const AnimationCurve& s, CopyContext&) { d = s; }
};

}  // namespace ct
