/*
 * Notes the button's x at creation, then sets it each frame from the partner's state.
 */
#include "KovraGame/Scripts/CenterWhenAlone.h"

#include "platform/ui.h"

namespace kovra {

void CenterWhenAlone::OnCreated() {
    // Read here, before OnFrame can overwrite x with 0.
    if (auto* rt = GetObject().GetComponent<RectTransform>()) pairedX_ = rt->anchoredPosition.x;
}

void CenterWhenAlone::OnFrame() {
    auto* rt = GetObject().GetComponent<RectTransform>();
    Object* other = partner.Get();
    if (!rt || !other) return;
    rt->anchoredPosition.x = other->ActiveSelf() ? pairedX_ : 0.0f;
}

}  // namespace kovra
