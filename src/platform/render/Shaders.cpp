// GLSL 3.30 sources of the renderer. One lighting chunk is shared by meshes and terrains so that
// the ground and the things on it are lit alike.
#include "GLBackend.h"

namespace ct {

namespace {

// A software renderer runs both sides of every branch and at least one turn of every loop, even
// when a uniform rules them out, so the shadow taps and the local lights are compiled in or left
// out (SHADOW_TAPS, LOCAL_LIGHTS) rather than switched by uniforms.
const char* LIGHTING = R"(
uniform vec3 uCamPos;
uniform int uHasSun;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform float uShadowStrength;
uniform sampler2DShadow uShadowMap;
uniform vec2 uShadowTexel;
uniform mat4 uShadowMatrix;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform int uLightCount;
uniform vec4 uLightPosRange[8];
uniform vec4 uLightColor[8];
uniform vec4 uLightSpot[8];
uniform vec3 uFogColor;
uniform float uFogDensity;

#if SHADOW_TAPS > 0
float ShadowAt(vec4 sc) {
    vec3 p = sc.xyz / sc.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    float z = p.z - 0.0008;
#if SHADOW_TAPS >= 4
    // Four taps half a texel apart, each already a 2×2 comparison filtered by the sampler.
    float s = texture(uShadowMap, vec3(p.xy + vec2(-0.5, -0.5) * uShadowTexel, z)) +
              texture(uShadowMap, vec3(p.xy + vec2(0.5, -0.5) * uShadowTexel, z)) +
              texture(uShadowMap, vec3(p.xy + vec2(-0.5, 0.5) * uShadowTexel, z)) +
              texture(uShadowMap, vec3(p.xy + vec2(0.5, 0.5) * uShadowTexel, z));
    s *= 0.25;
#else
    float s = texture(uShadowMap, vec3(p.xy, z));
#endif
    return mix(1.0, s, uShadowStrength);
}
#endif

// The shadow coordinate is found here rather than passed from the vertex shader: a software
// renderer shades vertices on one thread and pixels on all of them.
vec3 Light(vec3 albedo, vec3 N, vec3 world, float gloss, int receive) {
    vec3 V = normalize(uCamPos - world);
    vec3 ambient = mix(uGroundAmbient, uSkyAmbient, N.y * 0.5 + 0.5);
    vec3 diffuse = ambient;
    vec3 spec = vec3(0.0);
    float shininess = mix(8.0, 96.0, gloss);
    if (uHasSun != 0) {
        vec3 L = -uSunDir;
        float nl = max(dot(N, L), 0.0);
#if SHADOW_TAPS > 0
        float sh = (receive != 0 && nl > 0.0) ? ShadowAt(uShadowMatrix * vec4(world, 1.0)) : 1.0;
#else
        float sh = 1.0;
#endif
        diffuse += uSunColor * nl * sh;
        vec3 H = normalize(L + V);
        spec += uSunColor * pow(max(dot(N, H), 0.0), shininess) * gloss * sh * step(0.0, nl);
    }
#if LOCAL_LIGHTS
    for (int i = 0; i < uLightCount; ++i) {
        vec3 d = uLightPosRange[i].xyz - world;
        float dist = length(d);
        float r = dist / max(uLightPosRange[i].w, 1e-4);
        if (r >= 1.0) continue;
        vec3 L = d / max(dist, 1e-4);
        float atten = 1.0 / (1.0 + 25.0 * r * r) * clamp((1.0 - r) * 5.0, 0.0, 1.0);
        if (uLightSpot[i].w > -1.5) {
            float c = dot(-L, uLightSpot[i].xyz);
            atten *= smoothstep(uLightSpot[i].w, mix(uLightSpot[i].w, 1.0, 0.2), c);
        }
        float nl = max(dot(N, L), 0.0);
        diffuse += uLightColor[i].rgb * nl * atten;
        vec3 H = normalize(L + V);
        spec += uLightColor[i].rgb * pow(max(dot(N, H), 0.0), shininess) * gloss * atten * step(0.0, nl);
    }
#endif
    return albedo * diffuse + spec;
}

float FogAmount(vec3 world) {
    float d = length(world - uCamPos) * uFogDensity;
    return 1.0 - exp(-d * d);
}
)";

// Concatenates source pieces (a loop, not operator+ chains of literals, which GCC 12 warns about).
std::string Join(std::initializer_list<const char*> parts) {
    std::string r;
    // Pieces are read only during the call, so a pointer taken from a local string, as
    // SurfaceFragmentShader passes, needs to live no longer than that. Each must end in a zero
    // byte and must not be null.
    for (const char* p : parts) r.append(p);
    return r;
}

// GLSL wants #version ahead of everything but comments and blanks, so this text has to come first
// in a source, before the chunks that test its macros. It ends in a line break so that the caller
// can append straight after it.
std::string Defines(const ShaderVariant& v) {
    std::string d = "#version 330 core\n#define LIT ";
    d += v.lit ? "1" : "0";
    d += "\n#define SHADOW_TAPS ";
    // An unlit variant gets no taps and no local lights whatever else it asks for: lit false with
    // shadowTaps 4 gives SHADOW_TAPS 0. When lit, 4 or more selects the four-tap filter and 1 to 3
    // a single tap.
    d += std::to_string(v.lit ? v.shadowTaps : 0);
    d += "\n#define LOCAL_LIGHTS ";
    d += v.lit && v.localLights ? "1" : "0";
    d += "\n";
    return d;
}

}  // namespace

// Attributes 0 to 3 come from the mesh and 4 to 12 from the instance, at the locations
// BindInstanceAttributes fills; change both together. The normal matrix arrives ready as three
// columns, so nothing is inverted per vertex, and the fragment shader renormalizes the result.
std::string MeshVertexShader() {
    return R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 iM0;
layout(location = 5) in vec4 iM1;
layout(location = 6) in vec4 iM2;
layout(location = 7) in vec4 iM3;
layout(location = 8) in vec3 iN0;
layout(location = 9) in vec3 iN1;
layout(location = 10) in vec3 iN2;
layout(location = 11) in vec4 iColor;
layout(location = 12) in vec4 iST;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUV;
out vec4 vColor;
void main() {
    vec4 w = mat4(iM0, iM1, iM2, iM3) * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vNormal = mat3(iN0, iN1, iN2) * aNormal;
    vUV = aUV * iST.xy + iST.zw;
    vColor = aColor * iColor;
    gl_Position = uViewProj * w;
}
)";
}

// For geometry whose vertices are already in world space, so there are no instance attributes and
// the normal is fixed to straight up. UV and colour sit at locations 1 and 2 here, not 2 and 3 as
// in the mesh shader, so the vertex arrays are not interchangeable. The four outputs match the
// mesh shader's, which lets both link with SurfaceFragmentShader.
std::string WorldVertexShader() {
    return R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUV;
out vec4 vColor;
void main() {
    vWorld = aPos;
    vNormal = vec3(0.0, 1.0, 0.0);
    vUV = aUV;
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";
}

// The lighting chunk goes in even when LIT is 0, because the fog function lives there. Unlit
// surfaces skip emission as well as light, but are still fogged.
std::string SurfaceFragmentShader(const ShaderVariant& v) {
    std::string head = Defines(v);
    // With uBlend 2 the colour leaves already multiplied by alpha and fades to black in fog
    // instead of to the fog colour: c 0.8, alpha 0.5 and fog 0.25 give 0.3. Other modes mix
    // towards uFogColor and keep alpha. Normals are flipped on back faces so that both sides of a
    // thin surface are lit.
    return Join({head.c_str(), R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUV;
in vec4 vColor;
uniform sampler2D uMainTex;
uniform vec4 uMainST;
uniform vec4 uColor;
uniform sampler2D uNoiseTex;
uniform vec4 uNoiseST;
uniform int uHasNoise;
uniform int uBlend;
uniform vec3 uEmission;
uniform float uGloss;
uniform int uReceiveShadows;
out vec4 fragColor;
)", LIGHTING, R"(
void main() {
    vec4 albedo = texture(uMainTex, vUV * uMainST.xy + uMainST.zw) * uColor * vColor;
    if (uHasNoise != 0) albedo *= texture(uNoiseTex, vUV * uNoiseST.xy + uNoiseST.zw);
    vec3 c = albedo.rgb;
#if LIT
    vec3 N = normalize(vNormal);
    if (!gl_FrontFacing) N = -N;
    c = Light(albedo.rgb, N, vWorld, uGloss, uReceiveShadows) + uEmission;
#endif
    float f = FogAmount(vWorld);
    if (uBlend == 2) {
        fragColor = vec4(c * albedo.a * (1.0 - f), 1.0);
    } else {
        fragColor = vec4(mix(c, uFogColor, f), albedo.a);
    }
}
)"});
}

// Needs no vertex buffer: vertices 0, 1 and 2 become (-1,-1), (3,-1) and (-1,3), one triangle that
// covers the whole screen. Its depth is exactly 1, so against a buffer cleared to 1 the depth test
// must accept equal values.
std::string SkyVertexShader() {
    return R"(#version 330 core
out vec2 vNdc;
void main() {
    vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);  // on the far plane: drawn only where nothing else is
}
)";
}

// The view ray is the difference of the pixel's unprojected far and near points, so no camera
// position is needed. Below the horizon the ground colour is reached in full at dir.y = -0.4,
// since 0.4 * 2.5 = 1. The sun is a tight disc plus a wide glow, together adding 2.18 times its
// colour at the centre.
std::string SkyFragmentShader() {
    return R"(#version 330 core
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform int uHasSun;
out vec4 fragColor;
void main() {
    vec4 a = uInvViewProj * vec4(vNdc, -1.0, 1.0);
    vec4 b = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(b.xyz / b.w - a.xyz / a.w);
    vec3 c;
    if (dir.y >= 0.0) c = mix(uHorizon, uTop, pow(dir.y, 0.55));
    else c = mix(uHorizon, uGround, clamp(-dir.y * 2.5, 0.0, 1.0));
    if (uHasSun != 0) {
        float s = max(dot(dir, -uSunDir), 0.0);
        c += uSunColor * (pow(s, 900.0) * 2.0 + pow(s, 24.0) * 0.18);
    }
    fragColor = vec4(c, 1.0);
}
)";
}

// Keeps the mesh shader's locations for position and matrix, so the same vertex arrays and
// instance data serve the shadow pass. Terrain takes the other path, with an offset only, and
// ignores the instance matrix.
std::string ShadowVertexShader() {
    return R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 4) in vec4 iM0;
layout(location = 5) in vec4 iM1;
layout(location = 6) in vec4 iM2;
layout(location = 7) in vec4 iM3;
uniform mat4 uViewProj;
uniform int uTerrain;
uniform vec3 uTerrainOrigin;
// A coarse terrain stands in for the fine one in the shadow map: pushed away from the sun so that
// it never shades the ground it approximates.
uniform vec3 uTerrainPush;
void main() {
    vec4 w = (uTerrain != 0) ? vec4(aPos + uTerrainOrigin + uTerrainPush, 1.0) : mat4(iM0, iM1, iM2, iM3) * vec4(aPos, 1.0);
    gl_Position = uViewProj * w;
}
)";
}

// Depth is written without any fragment code. No texture is sampled, so transparent parts of a
// surface cast shadows like solid ones.
std::string ShadowFragmentShader() {
    return R"(#version 330 core
void main() {}
)";
}

// Terrain is only moved, never rotated or scaled, which is why the normal passes through
// unchanged. No UV is sent: the fragment shader works it out from the world position.
std::string TerrainVertexShader() {
    return R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
uniform mat4 uViewProj;
uniform vec3 uTerrainOrigin;
out vec3 vWorld;
out vec3 vNormal;
void main() {
    vec4 w = vec4(aPos + uTerrainOrigin, 1.0);
    vWorld = w.xyz;
    vNormal = aNormal;
    gl_Position = uViewProj * w;
}
)";
}

// The weights, colours and tilings are arrays of eight and the samplers are uLayer0 to uLayer7, so
// layers must lie between 0 and 8. With 4 or fewer, the constant LAYERS test leaves uSplat1 unread
// and its four weights at zero.
std::string TerrainFragmentShader(int layers, const ShaderVariant& v) {
    ShaderVariant lit = v;
    // Terrain is lit whatever the variant says; without this, Defines would turn off its shadow
    // taps and local lights.
    lit.lit = true;
    std::string s = Defines(lit) + "#define LAYERS ";
    s += std::to_string(layers);
    s += R"(
in vec3 vWorld;
in vec3 vNormal;
uniform vec3 uTerrainOrigin;
uniform vec3 uTerrainSize;
uniform sampler2D uSplat0;
uniform sampler2D uSplat1;
uniform int uLayerCount;
uniform vec4 uLayerColor[8];
uniform vec4 uLayerST[8];
uniform sampler2D uLayer0;
uniform sampler2D uLayer1;
uniform sampler2D uLayer2;
uniform sampler2D uLayer3;
uniform sampler2D uLayer4;
uniform sampler2D uLayer5;
uniform sampler2D uLayer6;
uniform sampler2D uLayer7;
out vec4 fragColor;
)";
    // Has to follow the defines, which choose its code, and precede main, which calls Light and
    // FogAmount.
    s += LIGHTING;
    s += R"(
void main() {
    vec2 vLocal = vWorld.xz - uTerrainOrigin.xz;
    vec2 vSplatUV = vLocal / max(uTerrainSize.xz, vec2(1e-4));
    vec4 w0 = texture(uSplat0, vSplatUV);
    vec4 w1 = LAYERS > 4 ? texture(uSplat1, vSplatUV) : vec4(0.0);
    float w[8] = float[8](w0.r, w0.g, w0.b, w0.a, w1.r, w1.g, w1.b, w1.a);
    vec3 albedo = vec3(0.0);
)";
    // The sum is unrolled because each layer's sampler has its own name, which a shader loop could
    // not pick by index. For i = 2 the line reads albedo += w[2] * uLayerColor[2].rgb *
    // texture(uLayer2, vLocal * uLayerST[2].xy + uLayerST[2].zw).rgb; so tiling counts repeats per
    // world unit, not per terrain.
    for (int i = 0; i < layers; ++i) {
        std::string n = std::to_string(i);
        for (const std::string& piece : {std::string("    albedo += w["), n, std::string("] * uLayerColor["), n,
                                         std::string("].rgb * texture(uLayer"), n, std::string(", vLocal * uLayerST["), n,
                                         std::string("].xy + uLayerST["), n, std::string("].zw).rgb;\n")})
            s += piece;
    }
    // Gloss is fixed at 0.05 and shadows are received whenever the variant compiles them in. Alpha
    // is 1 because the ground is opaque.
    s += R"(
    vec3 N = normalize(vNormal);
    vec3 c = Light(albedo, N, vWorld, 0.05, 1);
    fragColor = vec4(mix(c, uFogColor, FogAmount(vWorld)), 1.0);
}
)";
    return s;
}

}  // namespace ct
