// Registers every game and service-layer component type by class name, so content files can
// name them. Called once at start-up by the app and by test fixtures, on the main thread,
// after RegisterEngineComponents.
#pragma once

namespace kovra {

void RegisterGameComponents();

}  // namespace kovra
