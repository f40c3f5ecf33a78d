// The ad network's settings, read once from the "adNetwork" member of content/config/app.json:
// which adapter serves (a VAST address template, else the sandbox), the sandbox's fill, latency
// and failures, and what a headless viewer does with a full-screen advert. Plain data; any thread.
#pragma once

#include <string>

#include "platform/json.h"

namespace kovra {

struct AdNetworkSettings {
    enum class LoadFailure { None, Network, NoFill, Malformed, Media };
    enum class HeadlessOutcome { Complete, CloseEarly, FailToShow, Wait };

    // "https://host/vast?unit={unit}&format={format}"; empty: the sandbox serves.
    std::string vastUrl;
    double requestTimeoutSeconds = 8;
    long long maxCreativeBytes = 32ll << 20;
    long long maxCacheBytes = 128ll << 20;  // the creatives' cache is pruned to this at start-up

    double fillRate = 1;          // sandbox: share of requests that get an advert
    double latencySeconds = 0.3;  // sandbox: delay of every document and file
    LoadFailure loadFailure = LoadFailure::None;
    bool showFailure = false;  // sandbox: every full-screen show fails
    unsigned seed = 1;         // sandbox: the fill draws

    HeadlessOutcome headlessOutcome = HeadlessOutcome::Complete;
    double pictureViewSeconds = 2;  // a headless viewer closes a picture advert after this
    std::string rewardType = "coins";
    double rewardAmount = 1;

    // Reads `adNetwork` (a missing member gives the defaults); every bad value logs one error line
    // naming it and keeps its default.
    static AdNetworkSettings Read(const JsonValue& adNetwork);
};

}  // namespace kovra
