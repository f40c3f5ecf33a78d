#include "KovraSDK/KovraCrossPromotion/KovraCrossPromotion.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "KovraSDK/StatManager/JsonHelper.h"
#include "KovraSDK/StatManager/StatManager.h"
#include "KovraSDK/StatManager/StatManagerConstants.h"

namespace kovra {

namespace {

using Item = KovraCrossPromotion::KovraCrossPromotionItem;

// Videos of this process that could not be played: not fetched again until the next start.
std::set<std::string>& GivenUp() {
    static std::set<std::string> names;
    return names;
}

// A signed decimal 32-bit integer, as the list's weights are written ("10", "-3", " 7 ").
std::optional<int> ParseWeight(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const std::string& s = *text;
    size_t begin = s.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return std::nullopt;
    const size_t end = s.find_last_not_of(" \t\r\n") + 1;
    size_t digits = begin + ((s[begin] == '+' || s[begin] == '-') ? 1 : 0);
    if (digits == end) return std::nullopt;
    for (size_t i = digits; i < end; ++i)
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
    errno = 0;
    const long long value = std::strtoll(s.c_str() + begin, nullptr, 10);
    if (errno == ERANGE || value < INT_MIN || value > INT_MAX) return std::nullopt;
    return static_cast<int>(value);
}

bool Eligible(const Item& item, const std::string& ownIdentifier, int& weight) {
    const std::optional<int> w = ParseWeight(item.weight);
    if (!w || item.identifier.value_or("") == ownIdentifier) return false;
    weight = *w;
    return true;
}

}  // namespace

std::optional<Item> Item::CreateFromJSON(const std::string& jsonArrayString) {
    return CreateFromJSON(jsonArrayString, App::Identifier(), [](int total) { return Random::Range(0, total); });
}

std::optional<Item> Item::CreateFromJSON(const std::string& jsonArrayString, const std::string& ownIdentifier,
                                         const std::function<int(int)>& draw) {
    std::string error;
    const std::vector<Item> items = JsonHelper::FromJson<Item>(jsonArrayString, &error);
    // No value at all, or "{}", is a list that was not given; only a list that was given and cannot
    // be read is worth an error line.
    if (!error.empty() && !jsonArrayString.empty() && jsonArrayString != "{}")
        Log::Error("KovraCrossPromotion: the promoted list cannot be read: " + error);
    int64_t total = 0;
    for (const Item& item : items) {
        int weight;
        if (Eligible(item, ownIdentifier, weight)) total += weight;
    }
    // A total below 1 leaves no draw with 0 <= r < total (negative weights can bring it there).
    if (total <= 0 || total > INT_MAX) return std::nullopt;
    const int r = draw(static_cast<int>(total));
    int64_t sum = 0;
    for (const Item& item : items) {
        int weight;
        if (!Eligible(item, ownIdentifier, weight)) continue;
        sum += weight;
        // "At least r", not "greater than r": the first item also takes the draw equal to its
        // weight, and the last one gives that draw up. Kept as the list's owners expect it.
        if (sum >= r) return item;
    }
    return std::nullopt;
}

void KovraCrossPromotion::VisitFields(FieldVisitor& v) {
    v.Field("preview_image", preview_image);
    v.Field("kovraVideoPlayer", kovraVideoPlayer);
    v.Field("ui", ui);
}

void KovraCrossPromotion::DeclareHandlers(HandlerList<KovraCrossPromotion>& h) {
    h.template Add<&KovraCrossPromotion::OnClicked>("OnClicked");
}

void KovraCrossPromotion::OnFirstFrame() {
    if (Object* panel = ui.Get()) panel->SetActive(false);
    const std::string text = StatManager::GetValueStr(StatManagerConstants::RCKEY_NS_GAME_CROSS_PROMOTION_JSON_MULTI);
    kovraCrossPromotion = KovraCrossPromotionItem::CreateFromJSON(text);
    if (text != "{}" && kovraCrossPromotion && kovraCrossPromotion->videoUrl)
        FetchVideoFile(*kovraCrossPromotion->videoUrl);
    else DisableCrossPromotion();
}

std::string KovraCrossPromotion::GetFilename(const std::string& url) {
    const size_t slash = url.rfind('/');
    return slash == std::string::npos ? url : url.substr(slash + 1);
}

void KovraCrossPromotion::FetchVideoFile(const std::string& videoUrl) {
    const std::string name = GetFilename(videoUrl);
    const bool named = !name.empty() && name.size() >= 3 && name.compare(name.size() - 3, 3, "mp4") == 0;
    // A NUL would cut the path short of the name the cache check looked at.
    if (!named || videoUrl.rfind("http", 0) != 0 || name.find('\0') != std::string::npos) {
        DisableCrossPromotion();
        return;
    }
    const std::string dest = App::DataFolder() + "/" + name;
    if (GivenUp().count(dest)) {
        DisableCrossPromotion();
        return;
    }
    std::error_code ec;
    if (std::filesystem::exists(dest, ec)) OnVideoReady(dest);
    else StartSequence(DownloadVideoFile(videoUrl, dest));
}

Sequence KovraCrossPromotion::DownloadVideoFile(std::string url, std::string dest) {
    HttpRequest request;
    request.url = url;
    // Straight to a temporary file renamed over `dest` only when complete: a cut download never
    // leaves a partial video under the name that the cache trusts forever.
    request.downloadPath = dest;
    request.maxBytes = MAX_VIDEO_BYTES;
    request.timeoutSeconds = DOWNLOAD_TIMEOUT_SECONDS;
    // A download slower than one stay in the menu goes on where it stopped at the next scene load.
    request.resumable = true;
    // The handle lives in this sequence: when the panel goes away or is switched off, the
    // sequence ends and dropping the handle cancels the transfer before its answer can arrive.
    std::optional<HttpResponse> outcome;
    HttpRequestHandle handle =
        Http::Send(std::move(request), [&outcome](const HttpResponse& response) { outcome = response; });
    co_await WaitUntil{[&outcome] { return outcome.has_value(); }};
    if (outcome->Ok()) {
        OnVideoReady(dest);
    } else {
        Log::Error("KovraCrossPromotion: cannot download " + url + ": " + outcome->error);
        DisableCrossPromotion();
    }
}

void KovraCrossPromotion::OnVideoReady(const std::string& dest) {
    if (Object* panel = ui.Get()) panel->SetActive(true);
    KovraVideoPlayer* player = kovraVideoPlayer.Get();
    if (!player) {
        Log::Error("KovraCrossPromotion: no KovraVideoPlayer is set on " + GetObject().Name());
        return;
    }
    if (VideoPlayer* vp = player->vp.Get()) vp->url = "file://" + dest;
    if (RawImage* image = player->rawImage.Get()) {
        image->picture = preview_image;
        image->texture = {};
    }
    // A file that cannot be played (a captive portal's page saved under the name, a damaged
    // disk) would otherwise be trusted by every later start: it goes, and the next one downloads.
    player->onGaveUp = [dest](const std::string&) {
        std::error_code ec;
        if (VideoPlayer::CanDecode() && std::filesystem::remove(dest, ec)) {
            GivenUp().insert(dest);
            Log::Error("KovraCrossPromotion: " + dest +
                       " cannot be played; removed, the next start downloads it again");
        }
    };
    player->StartPlayVideo();
}

void KovraCrossPromotion::OnClicked() {
    if (kovraCrossPromotion && kovraCrossPromotion->clickUrl) App::OpenUrl(*kovraCrossPromotion->clickUrl);
}

void KovraCrossPromotion::DisableCrossPromotion() { GetObject().SetActive(false); }

void KovraCrossPromotion::ForgetGivenUpVideos() { GivenUp().clear(); }

}  // namespace kovra
