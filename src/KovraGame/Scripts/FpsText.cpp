#include "KovraGame/Scripts/FpsText.h"

#include <cmath>
#include <cstdio>

namespace kovra {

void FpsText::OnFrame() {
    Text* t = myText.Get();
    if (!t) return;
    float dt = Time::UnscaledDeltaTime();
    char buffer[32];
    // Labelled, in whole frames: a bare "60.00" in the corner read as a stray number.
    std::snprintf(buffer, sizeof buffer, "%ld FPS", dt > 0 ? std::lround(1.0 / static_cast<double>(dt)) : 0L);
    t->text = buffer;
}

}  // namespace kovra
