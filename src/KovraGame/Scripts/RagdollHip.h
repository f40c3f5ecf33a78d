// Marker on the hip bone of ragdoll templates: the templates name it, nothing reads it. Main
// thread only.
#pragma once

#include "platform/engine.h"

namespace kovra {

class RagdollHip : public Component {};

}  // namespace kovra
