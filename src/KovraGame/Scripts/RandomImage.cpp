/*
 * Draws one child index on the first frame and activates only that child; a childless object is
 * left alone.
 */
#include "KovraGame/Scripts/RandomImage.h"

namespace kovra {

void RandomImage::OnFirstFrame() {
    Object& self = GetObject();
    int n = static_cast<int>(self.ChildCount());
    if (n == 0) return;
    int r = Random::Range(0, n);
    for (int i = 0; i < n; ++i) self.Child(static_cast<size_t>(i))->SetActive(i == r);
}

}  // namespace kovra
