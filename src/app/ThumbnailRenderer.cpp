/*
 * Takes one picture of each level and vehicle in the content catalog, working as a bot that the
 * engine calls before every frame. The catalog is first turned into a list of shots, levels before
 * vehicles. Each shot then goes through three calls: one builds the object and aims the camera,
 * the next saves the rendered frame and destroys the object, and the third lets an empty frame
 * pass. The steps must stay in separate frames, because a picture can only be saved after the
 * frame showing the object has been rendered.
 */
#include "app/ThumbnailRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "app/ContentCatalog.h"
#include "engine/Backends.h"
#include "engine/EngineCore.h"
#include "platform/engine.h"

namespace kovra {

namespace {

namespace fs = std::filesystem;

// `level` selects the camera view: along the course for a level, around the whole object for a
// vehicle.
struct Shot {
    std::string templatePath;
    std::string picture;  // full path of the PNG
    bool level = false;
};

// World bounds of every mesh under `root`, the wide ground left out.
void Bounds(const Object& o, Vec3& lo, Vec3& hi, bool& any) {
    if (o.GetComponent<MeshRenderer>() && o.Name() != "Ground") {
        // Takes the scale as the mesh's full size, so half of it reaches from the centre to each
        // side. Rotation is not considered.
        Vec3 c = o.Position(), h = o.LossyScale() * 0.5f;
        // A mirrored object has a negative scale, which would swap the low and high corners.
        h = {std::abs(h.x), std::abs(h.y), std::abs(h.z)};
        // The first mesh sets both corners outright, so the values passed in do not matter while
        // `any` is false.
        lo = any ? Vec3{std::min(lo.x, c.x - h.x), std::min(lo.y, c.y - h.y), std::min(lo.z, c.z - h.z)} : c - h;
        hi = any ? Vec3{std::max(hi.x, c.x + h.x), std::max(hi.y, c.y + h.y), std::max(hi.z, c.z + h.z)} : c + h;
        any = true;
    }
    for (const Object* child : o.Children()) Bounds(*child, lo, hi, any);
}

// The view direction is the difference of the two points, so they must not coincide.
void Aim(Object& camera, Vec3 eye, Vec3 target) {
    camera.SetPosition(eye);
    camera.SetRotation(LookRotation(target - eye));
}

class ThumbnailRenderer final : public AutoplayBot {
public:
    explicit ThumbnailRenderer(std::vector<Shot> shots) : shots_(std::move(shots)) {}

    // Three frames per picture: build and frame it; write the rendered frame and remove it; a
    // frame with nothing, so the next build does not share a frame with this one's removal.
    void BeforeFrame(double, EngineCore&) override {
        // Until the thumbnail scene is active no step is used up, so the first shot waits for it.
        if (Finished() || Scenes::ActiveName() != THUMBNAIL_SCENE) return;
        const Shot& shot = shots_[next_];
        switch (step_++) {
            case 0: Build(shot); break;
            case 1: Write(shot); break;
            default:
                step_ = 0;
                ++next_;
                break;
        }
    }
    bool Finished() const override { return next_ >= shots_.size(); }
    void PrintSummary() const override {
        std::printf("render-thumbnails: %d of %zu pictures written\n", written_, shots_.size());
        std::fflush(stdout);
    }
    bool AllWritten() const { return written_ == static_cast<int>(shots_.size()); }

private:
    void Build(const Shot& shot) {
        Object* item = Instantiate(TemplateRef{shot.templatePath});
        // Stored before the checks, so Write removes the object even when it could not be framed.
        item_ = item;
        Object* camera = FindObject("Main Camera");
        if (!item || !camera) return;
        Vec3 lo{}, hi{};
        bool any = false;
        Bounds(*item, lo, hi, any);
        if (!any) return;
        Vec3 centre = (lo + hi) * 0.5f;
        Vec3 size = hi - lo;
        if (shot.level) {
            // From above and behind the launch spots, looking down the first stretch of the course.
            (void)size;
            // Only the near edge and the middle of the bounds count. With lo.z at 0 the camera
            // stands at height 16 and z -10, and looks at the ground at z 42.
            Aim(*camera, {centre.x, 16, lo.z - 10}, {centre.x, 0, lo.z + 42});
        } else {
            // The longest side sets the distance, so large and small vehicles fill the picture
            // alike. A longest side of 4 puts the camera 3 to the side, 1.8 up and 3.6 back from
            // the centre.
            float radius = std::max({size.x, size.y, size.z});
            Aim(*camera, centre + Vec3{radius * 0.75f, radius * 0.45f, -radius * 0.9f}, centre);
        }
    }

    void Write(const Shot& shot) {
        Frontend* frontend = Backends::FrontendOrNull();
        std::error_code ec;
        // The error code is not examined; a folder that cannot be made shows up as a failed
        // screenshot below.
        fs::create_directories(fs::path(shot.picture).parent_path(), ec);
        if (frontend && frontend->Screenshot(shot.picture)) {
            ++written_;
            std::printf("render-thumbnails: %s\n", shot.picture.c_str());
        } else {
            std::printf("render-thumbnails: %s NOT written\n", shot.picture.c_str());
        }
        // Done whether or not the picture was written, or the object would still stand in the next
        // shot.
        Destroy(item_.Get());
    }

    std::vector<Shot> shots_;
    size_t next_ = 0;
    int step_ = 0;
    int written_ = 0;
    ObjectRef item_;
};

}  // namespace

std::unique_ptr<AutoplayBot> CreateThumbnailRenderer(const std::string& contentFolder) {
    ContentCatalog catalog;
    std::string error;
    if (!ReadContentCatalog(contentFolder, catalog, error)) {
        std::fprintf(stderr, "kovra --render-thumbnails: %s\n", error.c_str());
        return nullptr;
    }
    std::vector<Shot> shots;
    fs::path folder = fs::path(contentFolder) / "pictures" / "thumbnails";
    // File names come from the catalog number, so level 3 becomes level3.png.
    for (const CatalogItem& l : catalog.levels)
        shots.push_back({l.path, (folder / ("level" + std::to_string(l.no) + ".png")).string(), true});
    for (const CatalogItem& v : catalog.vehicles)
        shots.push_back({v.path, (folder / ("vehicle" + std::to_string(v.no) + ".png")).string(), false});
    return std::make_unique<ThumbnailRenderer>(std::move(shots));
}

}  // namespace kovra
