// The persistent services root of the splash scene: the first one created stays for the whole
// process with everything on and below its object (the analytics facade and the ads manager), a
// later one removes itself. It starts the analytics facade once. Main thread only.
#pragma once

#include "KovraSDK/AdsManager/AdsManager.h"
#include "KovraSDK/StatManager/StatManager.h"
#include "KovraSDK/Utils/SingletonPersistComponent.h"

namespace kovra {

class KovraSDK : public SingletonPersistComponent<KovraSDK> {
public:
    static constexpr const char* VERSION = "1.0.0";

    Ref<AdsManager> adsManager;    // authored; the root does not call it
    Ref<StatManager> statManager;  // authored, must be set: started on the first frame

    void VisitFields(FieldVisitor& v) override;
    void OnFirstFrame() override;
};

}  // namespace kovra
