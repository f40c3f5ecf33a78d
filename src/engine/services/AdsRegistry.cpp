// The installed ad network (platform/ads_sdk.h). Installed and read on the main thread.
#include "platform/ads_sdk.h"

namespace kovra {

namespace {
std::shared_ptr<MobileAds>& Installed() {
    static std::shared_ptr<MobileAds> network;
    return network;
}
}  // namespace

namespace Ads {
void Install(std::shared_ptr<MobileAds> network) {
    // The old one ends after the swap, so nothing sees a network while it is being torn down.
    std::shared_ptr<MobileAds> old = std::move(Installed());
    Installed() = std::move(network);
    old.reset();
}
MobileAds* Network() { return Installed().get(); }
}  // namespace Ads

}  // namespace kovra
