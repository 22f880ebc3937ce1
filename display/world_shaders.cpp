// Every shader source of the world renderer, in one place: the lit shaders' builds, the
// shadow map's depth pass and the debug lines; and their compiling and linking.
#include "display/world_shaders.h"

#include <string>

namespace display::shaders {

// The lit shaders come in builds: plain; with DETAIL for the ground's speckle and SHADOW
// for the sun's shadow map, both on the high setting; with SKIN for skinned models; with
// UNLIT for what carries its light in its colours (the ground, hills, clouds and sky),
// whose vertices then skip the lighting. A uniform switch would not do: a
// software rasteriser runs both sides of a branch, so every pixel of every mesh would pay.
// Light and fog are worked out per vertex; the plain build's pixels only copy a colour.
const char* const kLitVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_color;
layout(location = 3) in float a_part;
layout(location = 4) in mat4 i_model;
layout(location = 8) in vec4 i_color;
uniform mat4 u_view_projection;
#ifdef SKIN
// A skinned mesh: each vertex follows up to four joints of its object's palette.
layout(location = 9) in vec4 a_joints;
layout(location = 10) in vec4 a_weights;
uniform mat4 u_parts[SKIN];
#else
uniform mat4 u_parts[8];
#endif
uniform int u_posed;
uniform vec3 u_eye;
uniform vec3 u_sun_direction;
uniform vec3 u_sun_color;
uniform vec3 u_sky_ambient;
uniform vec3 u_ground_ambient;
uniform float u_fog_density;
uniform vec3 u_fog_color;
uniform int u_unlit;
out vec4 v_color;  // the light without the sun's share where shadows are drawn, fogged
#ifdef DETAIL
out vec3 v_world;
#endif
#ifdef SHADOW
uniform mat4 u_shadow_matrix;  // world to the shadow map's [0, 1] cube
uniform vec3 u_shadow_centre;
uniform float u_shadow_reach;  // m round the centre where shadows show, fading at the end
out vec3 v_sun;     // the sun's share, fogged: added where the sun reaches
out vec4 v_shadow;  // xyz the place in the shadow map, w how much its shadow shows
#endif
void main() {
    mat4 m = i_model;
#ifdef SKIN
    m = m * (u_parts[int(a_joints.x + 0.5)] * a_weights.x + u_parts[int(a_joints.y + 0.5)] * a_weights.y +
             u_parts[int(a_joints.z + 0.5)] * a_weights.z + u_parts[int(a_joints.w + 0.5)] * a_weights.w);
#else
    if (u_posed != 0) m = m * u_parts[int(a_part + 0.5)];
#endif
    vec4 world = m * vec4(a_position, 1.0);
#ifdef DETAIL
    v_world = world.xyz;
#endif
    gl_Position = u_view_projection * world;
    vec3 base = mix(a_color.rgb, a_color.rgb * i_color.rgb, a_color.a);
    float d = distance(world.xyz, u_eye) * u_fog_density;
    float fog = clamp(1.0 - exp(-d * d), 0.0, 1.0);
#ifdef UNLIT
    v_color = vec4(mix(base, u_fog_color, fog), i_color.a);
    return;
#endif
#ifndef SHADOW
    if (u_unlit != 0) {
        v_color = vec4(mix(base, u_fog_color, fog), i_color.a);
        return;
    }
#endif
    // The inverse transpose of a rotation times a scale, without inverting: divide by the
    // squared column lengths.
    mat3 r = mat3(m);
    vec3 s2 = max(vec3(dot(r[0], r[0]), dot(r[1], r[1]), dot(r[2], r[2])), vec3(1e-8));
    vec3 n = normalize(r * (a_normal / s2));
    float sun = max(dot(n, u_sun_direction), 0.0);
    vec3 ambient = mix(u_ground_ambient, u_sky_ambient, n.y * 0.5 + 0.5);
    vec3 lit_ambient = base * ambient, lit_sun = base * u_sun_color * sun;
    if (u_unlit != 0) {
#ifdef SHADOW
        // The light is in the colour already; the sun's share of it is what a shadow takes.
        const vec3 luma = vec3(0.3, 0.59, 0.11);
        float share = dot(u_sun_color * sun, luma) / max(dot(ambient + u_sun_color * sun, luma), 1e-4);
        lit_sun = base * share;
        lit_ambient = base - lit_sun;
#else
        lit_ambient = base;
        lit_sun = vec3(0.0);
#endif
    }
#ifdef SHADOW
    v_sun = lit_sun * (1.0 - fog);
    v_color = vec4(mix(lit_ambient, u_fog_color, fog), i_color.a);
    v_shadow.xyz = (u_shadow_matrix * world).xyz;
    float off = distance(world.xz, u_shadow_centre.xz) / u_shadow_reach;
    v_shadow.w = clamp((1.0 - off) * 5.0, 0.0, 1.0);
#else
    v_color = vec4(mix(lit_ambient + lit_sun, u_fog_color, fog), i_color.a);
#endif
}
)";

// With DETAIL, the ground's speckle: lighter and darker patches at two scales, fixed to the
// world, fading out with distance so far ground stays calm. With SHADOW, the sun's share
// where the shadow map sees the sun, from two filtered looks half a texel either way along
// a diagonal (one look in the middle with SHADOW 1): each compares four texels and blends
// them, so edges come out soft.
const char* const kLitFragment = R"(
in vec4 v_color;
out vec4 o_color;
#ifdef DETAIL
in vec3 v_world;
uniform vec3 u_eye;
// A hash of a cell without sin(), which software rasterisers pay dearly for.
float hash(vec2 p) {
    vec3 q = fract(vec3(p.xyx) * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}
#endif
#ifdef SHADOW
in vec3 v_sun;
in vec4 v_shadow;
uniform sampler2DShadow u_shadow_map;
uniform float u_shadow_texel;  // one texel of the map, in its [0, 1] units
#endif
void main() {
    vec3 c = v_color.rgb;
#ifdef SHADOW
#if SHADOW == 1
    float seen = texture(u_shadow_map, v_shadow.xyz);
#else
    float t = u_shadow_texel;
    float seen = 0.5 * (texture(u_shadow_map, v_shadow.xyz + vec3(-t, -t, 0.0)) +
                        texture(u_shadow_map, v_shadow.xyz + vec3(t, t, 0.0)));
#endif
    c += v_sun * mix(1.0, seen, v_shadow.w);
#endif
#ifdef DETAIL
    float near = 1.0 - clamp(distance(v_world, u_eye) / 60.0, 0.0, 1.0);
    float fine = hash(floor(v_world.xz * 3.0)), coarse = hash(floor(v_world.xz * 0.5) + 17.0);
    c *= 1.0 + near * ((fine - 0.5) * 0.08 + (coarse - 0.5) * 0.1);
#endif
    o_color = vec4(c, v_color.a);
}
)";

// The shadow map's pass: depth only, seen from the sun.
const char* const kShadowVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 3) in float a_part;
layout(location = 4) in mat4 i_model;
uniform mat4 u_view_projection;
uniform mat4 u_parts[8];
uniform int u_posed;
void main() {
    mat4 m = i_model;
    if (u_posed != 0) m = m * u_parts[int(a_part + 0.5)];
    gl_Position = u_view_projection * m * vec4(a_position, 1.0);
}
)";

const char* const kShadowFragment = R"(
void main() {}
)";

const char* const kLineVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_color;
uniform mat4 u_view_projection;
out vec3 v_color;
void main() {
    gl_Position = u_view_projection * vec4(a_position, 1.0);
    v_color = a_color;
}
)";

const char* const kLineFragment = R"(
in vec3 v_color;
out vec4 o_color;
void main() { o_color = vec4(v_color, 1.0); }
)";

const char* const kUiVertex = R"(
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform mat4 u_projection;
out vec2 v_uv;
out vec4 v_color;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    gl_Position = u_projection * vec4(a_position, 0.0, 1.0);
}
)";

const char* const kUiFragment = R"(
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_texture;
out vec4 o_color;
void main() { o_color = v_color * texture(u_texture, v_uv); }
)";

std::string lit_defines(bool detail, int shadow_looks, int skin_joints, bool unlit) {
    return std::string(detail ? "#define DETAIL\n" : "") +
           (shadow_looks > 0 ? "#define SHADOW " + std::to_string(shadow_looks) + "\n" : "") +
           (skin_joints > 0 ? "#define SKIN " + std::to_string(skin_joints) + "\n" : "") +
           (unlit ? "#define UNLIT\n" : "");
}

namespace {

// After the version line, the precisions GLSL ES asks for (its fragment shaders have no
// default for floats or shadow samplers); the desktop's GLSL takes them and ignores them.
// The bodies keep to what both GLSL 3.30 and GLSL ES 3.00 have.
constexpr const char* kPrecisions = R"(
precision highp float;
precision highp int;
precision highp sampler2DShadow;
)";

GLuint compile(GLenum type, const char* source, std::string* error) {
    GLuint s = glCreateShader(type);
    const char* const parts[] = {gl::kGlslVersion, kPrecisions, source};
    glShaderSource(s, 3, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        if (error) *error = std::string("world shader does not compile: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

GLuint link_program(const char* vertex, const char* fragment, std::string* error) {
    GLuint vs = compile(GL_VERTEX_SHADER, vertex, error);
    if (!vs) return 0;
    GLuint fs = compile(GL_FRAGMENT_SHADER, fragment, error);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        if (error) *error = std::string("world shader does not link: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

}  // namespace display::shaders
