/*
 * Draws a collected SceneFrame into the framebuffer that is bound on entry: a depth pass from the
 * light when shadows are on, then opaque meshes, the sky, blended meshes and particles. Init has
 * to succeed first; it builds the programs, the shadow target and the particle buffer, and ends
 * with a tiny warm-up draw. Draw derives the sky colours once and keeps them in members, so that
 * fog, ambient light and DrawSky agree. The mesh, sky and particle helpers rely on the state Draw
 * sets and restore the culling, depth and winding they change.
 */
#include "backends/sdl_gl/SceneRenderer.h"

#include <algorithm>

#include "backends/sdl_gl/GlFunctions.h"
#include "platform/render.h"

namespace kovra {
namespace {

// Normals take their own matrix because uModel would tilt them under non-uniform scale. vLight is
// the same point in the light's clip space, for the shadow lookup.
const char* LIT_VS = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel, uViewProj, uLightViewProj;
uniform mat3 uNormalMat;
out vec3 vNormal;
out vec3 vWorld;
out vec4 vLight;
void main() {
    vec4 w = uModel * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vNormal = uNormalMat * aNormal;
    vLight = uLightViewProj * w;
    gl_Position = uViewProj * w;
}
)";

// Materials 1 to 3 paint patterns from the world position and 4 and above add a highlight.
// Material 2, for example, paints a dash within 0.15 of x = 0 over the last 45 percent of every 5
// units of z, so 2.25 units long. Lit returns 1 outside the shadow map, so ground beyond its reach
// is lit, not dark. The bias is 0.0008 for light straight on and about 0.0051 at ndl 0.5. Fog uses
// f squared: halfway through its range it is a quarter strong.
const char* LIT_FS = R"(#version 330 core
in vec3 vNormal;
in vec3 vWorld;
in vec4 vLight;
uniform vec4 uColor;
uniform vec3 uLightDir, uLightColor, uSkyAmbient, uGroundAmbient, uCameraPos, uFogColor;
uniform vec2 uFogRange;
uniform sampler2DShadow uShadowMap;
uniform int uShadowOn;
uniform float uShadowTexel;
uniform int uMaterial;
out vec4 fragColor;
float Lit(float ndl) {
    if (uShadowOn == 0 || ndl <= 0.0) return 1.0;
    vec3 p = vLight.xyz / vLight.w * 0.5 + 0.5;
    if (p.x < 0.0 || p.x > 1.0 || p.y < 0.0 || p.y > 1.0 || p.z > 1.0) return 1.0;
    // Slope-scaled bias: grazing light needs more.
    float bias = 0.0008 + 0.0025 * sqrt(1.0 - ndl * ndl) / max(ndl, 0.1);
    float z = p.z - bias;
    // One filtered tap: the sampler compares the four nearest texels and blends them, which
    // softens the edge as well as four taps did at a quarter of the cost.
    return texture(uShadowMap, vec3(p.xy, z));
}
// A hash from multiplies and fractions only: cheaper than the sine hash on a software rasteriser.
float Hash(vec2 p) {
    vec3 q = fract(vec3(p.xyx) * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}
void main() {
    vec3 n = normalize(vNormal);
    float ndl = max(dot(n, -uLightDir), 0.0);
    vec3 ambient = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5);
    vec3 base = uColor.rgb;
    // Materials drawn from the world position: no textures to fetch, cheap on a software rasteriser.
    if (uMaterial == 1) {
        float stripe = step(0.5, fract(vWorld.z * 0.125));
        float blade = Hash(floor(vWorld.xz * 3.0));
        base *= 0.9 + 0.12 * stripe + 0.12 * (blade - 0.5);
    } else if (uMaterial == 2) {
        base *= 0.95 + 0.07 * Hash(floor(vWorld.xz * 8.0));
        float dash = step(abs(vWorld.x), 0.15) * step(0.55, fract(vWorld.z * 0.2));
        base = mix(base, vec3(0.95, 0.92, 0.78), dash);
    } else if (uMaterial == 3) {
        base = mix(base, vec3(0.1, 0.09, 0.08), step(0.5, fract((vWorld.x + vWorld.y + vWorld.z) * 0.9)));
    }
    float lit = Lit(ndl);
    vec3 c = base * (ambient + uLightColor * ndl * lit);
    if (uMaterial >= 4) {
        vec3 v = normalize(uCameraPos - vWorld);
        vec3 h = normalize(v - uLightDir);
        float shine = uMaterial == 4 ? 90.0 : (uMaterial == 5 ? 40.0 : 70.0);
        float strength = uMaterial == 4 ? 0.9 : (uMaterial == 5 ? 0.45 : 0.9);
        float specular = pow(max(dot(n, h), 0.0), shine) * strength * lit * step(0.0, ndl);
        if (uMaterial == 4) {
            float fresnel = pow(1.0 - max(dot(n, v), 0.0), 3.0);
            c = mix(c, uSkyAmbient * 1.6, 0.3 + 0.6 * fresnel);
        }
        c += uLightColor * specular;
    }
    float d = length(vWorld - uCameraPos);
    float f = clamp((d - uFogRange.x) / (uFogRange.y - uFogRange.x), 0.0, 1.0);
    fragColor = vec4(mix(c, uFogColor, f * f), uColor.a);
}
)";

// The matrix product must match the one behind vLight in the lit vertex shader, or the stored and
// compared depths would disagree.
const char* DEPTH_VS = R"(#version 330 core
layout(location = 0) in vec3 aPos;
uniform mat4 uModel, uLightViewProj;
void main() { gl_Position = uLightViewProj * uModel * vec4(aPos, 1.0); }
)";

// Empty because the rasteriser writes the depth itself and the shadow framebuffer has no colour
// attachment.
const char* DEPTH_FS = R"(#version 330 core
void main() {}
)";

// A triangle covering the screen at the far plane; the view ray picks the gradient.
const char* SKY_VS = R"(#version 330 core
uniform vec3 uRight, uUp, uForward;
uniform vec2 uTanHalf;
out vec3 vRay;
void main() {
    vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));
    vRay = uForward + uRight * p.x * uTanHalf.x + uUp * p.y * uTanHalf.y;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// d.y is the sine of the ray's elevation. The 0.12 added to it keeps the cloud coordinates from
// running to infinity near the horizon. The sun's power of 900 makes the disc and the power of 10
// the glow around it. Hills come last and replace the colour, so they hide the sun, the near range
// over the far one. Their sine frequencies are whole numbers so that the outline closes where atan
// jumps from pi to -pi.
const char* SKY_FS = R"(#version 330 core
in vec3 vRay;
uniform vec3 uZenith, uHorizon, uGround, uSunDir;
uniform float uDaylight;
out vec4 fragColor;
void main() {
    vec3 d = normalize(vRay);
    float y = d.y;
    vec3 c = y >= 0.0 ? mix(uHorizon, uZenith, pow(y, 0.6)) : mix(uHorizon, uGround, clamp(-y * 4.0, 0.0, 1.0));
    if (y > 0.02) {
        // Soft clouds on a plane above: two crossed waves, thinning toward the horizon.
        vec2 q = d.xz / (y + 0.12) * 1.2;
        float w = sin(q.x * 1.3 + q.y * 0.45) * sin(q.y * 1.1 - q.x * 0.35 + 1.7);
        c = mix(c, vec3(1.0), smoothstep(0.25, 0.85, w) * smoothstep(0.02, 0.3, y) * 0.55 * uDaylight);
    }
    float sun = max(dot(d, uSunDir), 0.0);
    if (sun > 0.5) c += vec3(1.0, 0.92, 0.75) * (pow(sun, 900.0) * 1.5 + pow(sun, 10.0) * 0.12);
    if (y < 0.1 && y > -0.05) {
        // The horizon: two ranges of hills around the whole view, the nearer one greener.
        float az = atan(d.x, d.z);
        float far = 0.05 + 0.025 * sin(az * 3.0 + 1.0) + 0.015 * sin(az * 7.0 + 2.0) + 0.006 * sin(az * 19.0);
        float near = 0.025 + 0.018 * sin(az * 5.0 + 4.0) + 0.01 * sin(az * 11.0 + 0.5);
        if (y < far) c = mix(uHorizon, vec3(0.45, 0.55, 0.62) * uDaylight, 0.55);
        if (y < near) c = mix(uHorizon, vec3(0.32, 0.5, 0.3) * uDaylight, 0.7);
    }
    fragColor = vec4(c, 1.0);
}
)";

// One instance is one particle, drawn as a strip of four: ids 0 to 3 give the corners (-1,-1),
// (1,-1), (-1,1) and (1,1). The offsets follow the camera's axes, so the quad faces the view, and
// the size is its full width, hence the half.
const char* PARTICLE_VS = R"(#version 330 core
layout(location = 0) in vec4 aCentreSize;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
uniform vec3 uRight, uUp;
out vec2 vCorner;
out vec4 vColor;
void main() {
    vCorner = vec2(float(gl_VertexID & 1) * 2.0 - 1.0, float(gl_VertexID >> 1) * 2.0 - 1.0);
    vec3 p = aCentreSize.xyz + (uRight * vCorner.x + uUp * vCorner.y) * (aCentreSize.w * 0.5);
    vColor = aColor;
    gl_Position = uViewProj * vec4(p, 1.0);
}
)";

// r is 1 at the middle of an edge and about 1.41 at a corner, so the discard cuts the quad to a
// disc. Alpha fades out from r = 0.6 to the rim.
const char* PARTICLE_FS = R"(#version 330 core
in vec2 vCorner;
in vec4 vColor;
out vec4 fragColor;
void main() {
    float r = length(vCorner);
    if (r > 1.0) discard;
    fragColor = vec4(vColor.rgb, vColor.a * (1.0 - smoothstep(0.6, 1.0, r)));
}
)";

Vec3 Rgb(Color c) { return {c.r, c.g, c.b}; }
Vec3 Mix(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
// Distance of the item's origin along the view direction.
float ViewDepth(const Mat4& viewMat, const DrawItem& item) {
    // Elements 12 to 14 are the translation column, the item's origin in the world.
    return viewMat.TransformPoint({item.model.m[12], item.model.m[13], item.model.m[14]}).z;
}

}  // namespace

SceneRenderer::~SceneRenderer() { Release(); }

// Returns false at the first program that does not build, or when the shadow framebuffer is
// incomplete. Release frees whatever exists by then.
bool SceneRenderer::Init() {
    bool ok = lit_.Build("lit", LIT_VS, LIT_FS) && depth_.Build("depth", DEPTH_VS, DEPTH_FS) &&
              sky_.Build("sky", SKY_VS, SKY_FS) && particle_.Build("particle", PARTICLE_VS, PARTICLE_FS);
    if (!ok) return false;
    // The locations are given by position, so this order has to match the one litU_ expects; a
    // swapped pair would compile and set the wrong uniforms.
    litU_ = {lit_.Uniform("uModel"),         lit_.Uniform("uNormalMat"),  lit_.Uniform("uViewProj"),
             lit_.Uniform("uLightViewProj"), lit_.Uniform("uColor"),      lit_.Uniform("uLightDir"),
             lit_.Uniform("uLightColor"),    lit_.Uniform("uSkyAmbient"), lit_.Uniform("uGroundAmbient"),
             lit_.Uniform("uShadowMap"),     lit_.Uniform("uShadowOn"),   lit_.Uniform("uShadowTexel"),
             lit_.Uniform("uCameraPos"),     lit_.Uniform("uFogColor"),   lit_.Uniform("uFogRange"),
             lit_.Uniform("uMaterial")};
    depthU_ = {depth_.Uniform("uModel"), depth_.Uniform("uLightViewProj")};
    skyU_ = {sky_.Uniform("uRight"),   sky_.Uniform("uUp"),     sky_.Uniform("uForward"),
             sky_.Uniform("uTanHalf"), sky_.Uniform("uZenith"), sky_.Uniform("uHorizon"),
             sky_.Uniform("uGround"),  sky_.Uniform("uSunDir"), sky_.Uniform("uDaylight")};
    particleU_ = {particle_.Uniform("uViewProj"), particle_.Uniform("uRight"), particle_.Uniform("uUp")};
    // Has to come before WarmUp, which looks up the box.
    meshes_.Init();

    gl::GenTextures(1, &shadowTex_);
    gl::BindTexture(GL_TEXTURE_2D, shadowTex_);
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, SHADOW_MAP_SIZE, SHADOW_MAP_SIZE, 0, GL_DEPTH_COMPONENT,
                   GL_UNSIGNED_INT, nullptr);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Filtering at the border would otherwise wrap and blend in depths from the opposite side of
    // the map.
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Makes a sampler2DShadow fetch return the outcome of the depth comparison, 1 where the point
    // is no farther than the stored depth. With linear filtering the four outcomes are blended.
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    gl::GenFramebuffers(1, &shadowFbo_);
    gl::BindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
    const GLenum noColour = GL_NONE;  // glDrawBuffers: in OpenGL ES 3 too, unlike glDrawBuffer
    // The framebuffer has depth alone; GL 3.3 can report it incomplete while a draw or read buffer
    // names a colour attachment that is not there.
    gl::DrawBuffers(1, &noColour);
    gl::ReadBuffer(GL_NONE);
    const bool complete = gl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) return false;

    // The core profile refuses to draw without a vertex array, so the sky, which has no vertex
    // data, binds this empty one.
    gl::GenVertexArrays(1, &emptyVao_);
    gl::GenVertexArrays(1, &particleVao_);
    gl::GenBuffers(1, &particleVbo_);
    gl::BindVertexArray(particleVao_);
    gl::BindBuffer(GL_ARRAY_BUFFER, particleVbo_);
    gl::EnableVertexAttribArray(0);
    // Eight floats per instance: centre and size first, colour from byte 16. The vertex array
    // records the buffer bound at this call, so particleVbo_ must be bound before it. A divisor of
    // 1 moves on once per particle instead of once per vertex.
    gl::VertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float), nullptr);
    gl::VertexAttribDivisor(0, 1);
    gl::EnableVertexAttribArray(1);
    gl::VertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<void*>(4 * sizeof(float)));
    gl::VertexAttribDivisor(1, 1);
    gl::BindVertexArray(0);
    // Last, because it runs the real Draw, which uses everything created above.
    WarmUp();
    return true;
}

void SceneRenderer::WarmUp() {
    // A software rasteriser compiles each program for each state it meets at its first draw,
    // which made the first frame of a level the slowest by far. One tiny frame drawn here, with a
    // shadowed opaque box, a blended one and the sky, moves that work into start-up.
    GLuint fbo = 0, colour = 0, depth = 0;
    // An offscreen 8 x 8 target keeps the warm-up frame out of the window.
    gl::GenFramebuffers(1, &fbo);
    gl::GenRenderbuffers(1, &colour);
    gl::GenRenderbuffers(1, &depth);
    gl::BindRenderbuffer(GL_RENDERBUFFER, colour);
    gl::RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 8, 8);
    gl::BindRenderbuffer(GL_RENDERBUFFER, depth);
    gl::RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, 8, 8);
    gl::BindFramebuffer(GL_FRAMEBUFFER, fbo);
    gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    if (const GpuMesh* box = meshes_.FindByName("box");
        box && gl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        SceneFrame frame;
        DrawItem item;
        item.mesh = box;
        // The default view stands at (0, 1, -10), so the box is ten units from it at the same
        // height.
        item.model = Mat4::Trs({0, 1, 0}, Quat::Identity(), {1, 1, 1});
        item.color = {1, 1, 1, 1};
        frame.opaque.push_back(item);
        // The opaque list already holds its own copy, so this changes only the blended one.
        item.color.a = 0.5f;
        frame.blended.push_back(item);
        Draw(frame, 8, 8);
        // Waits for the driver to finish, so that the work is paid for here and not in the first
        // real frame.
        gl::Finish();
    }
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl::DeleteFramebuffers(1, &fbo);
    gl::DeleteRenderbuffers(1, &colour);
    gl::DeleteRenderbuffers(1, &depth);
}

// Copes with a renderer that was never or only partly initialised: names are tested for zero and
// then reset, so a second call deletes nothing.
void SceneRenderer::Release() {
    meshes_.Release();
    lit_.Release();
    depth_.Release();
    sky_.Release();
    particle_.Release();
    // Null when GL was never loaded; no GL object can exist then.
    if (!gl::DeleteTextures) return;
    if (shadowTex_) gl::DeleteTextures(1, &shadowTex_);
    if (shadowFbo_) gl::DeleteFramebuffers(1, &shadowFbo_);
    if (emptyVao_) gl::DeleteVertexArrays(1, &emptyVao_);
    if (particleVao_) gl::DeleteVertexArrays(1, &particleVao_);
    if (particleVbo_) gl::DeleteBuffers(1, &particleVbo_);
    shadowTex_ = shadowFbo_ = emptyVao_ = particleVao_ = particleVbo_ = 0;
    // Must fall with the buffer: after another Init, DrawParticles would otherwise take the new,
    // unallocated buffer for a large enough one.
    particleCapacity_ = 0;
}

// Fits an orthographic box for the light around a sphere that runs from the camera to the shadow
// reach along the view. A reach of 60 gives radius 30, centred 30 units ahead. The size depends
// only on the reach, not on the camera's rotation, which the texel snapping below needs.
Mat4 SceneRenderer::FitShadow(const SceneFrame& frame) const {
    const ViewSettings& v = frame.view;
    const float reach = std::min(v.farClip, SHADOW_DISTANCE);
    const float radius = reach * 0.5f;
    Vec3 centre = v.position + (v.rotation * Vec3::Forward()) * radius;
    // The light's frame: forward along the light; any up that is not parallel to it.
    Vec3 fwd = frame.light.direction;
    // The cross product of parallel vectors is zero and yields no axis; a light pointing straight
    // down (y = -1) therefore takes +Z as its hint.
    Vec3 upHint = std::fabs(fwd.y) > 0.99f ? Vec3{0, 0, 1} : Vec3{0, 1, 0};
    Vec3 right = Vec3::Cross(upHint, fwd).Normalized();
    Vec3 up = Vec3::Cross(fwd, right);
    // Snap the centre to whole shadow texels in the light's plane so that edges do not crawl as
    // the camera moves.
    const float texel = 2 * radius / SHADOW_MAP_SIZE;
    // With a texel of 0.05, a centre at 1.23 becomes 1.20. Depth along the light has no texel grid
    // and stays as it is.
    float cx = std::floor(Vec3::Dot(centre, right) / texel) * texel;
    float cy = std::floor(Vec3::Dot(centre, up) / texel) * texel;
    float cz = Vec3::Dot(centre, fwd);
    const float depthMargin = 60;  // casters behind the covered sphere (tall props, the truck)
    // World to light: the light's axes are the rows, and with column-major storage row 0 lies at
    // 0, 4 and 8. The translation is the negated centre measured along those axes, which puts the
    // snapped centre at the origin.
    Mat4 view;
    view.m[0] = right.x;
    view.m[4] = right.y;
    view.m[8] = right.z;
    view.m[1] = up.x;
    view.m[5] = up.y;
    view.m[9] = up.z;
    view.m[2] = fwd.x;
    view.m[6] = fwd.y;
    view.m[10] = fwd.z;
    view.m[12] = -cx;
    view.m[13] = -cy;
    view.m[14] = -cz;
    // Depth is measured from the sphere's centre, so the near plane is negative: radius 30 covers
    // -90 to 30, with the extra 60 on the side the light comes from.
    return Mat4::OrthoLH(-radius, radius, -radius, radius, -radius - depthMargin, radius) * view;
}

// Sorts frame.opaque and frame.blended in place and fills in their viewDepth. On return blending
// is off and depth writes are on, but the depth test and culling stay enabled, so whatever draws
// next must set those for itself.
void SceneRenderer::Draw(SceneFrame& frame, int width, int height) {
    // The size test also protects the division for the aspect.
    if (!lit_.Valid() || width <= 0 || height <= 0) return;
    const ViewSettings& v = frame.view;
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    const Mat4 viewMat = Mat4::ViewOf(v.position, v.rotation);
    const Mat4 viewProj = Mat4::PerspectiveLH(v.fieldOfView, aspect, v.nearClip, v.farClip) * viewMat;
    const bool shadows = frame.light.shadows && frame.light.intensity > 0;
    // Needed even with shadows off, since the lit vertex shader multiplies by it regardless.
    const Mat4 lightViewProj = FitShadow(frame);

    GLint target = 0;
    // The target may be an offscreen framebuffer, as in WarmUp, so it is noted before the shadow
    // pass binds its own and bound again afterwards.
    gl::GetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
    if (shadows) DrawShadowMap(frame, lightViewProj);
    gl::BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
    gl::Viewport(0, 0, width, height);

    const Vec3 background = Rgb(v.background);
    zenith_ = background * 0.85f;
    // A day sky pales toward the horizon; a night sky (a dark background) stays dark down to it,
    // and its hills and clouds darken with it.
    daylight_ = std::clamp((background.x * 0.3f + background.y * 0.5f + background.z * 0.2f) * 2.4f, 0.0f, 1.0f);
    // The default background (0.55, 0.75, 0.95) weighs 0.73, times 2.4 is clamped to 1, so the
    // horizon goes 55 percent of the way to white and its red becomes about 0.80. A grey of 0.1
    // gives 0.24 and goes only 13 percent.
    horizon_ = Mix(background, {1, 1, 1}, 0.55f * daylight_);

    // glClear obeys the depth mask, so writes must be on before the clear.
    gl::DepthMask(GL_TRUE);
    gl::ClearColor(horizon_.x, horizon_.y, horizon_.z, 1);
    gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl::Enable(GL_DEPTH_TEST);
    gl::DepthFunc(GL_LESS);
    gl::Enable(GL_CULL_FACE);
    gl::CullFace(GL_BACK);
    gl::FrontFace(GL_CW);  // see MeshData.h: outward faces are clockwise on screen
    gl::Disable(GL_BLEND);

    lit_.Use();
    gl::UniformMatrix4fv(litU_.viewProj, 1, GL_FALSE, viewProj.m);
    gl::UniformMatrix4fv(litU_.lightViewProj, 1, GL_FALSE, lightViewProj.m);
    const Vec3 ld = frame.light.direction;
    gl::Uniform3f(litU_.lightDir, ld.x, ld.y, ld.z);
    const float li = frame.light.intensity;
    gl::Uniform3f(litU_.lightColor, frame.light.color.r * li, frame.light.color.g * li, frame.light.color.b * li);
    // Hemisphere ambient: faces turned away from the sun still read as their colour, the sky's
    // tint from above and a warm grey bounce from below.
    const Vec3 skyAmb = Mix(horizon_, zenith_, 0.5f) * 0.55f;
    gl::Uniform3f(litU_.skyAmbient, skyAmb.x, skyAmb.y, skyAmb.z);
    gl::Uniform3f(litU_.groundAmbient, 0.34f, 0.32f, 0.3f);
    // Texture unit 0, the one the shadow map is bound to below.
    gl::Uniform1i(litU_.shadowMap, 0);
    gl::Uniform1i(litU_.shadowOn, shadows ? 1 : 0);
    gl::Uniform1f(litU_.shadowTexel, 1.0f / SHADOW_MAP_SIZE);
    gl::Uniform3f(litU_.cameraPos, v.position.x, v.position.y, v.position.z);
    gl::Uniform3f(litU_.fogColor, horizon_.x, horizon_.y, horizon_.z);
    // Fog is complete at 95 percent of the far clip, so meshes have faded into the horizon colour
    // before the far plane cuts them. A far clip of 500 gives 150 to 475.
    gl::Uniform2f(litU_.fogRange, v.farClip * 0.3f, v.farClip * 0.95f);
    gl::ActiveTexture(GL_TEXTURE0);
    gl::BindTexture(GL_TEXTURE_2D, shadowTex_);

    // Opaque meshes front to back, so that the depth test turns away the hidden pixels of what
    // lies behind before they are shaded; the sky last, on the pixels nothing covered.
    for (DrawItem& item : frame.opaque) item.viewDepth = ViewDepth(viewMat, item);
    std::sort(frame.opaque.begin(), frame.opaque.end(),
              [](const DrawItem& a, const DrawItem& b) { return a.viewDepth < b.viewDepth; });
    DrawMeshes(frame.opaque, false);
    DrawSky(frame, aspect);

    // Blended meshes back to front, then particles, both without depth writes.
    for (DrawItem& item : frame.blended) item.viewDepth = ViewDepth(viewMat, item);
    std::sort(frame.blended.begin(), frame.blended.end(),
              [](const DrawItem& a, const DrawItem& b) { return a.viewDepth > b.viewDepth; });
    gl::Enable(GL_BLEND);
    // Alpha has its own factors so that a solid target stays solid: 0.5 over 1 gives 0.5 + 0.5 =
    // 1, where the colour factors would give 0.75.
    gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // The depth test stays on, so opaque meshes still hide what is behind them, while blended
    // surfaces do not cut each other out.
    gl::DepthMask(GL_FALSE);
    if (!frame.blended.empty()) {
        // DrawSky switched programs. The uniforms set earlier live in the lit program, so binding
        // it again is enough.
        lit_.Use();
        DrawMeshes(frame.blended, true);
    }
    if (!frame.particles.empty()) {
        particle_.Use();
        gl::UniformMatrix4fv(particleU_.viewProj, 1, GL_FALSE, viewProj.m);
        DrawParticles(frame);
    }
    gl::DepthMask(GL_TRUE);
    gl::Disable(GL_BLEND);
    gl::BindVertexArray(0);
}

// Leaves its own framebuffer and viewport bound and culling off; Draw sets all three again right
// after the call.
void SceneRenderer::DrawShadowMap(const SceneFrame& frame, const Mat4& lightViewProj) {
    gl::BindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    gl::Viewport(0, 0, SHADOW_MAP_SIZE, SHADOW_MAP_SIZE);
    gl::DepthMask(GL_TRUE);
    gl::Clear(GL_DEPTH_BUFFER_BIT);
    gl::Enable(GL_DEPTH_TEST);
    gl::DepthFunc(GL_LESS);
    // No culling: one-sided planes and open mesh files still cast.
    gl::Disable(GL_CULL_FACE);
    gl::Enable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depths away from the light, more on steep faces, so that a surface does
    // not shadow itself. It works together with the bias in the lit shader.
    gl::PolygonOffset(1.5f, 2.0f);
    depth_.Use();
    gl::UniformMatrix4fv(depthU_.lightViewProj, 1, GL_FALSE, lightViewProj.m);
    // Shared by both lists, so a mesh that ends one and starts the other is not bound twice.
    const GpuMesh* bound = nullptr;
    auto drawAll = [&](const std::vector<DrawItem>& items) {
        for (const DrawItem& item : items) {
            if (!item.castShadows) continue;
            if (item.mesh != bound) {
                gl::BindVertexArray(item.mesh->vao);
                bound = item.mesh;
            }
            gl::UniformMatrix4fv(depthU_.model, 1, GL_FALSE, item.model.m);
            gl::DrawElements(GL_TRIANGLES, item.mesh->indexCount, GL_UNSIGNED_INT, nullptr);
        }
    };
    drawAll(frame.opaque);
    // The collector clears castShadows below alpha 0.5. A blended item that passes casts a full
    // shadow, as the map holds only depth.
    drawAll(frame.blended);
    gl::Disable(GL_POLYGON_OFFSET_FILL);
}

// Expects the lit program in use and clockwise front faces. The locals mirror the GL state to skip
// repeated calls, so they must start from what Draw set; material starts at -1 so that the first
// item uploads its own.
void SceneRenderer::DrawMeshes(const std::vector<DrawItem>& items, bool blended) {
    const GpuMesh* bound = nullptr;
    bool mirrored = false;
    int material = -1;
    float normalMat[9];
    for (const DrawItem& item : items) {
        if (item.mesh != bound) {
            gl::BindVertexArray(item.mesh->vao);
            bound = item.mesh;
        }
        if (item.mirrored != mirrored) {
            // Without the switch, culling would remove the outer faces of a mirrored mesh and show
            // its inside.
            gl::FrontFace(item.mirrored ? GL_CCW : GL_CW);
            mirrored = item.mirrored;
        }
        if (item.material != material) {
            material = item.material;
            gl::Uniform1i(litU_.material, material);
        }
        item.model.NormalMatrix(normalMat);
        gl::UniformMatrix4fv(litU_.model, 1, GL_FALSE, item.model.m);
        gl::UniformMatrix3fv(litU_.normalMat, 1, GL_FALSE, normalMat);
        // With blending off the shader's alpha goes straight into the target, so opaque items
        // write 1.
        gl::Uniform4f(litU_.color, item.color.r, item.color.g, item.color.b, blended ? item.color.a : 1.0f);
        gl::DrawElements(GL_TRIANGLES, item.mesh->indexCount, GL_UNSIGNED_INT, nullptr);
    }
    // The next pass and the next call both assume clockwise.
    if (mirrored) gl::FrontFace(GL_CW);
}

void SceneRenderer::DrawSky(const SceneFrame& frame, float aspect) {
    const ViewSettings& v = frame.view;
    const Vec3 r = v.rotation * Vec3::Right(), u = v.rotation * Vec3::Up(), f = v.rotation * Vec3::Forward();
    // Half the height of the view at distance 1: 60 degrees gives about 0.577, and an aspect of 2
    // makes the half width about 1.155. The field of view and aspect must be those of Draw's
    // projection, or the sky would slide against the meshes.
    const float tanHalf = std::tan(v.fieldOfView * DEG_TO_RAD * 0.5f);
    sky_.Use();
    gl::Uniform3f(skyU_.right, r.x, r.y, r.z);
    gl::Uniform3f(skyU_.up, u.x, u.y, u.z);
    gl::Uniform3f(skyU_.forward, f.x, f.y, f.z);
    gl::Uniform2f(skyU_.tanHalf, tanHalf * aspect, tanHalf);
    gl::Uniform3f(skyU_.zenith, zenith_.x, zenith_.y, zenith_.z);
    gl::Uniform3f(skyU_.horizon, horizon_.x, horizon_.y, horizon_.z);
    const Vec3 ground = horizon_ * 0.8f;
    gl::Uniform3f(skyU_.ground, ground.x, ground.y, ground.z);
    // The light's direction is the way it travels, so the sun lies the opposite way.
    const Vec3 sun = frame.light.direction * -1.0f;
    gl::Uniform3f(skyU_.sunDir, sun.x, sun.y, sun.z);
    gl::Uniform1f(skyU_.daylight, daylight_);
    // Drawn after the opaque meshes at the far plane, so only uncovered pixels are shaded.
    gl::DepthFunc(GL_LEQUAL);
    gl::DepthMask(GL_FALSE);
    gl::Disable(GL_CULL_FACE);
    gl::BindVertexArray(emptyVao_);
    // Ids 0, 1 and 2 become (-1,-1), (3,-1) and (-1,3), which covers the screen. The depth is
    // exactly the cleared 1.0, which GL_LESS would reject.
    gl::DrawArrays(GL_TRIANGLES, 0, 3);
    gl::Enable(GL_CULL_FACE);
    gl::DepthMask(GL_TRUE);
    gl::DepthFunc(GL_LESS);
}

// Gathers the live particles of all systems into one array and draws them in a single instanced
// call. Expects the particle program in use with its uViewProj set. Nothing is sorted, so
// overlapping particles blend in list order.
void SceneRenderer::DrawParticles(const SceneFrame& frame) {
    particleData_.clear();
    for (const ParticleItem& item : frame.particles) {
        const bool local = !item.system->worldSpace;
        for (const Particle& p : item.system->particles) {
            if (p.life <= 0 || p.size <= 0) continue;
            // Only the centre is transformed; the size ignores the object's scale.
            Vec3 c = local ? item.model.TransformPoint(p.position) : p.position;
            particleData_.insert(particleData_.end(),
                                 {c.x, c.y, c.z, p.size, p.color.r, p.color.g, p.color.b, p.color.a});
        }
    }
    const size_t count = particleData_.size() / 8;
    if (count == 0) return;
    gl::BindVertexArray(particleVao_);
    // Binding a vertex array does not bind its array buffer, and the uploads below go to whichever
    // one is bound.
    gl::BindBuffer(GL_ARRAY_BUFFER, particleVbo_);
    if (count > particleCapacity_) {
        // Grows at least twofold to keep reallocations rare: from 100, a need of 120 gives 200 and
        // a need of 300 gives 300. The buffer keeps its name, so the attribute setup from Init
        // still holds.
        particleCapacity_ = std::max(count, particleCapacity_ * 2);
        gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(particleCapacity_ * 8 * sizeof(float)), nullptr,
                       GL_STREAM_DRAW);
    }
    gl::BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(particleData_.size() * sizeof(float)),
                      particleData_.data());
    const ViewSettings& v = frame.view;
    const Vec3 r = v.rotation * Vec3::Right(), u = v.rotation * Vec3::Up();
    gl::Uniform3f(particleU_.right, r.x, r.y, r.z);
    gl::Uniform3f(particleU_.up, u.x, u.y, u.z);
    // The strip's first triangle runs counterclockwise on screen, so culling would drop it under
    // the clockwise front faces.
    gl::Disable(GL_CULL_FACE);
    gl::DrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(count));
    gl::Enable(GL_CULL_FACE);
}

}  // namespace kovra
