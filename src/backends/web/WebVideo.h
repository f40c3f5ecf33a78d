// Video on the web build: the browser's own decoder. Each open file plays in a muted <video>
// element of the page; its current picture is copied into RGBA for the game's texture (the
// advert's sound is not played). Behind the engine's VideoSystem. Main thread only (the page's).
#pragma once

#include <memory>

#include "engine/Backends.h"

namespace kovra {

std::unique_ptr<VideoSystem> CreateWebVideo();

}  // namespace kovra
