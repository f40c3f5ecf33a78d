#include "KovraGame/Scripts/FpsText.h"

#include <cstdio>

namespace kovra {

void FpsText::OnFrame() {
    Text* t = myText.Get();
    if (!t) return;
    float dt = Time::UnscaledDeltaTime();
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", dt > 0 ? 1.0 / static_cast<double>(dt) : 0.0);
    t->text = buffer;
}

}  // namespace kovra
