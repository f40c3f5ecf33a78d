/*
 * Checks what the AdsManager facade decides before a call reaches the network or no-op
 * implementation: which implementation a remote text selects, when clicks block interstitials and
 * hide the banner, and when an app-open advert is passed on. Tests either set remote values and
 * run InitAfterATTrack, or install a recording implementation and compare the exact list of calls
 * it received. The last test asks the no-op implementation directly.
 */
#include "AdsWorld.h"
#include "KovraSDK/AdsManager/AdsManagerImpl_Dummy.h"

namespace kovra::test {
namespace {

// Counts what the facade passes on.
class RecordingImpl final : public AdsManagerImpl_Dummy {
public:
    // Kept in call order, so comparing the list also checks the order and that nothing extra was
    // passed on.
    std::vector<std::string> calls;
    bool initialized = false;
    bool isInitialized() override { return initialized; }
    void HideBannerAd() override { calls.push_back("HideBannerAd"); }
    void ShowBannerAd() override { calls.push_back("ShowBannerAd"); }
    void ShowInterstitial(const std::string& name, const std::string& location) override {
        calls.push_back("ShowInterstitial " + name + " location=" + location);
    }
    void ShowAppOpenAd() override { calls.push_back("ShowAppOpenAd"); }
};

using AdsFacade = AdsWorld;

TEST_F(AdsFacade, OnlyTheExactWordGoogleBasicChoosesTheNetwork) {
    struct Case {
        const char* value;
        bool network;
    };
    // The near misses, a capital letter and a trailing space, show that the text is neither
    // trimmed nor compared without regard to case.
    const Case cases[] = {
        {"google_basic", true}, {"Google_basic", false}, {"google_basic ", false}, {"", false}, {"dummy", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.value + "\"");
        // Rebuilds the fixture, so that a row does not start with the implementation chosen by the
        // row before it.
        TearDown();
        SetUp();
        remote["ns_ad_admanager_impl"] = c.value;
        EXPECT_FALSE(AdsManager::isInitialized());
        AdsManager::Instance()->InitAfterATTrack();
        EXPECT_TRUE(
            LogContains(std::string("AdsManager.Init() StatManagerConstants.RCKEY_NS_AD_ADMANAGER_IMPL=") + c.value));
        IAdsManagerImpl* impl = AdsManager::Instance()->Implementation();
        EXPECT_EQ(dynamic_cast<AdsManagerImpl_GoogleAds_Basic*>(impl) != nullptr, c.network);
        EXPECT_EQ(dynamic_cast<AdsManagerImpl_Dummy*>(impl) != nullptr, !c.network);
        // The no-op one is usable at once; the network's waits for its start-up (none installed here).
        EXPECT_EQ(AdsManager::isInitialized(), !c.network);
    }
}

TEST_F(AdsFacade, ClickProtectionHidesTheBannerAndRefusesInterstitialsAtItsLimit) {
    struct Case {
        const char* limit;
        int clicksBeforeHide;  // clicks that leave the banner alone
    };
    // A limit that is no number reads as 0, like a limit of 0: refused from the start.
    const Case cases[] = {{"5", 4}, {"0", 0}, {"five", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("limit ") + c.limit);
        TearDown();
        SetUp();
        remote["ns_ad_click_protection_count"] = c.limit;
        auto owned = std::make_unique<RecordingImpl>();
        // The facade takes ownership below; this pointer is for looking only and is good while
        // that implementation stays installed.
        RecordingImpl* impl = owned.get();
        AdsManager* ads = AdsManager::Instance();
        ads->SetImplementation(std::move(owned));

        ads->ShowInterstitial(AdsManager::INTERSTITIAL_ADUNIT_NAME_LEVEL);  // before any click
        // The count line is logged on a refusal. With limit 5 the request at count 0 passes and
        // logs none; with limit 0 it is refused and logs one.
        EXPECT_EQ(LogCount("ShowInterstitial clickCount=0"), c.clicksBeforeHide > 0 ? 0u : 1u);
        // With limit 5, clicks 1 to 4 each let a request through, which makes five passed calls
        // with the one before any click.
        for (int click = 1; click <= c.clicksBeforeHide; ++click) {
            ads->addClickCount();
            ads->ShowInterstitial(AdsManager::INTERSTITIAL_ADUNIT_NAME_LEVEL);
        }
        // Passed on with the empty text as location.
        std::vector<std::string> passed(c.clicksBeforeHide ? c.clicksBeforeHide + 1 : 0,
                                        "ShowInterstitial level location=");
        EXPECT_EQ(impl->calls, passed);

        // With limit 5 this is click 5. With limit 0 it is click 1, already past the limit, and it
        // still hides the banner, so the rule is "at least the limit", not "equal to it".
        ads->addClickCount();  // the click that reaches the limit
        ads->ShowInterstitial(AdsManager::INTERSTITIAL_ADUNIT_NAME_LEVEL);
        passed.push_back("HideBannerAd");
        EXPECT_EQ(impl->calls, passed);
        EXPECT_TRUE(LogContains("ShowInterstitial clickCount=" + std::to_string(c.clicksBeforeHide + 1)));

        // The banner is not gated: the next level start shows it, the next click hides it again.
        ads->ShowBannerAd();
        ads->addClickCount();
        passed.insert(passed.end(), {"ShowBannerAd", "HideBannerAd"});
        EXPECT_EQ(impl->calls, passed);
    }
}

TEST_F(AdsFacade, AppOpenAdvertIsPassedOnOnlyOnceInitialized) {
    auto owned = std::make_unique<RecordingImpl>();
    RecordingImpl* impl = owned.get();
    AdsManager* ads = AdsManager::Instance();
    ads->SetImplementation(std::move(owned));
    // This early call is dropped, not kept for later: after the second call the list holds one
    // entry, not two.
    ads->ShowAppOpenAd();
    EXPECT_TRUE(impl->calls.empty());
    impl->initialized = true;
    ads->ShowAppOpenAd();
    EXPECT_EQ(impl->calls, (std::vector<std::string>{"ShowAppOpenAd"}));
}

TEST_F(AdsFacade, DummyAnswersWithoutShowingAnything) {
    AdsManagerImpl_Dummy dummy;
    EXPECT_EQ(dummy.TAG, "AdsManagerImpl_Dummy");
    EXPECT_TRUE(dummy.isInitialized());
    // An interstitial is reported as ready although none exists, while a rewarded advert is not.
    EXPECT_TRUE(dummy.IsInterstitialReady());
    EXPECT_FALSE(dummy.IsRewardedAdReady());
    EXPECT_EQ(dummy.GetAppOpenAdStatus(), AppOpenAdStatus::Uninitialized);
    EXPECT_EQ(AdsManager::getAdUnitId("ns_ad_banner_id", "fallback"), "unit/banner");
    remote["ns_ad_banner_id"] = "";
    EXPECT_EQ(AdsManager::getAdUnitId("ns_ad_banner_id", "fallback"), "");  // an empty text is kept
}

}  // namespace
}  // namespace kovra::test
