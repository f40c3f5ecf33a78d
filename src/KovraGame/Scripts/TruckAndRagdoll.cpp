/*
 * Exposes the vehicle's authored data under the field names that its templates are read by.
 */
#include "KovraGame/Scripts/TruckAndRagdoll.h"

namespace kovra {

void TruckAndRagdoll::VisitFields(FieldVisitor& v) {
    v.Field("vehcileNo", vehcileNo);
    v.Field("vechileName", vechileName);
    v.Field("coins", coins);
    v.Field("thumbnail", thumbnail);
}

}  // namespace kovra
