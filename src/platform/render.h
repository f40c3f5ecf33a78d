// What the renderer draws: cameras, mesh renderers with a colour material, the directional
// light and particle billboards. Plain data components; headless runs keep them and draw nothing.
// Main thread only.
#pragma once

#include <string>
#include <vector>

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
    // Added to the camera's position when drawing only (screen shake): not part of its transform,
    // so nothing that reads the camera's place is moved by it.
    Vec3 shakeOffset{};
    void VisitFields(FieldVisitor& v) override;
    static Camera* Main();
    // The vertical field of view drawn on a screen of this aspect (width / height): the authored
    // one, opened up on screens taller than wide so an upright phone still sees the road's width.
    float EffectiveFieldOfView(float aspect) const;
    // Where a world point lands on the screen, in pixels from the bottom-left; false when it is
    // behind the camera.
    bool WorldToScreen(Vec3 world, Vec2& screen) const;
};

// Primitive meshes: "box", "sphere", "capsule", "cylinder", "plane"; or a content path to a mesh
// file (JSON vertices and triangles). The object's scale sizes the primitive (unit size): box
// 1 x 1 x 1, sphere diameter 1, capsule and cylinder diameter 1 and height 2 along Y, plane 1 x 1
// in XZ facing +Y, all centred on the object. A mesh file is {"vertices": [[x, y, z], ...],
// "triangles": [i0, i1, i2, ...], "normals": [[x, y, z], ...] (optional, one per vertex)}, each
// triangle clockwise seen from outside; a file that cannot be read draws as a box. A colour with
// alpha below 1 is drawn blended, after opaque ones; below 0.5 it casts no shadow.
//
// `material` shades the colour: "plain" (default), "grass" (mown stripes and blades, by world
// position), "road" (asphalt grain with a dashed centre line along Z at x = 0), "stripes" (hazard
// bands, the colour and a dark band), "glass" (sky reflection toward grazing angles), "paint"
// (glossy highlight), "metal" (a sharper, brighter highlight). An unknown name shades as plain.
enum class Material { Plain, Grass, Road, Stripes, Glass, Paint, Metal };

class MeshRenderer : public Component {
public:
    std::string mesh = "box";
    Color color{0.8f, 0.8f, 0.8f, 1};
    bool castShadows = true;
    std::string material = "plain";
    void VisitFields(FieldVisitor& v) override;
    Material Kind() const { return kind_; }  // of `material`, read once when the fields are set
    void SetMaterial(const std::string& name) {
        material = name;
        kind_ = MaterialOf(name);
    }
    static Material MaterialOf(const std::string& name);

private:
    Material kind_ = Material::Plain;
};

// The light shines along its object's forward (+Z) axis. The first live one lights the scene.
class DirectionalLight : public Component {
public:
    Color color{1, 0.97f, 0.9f, 1};
    float intensity = 1;
    bool shadows = true;
    void VisitFields(FieldVisitor& v) override;
};

struct Particle {
    Vec3 position;  // world space, or local to the object when !worldSpace
    Vec3 velocity;  // for the effect that moves the particles; the renderer ignores it
    Color color{1, 1, 1, 1};
    float size = 0.1f;  // billboard diameter, metres
    float life = 0;     // seconds left; drawn only while above 0
};

// A dense array of particles that an effect component fills and moves each frame; the renderer
// draws every particle with life above 0 as a round, camera-facing, alpha-blended billboard.
class ParticleSystem : public Component {
public:
    std::vector<Particle> particles;
    bool worldSpace = true;
    void VisitFields(FieldVisitor& v) override { v.Field("worldSpace", worldSpace); }
};

}  // namespace kovra
