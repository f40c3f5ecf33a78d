// `kovra --render-thumbnails`: renders every level and vehicle template of the level scene
// offscreen, one after the other in the small "Thumbnails" scene, and writes each frame as
// content/pictures/thumbnails/levelN.png or vehicleN.png, the pictures the shop and the trial
// offer show. It drives the run loop through the bot seam. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "app/Autoplay.h"

namespace kovra {

constexpr const char* THUMBNAIL_SCENE = "Thumbnails";
constexpr int THUMBNAIL_WIDTH = 320, THUMBNAIL_HEIGHT = 200;

std::unique_ptr<AutoplayBot> CreateThumbnailRenderer(const std::string& contentFolder);

}  // namespace kovra
