// Marker components of level content. ObstacleStopTruck is read by the truck's contact rule (a
// contact with an object carrying it freezes the truck); NCPTruck and Goal are read by nothing.
#pragma once

#include "platform/object.h"

namespace kovra {

class ObstacleStopTruck : public Component {};
class NCPTruck : public Component {};
class Goal : public Component {};

}  // namespace kovra
