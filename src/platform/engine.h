// Everything the game and the service layer may use of the engine, in one include.
#pragma once

#include "platform/assets.h"
#include "platform/audio.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/prefs.h"
#include "platform/reflect.h"
#include "platform/render.h"
#include "platform/runtime.h"
#include "platform/sequence.h"
#include "platform/ui.h"
