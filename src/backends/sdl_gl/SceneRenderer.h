// Draws the 3D view of a SceneFrame into the bound framebuffer: a shadow map from the directional
// light, lit colour materials with hemisphere ambient and fog toward the horizon, a sky gradient,
// blended meshes back to front and particle billboards. Owns its shaders, meshes and shadow map.
// Main thread (GL context).
#pragma once

#include <vector>

#include "backends/sdl_gl/GlProgram.h"
#include "backends/sdl_gl/MeshLibrary.h"
#include "backends/sdl_gl/SceneFrame.h"

namespace kovra {

class SceneRenderer {
public:
    static constexpr int SHADOW_MAP_SIZE = 1024;
    static constexpr float SHADOW_DISTANCE = 60;  // metres covered in front of the camera

    SceneRenderer() = default;
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;
    ~SceneRenderer();
    bool Init();  // builds the programs and draws one tiny frame to compile them for every state
    void Release();
    MeshLibrary& Meshes() { return meshes_; }
    // Sorts `frame.blended` in place; otherwise reads the frame.
    void Draw(SceneFrame& frame, int width, int height);

private:
    void DrawShadowMap(const SceneFrame& frame, const Mat4& lightViewProj);
    void DrawMeshes(const std::vector<DrawItem>& items, bool blended);
    void DrawSky(const SceneFrame& frame, float aspect);
    void WarmUp();
    void DrawParticles(const SceneFrame& frame);
    Mat4 FitShadow(const SceneFrame& frame) const;

    MeshLibrary meshes_;
    GlProgram lit_, depth_, sky_, particle_;
    struct {
        int model, normalMat, viewProj, lightViewProj, color, lightDir, lightColor, skyAmbient, groundAmbient,
            shadowMap, shadowOn, shadowTexel, cameraPos, fogColor, fogRange, material;
    } litU_{};
    struct {
        int model, lightViewProj;
    } depthU_{};
    struct {
        int right, up, forward, tanHalf, zenith, horizon, ground, sunDir, daylight;
    } skyU_{};
    struct {
        int viewProj, right, up;
    } particleU_{};
    unsigned shadowFbo_ = 0, shadowTex_ = 0;
    unsigned emptyVao_ = 0;  // attribute-less draws (sky)
    unsigned particleVao_ = 0, particleVbo_ = 0;
    size_t particleCapacity_ = 0;  // particles the GL buffer holds
    std::vector<float> particleData_;
    Vec3 horizon_{}, zenith_{};
    float daylight_ = 1;  // 1 for a day sky, toward 0 for a night one (dark background)
};

}  // namespace kovra
