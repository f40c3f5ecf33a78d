// What the renderer draws: cameras, mesh renderers with a colour material, and the directional
// light. Plain data components; headless runs keep them and draw nothing. Main thread only.
#pragma once

#include <string>

#include "platform/object.h"
#include "platform/reflect.h"

namespace kovra {

class Camera : public Component {
public:
    float fieldOfView = 60;  // vertical, degrees
    float nearClip = 0.1f;
    float farClip = 500;
    Color background{0.55f, 0.75f, 0.95f, 1};
    int depth = 0;  // the live camera with the highest depth is the main one
    void VisitFields(FieldVisitor& v) override;
    static Camera* Main();
};

// Primitive meshes: "box", "sphere", "capsule", "cylinder", "plane"; or a content path to a mesh
// file (JSON vertices and triangles). The object's scale sizes the primitive (unit size).
class MeshRenderer : public Component {
public:
    std::string mesh = "box";
    Color color{0.8f, 0.8f, 0.8f, 1};
    bool castShadows = true;
    void VisitFields(FieldVisitor& v) override;
};

class DirectionalLight : public Component {
public:
    Color color{1, 0.97f, 0.9f, 1};
    float intensity = 1;
    bool shadows = true;
    void VisitFields(FieldVisitor& v) override;
};

}  // namespace kovra
