#include "KovraSDK/KovraSDK.h"

namespace kovra {

void KovraSDK::VisitFields(FieldVisitor& v) {
    v.Field("adsManager", adsManager);
    v.Field("statManager", statManager);
}

void KovraSDK::OnFirstFrame() {
    // A duplicate root removes its object at the end of the frame of its creation, but may still
    // reach its first frame before that; it must not start a second facade.
    if (GetObject().IsDestroyPending()) return;
    if (StatManager* stats = statManager.Get()) {
        stats->MyStart();
    } else {
        Log::Error("KovraSDK: statManager is not set; analytics and remote configuration stay off");
    }
}

}  // namespace kovra
