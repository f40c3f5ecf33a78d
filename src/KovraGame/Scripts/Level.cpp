#include "KovraGame/Scripts/Level.h"

namespace kovra {

void Level::VisitFields(FieldVisitor& v) {
    v.Field("levelNo", levelNo);
    v.Field("levelName", levelName);
    v.Field("coins", coins);
    v.Field("thumbnail", thumbnail);
    v.Field("TruckAndRagdollHolderList", TruckAndRagdollHolderList);
    v.Field("AngelSelector", AngelSelector);
}

Object* Level::GetCurrentTruckAndRagdollHoder() const {
    int n = static_cast<int>(TruckAndRagdollHolderList.size());
    if (n == 0) return nullptr;
    // The index only ever moves through NextTruckAndRagdollHoder, but a list edited in data
    // between builds must not read out of range.
    int i = currentTruckAndRagdollHolderIndex >= 0 && currentTruckAndRagdollHolderIndex < n
                ? currentTruckAndRagdollHolderIndex
                : 0;
    return TruckAndRagdollHolderList[static_cast<size_t>(i)].Get();
}

void Level::NextTruckAndRagdollHoder() {
    int n = static_cast<int>(TruckAndRagdollHolderList.size());
    currentTruckAndRagdollHolderIndex++;
    if (currentTruckAndRagdollHolderIndex >= n) currentTruckAndRagdollHolderIndex = 0;
}

}  // namespace kovra
