// Placeholder assembly so the controller links and a run can walk its states on an empty level;
// the level and vehicle assembly replaces this file.
#include "KovraGame/Scripts/Level.h"
#include "KovraGame/Scripts/MyLevelManager.h"
#include "KovraGame/Scripts/TruckAndRagdoll.h"

namespace kovra {

void MyLevelManager::GenerateLevel() {}
void MyLevelManager::SetLevelObjectKinectic(bool) {}
void MyLevelManager::PutTruckAndRagdoll() {}
void MyLevelManager::SetupTruckAndRagdoll() {}

const TemplateRef* MyLevelManager::getLevelByLevelNo(int levelNo) const {
    for (const TemplateRef& t : levelPrefabList)
        if (const Level* level = t.GetComponent<Level>(); level && level->levelNo == levelNo) return &t;
    return nullptr;
}

const TemplateRef* MyLevelManager::getTruckAndRagdollByNo(int vehcileNo) const {
    for (const TemplateRef& t : truckAndRagdollPrefabList)
        if (const TruckAndRagdoll* v = t.GetComponent<TruckAndRagdoll>(); v && v->vehcileNo == vehcileNo) return &t;
    return nullptr;
}

}  // namespace kovra
