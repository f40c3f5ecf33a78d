// What one frame of the 3D view holds after the scene walk: mesh draws with their world
// matrices, particle systems, the camera and the light. Filled by SceneCollector, read by
// SceneRenderer; its lists keep their capacity between frames so that a steady scene allocates
// nothing. Main thread only.
#pragma once

#include <vector>

#include "backends/sdl_gl/Mat4.h"
#include "platform/math.h"

namespace kovra {

struct GpuMesh;
class ParticleSystem;
class Object;

struct DrawItem {
    const GpuMesh* mesh = nullptr;
    Mat4 model;
    Color color;
    int material = 0;  // Material of the mesh renderer, as the shader numbers it
    bool castShadows = true;
    bool mirrored = false;  // negative scale: the winding flips
    float viewDepth = 0;    // for sorting blended items back to front
};

struct ParticleItem {
    const ParticleSystem* system = nullptr;
    Mat4 model;  // applied when the system is not in world space
};

struct ViewSettings {
    Vec3 position{0, 1, -10};
    Quat rotation;
    float fieldOfView = 60, nearClip = 0.1f, farClip = 500;
    Color background{0.55f, 0.75f, 0.95f, 1};
};

struct LightSettings {
    Vec3 direction{0.35f, -0.8f, 0.5f};  // the way the light travels, unit length
    Color color{1, 0.97f, 0.9f, 1};
    float intensity = 1;
    bool shadows = true;
};

struct SceneFrame {
    std::vector<DrawItem> opaque;
    std::vector<DrawItem> blended;
    std::vector<ParticleItem> particles;
    std::vector<Object*> canvases;  // objects with a root Canvas, in hierarchy order
    ViewSettings view;
    LightSettings light;
    void Clear() {
        opaque.clear();
        blended.clear();
        particles.clear();
        canvases.clear();
        view = {};
        light = {};
    }
};

}  // namespace kovra
