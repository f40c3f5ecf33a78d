// Every menu of the level scene at every screen shape we ship for: each button the player can
// reach lies on screen (inside the safe area), clear of the banner advert along the bottom, and
// no two of them overlap.
#include <algorithm>
#include <cmath>
#include <sstream>

#include "GameWorld.h"
#include "backends/ads/AdWidgetOverlay.h"
#include "backends/clip/ProcessClipExporter.h"
#include "platform/ads_sdk.h"
#include "platform/clip.h"
#include "platform/ui.h"

namespace kovra::test {
namespace {

// The menus and popups that code shows and hides; each screen below shows some of them.
const char* const TOGGLED[] = {"StartMenu",
                               "SettingGroup",
                               "PoseMenu",
                               "AngelMenu",
                               "PowerMenu",
                               "GameMenu",
                               "TutorialMenu",
                               "TutorialBackground",
                               "TutorialHandHolder",
                               "WinMenu",
                               "popupTrialPlay",
                               "popupVideoNotReady",
                               "popupReloadConfirm",
                               "ShopPanel",
                               "CamButton",
                               "ResetButton",
                               "WinRewardCoinButton",
                               "WinSkipButton",
                               "WinContinueButton",
                               "JumpButton",
                               "popupConfirmBuy",
                               "popupNotEnoughCoin",
                               "popupNotEnoughCoinVideoAds",
                               "ReplayMenu",
                               "CrossPromotion",
                               "PromoPanel"};

// One state of the menus as a player can meet it. Show() turns it into active objects, and
// Buttons() uses `modal` to decide which buttons count as reachable.
struct MenuScreen {
    const char* name;
    std::vector<const char*> shown;
    const char* modal;           // the popup on top: only its buttons can be reached; nullptr for none
    const char* open = nullptr;  // a handler that builds the panel (the shop's rows) before `shown` is shown
};

// Built once, on the first call, and shared by all shapes. Entries that leave out the last value
// get a null `open`. "shop" does not list ShopPanel in `shown`, because its open handler has to
// bring the panel up.
const std::vector<MenuScreen>& Screens() {
    static const std::vector<MenuScreen> screens = {
        {"start", {"StartMenu", "CamButton", "ResetButton"}, nullptr},
        {"start with promotion", {"StartMenu", "CamButton", "ResetButton", "CrossPromotion", "PromoPanel"}, nullptr},
        {"settings", {"StartMenu", "CamButton", "ResetButton", "SettingGroup"}, "SettingGroup"},
        {"shop", {"StartMenu", "CamButton", "ResetButton"}, "ShopPanel", "OnOpenShop"},
        {"shop buy", {"StartMenu", "popupConfirmBuy"}, "popupConfirmBuy", "OnOpenShop"},
        {"shop no coins", {"StartMenu", "popupNotEnoughCoin"}, "popupNotEnoughCoin", "OnOpenShop"},
        {"shop video", {"StartMenu", "popupNotEnoughCoinVideoAds"}, "popupNotEnoughCoinVideoAds", "OnOpenShop"},
        {"pose", {"PoseMenu", "CamButton", "ResetButton"}, nullptr},
        {"angle", {"AngelMenu", "CamButton", "ResetButton"}, nullptr},
        {"power", {"PowerMenu", "CamButton", "ResetButton"}, nullptr},
        {"drive", {"GameMenu", "JumpButton", "CamButton", "ResetButton"}, nullptr},
        {"tutorial",
         {"GameMenu", "JumpButton", "CamButton", "ResetButton", "TutorialMenu", "TutorialBackground",
          "TutorialHandHolder"},
         nullptr},
        {"reload confirm",
         {"GameMenu", "JumpButton", "CamButton", "ResetButton", "popupReloadConfirm"},
         "popupReloadConfirm"},
        {"result", {"WinMenu", "WinRewardCoinButton", "WinSkipButton"}, nullptr},
        {"result rewarded", {"WinMenu", "WinContinueButton"}, nullptr},
        {"trial offer", {"WinMenu", "WinRewardCoinButton", "WinSkipButton", "popupTrialPlay"}, "popupTrialPlay"},
        {"no video", {"WinMenu", "WinRewardCoinButton", "WinSkipButton", "popupVideoNotReady"}, "popupVideoNotReady"},
        {"replay", {"ReplayMenu"}, nullptr},
    };
    return screens;
}

// One display to test. The insets are pixels cut from each edge; zeros make the whole screen
// usable.
struct ScreenShape {
    int w, h;
    int left, top, right, bottom;  // safe-area insets
};

class MenuLayout : public LevelSceneWorld {
protected:
    void SetUp() override {
        LevelSceneWorld::SetUp();
        // A clip maker (never started), so the result offers SAVE CLIP as the desktop game does.
        Clips::SetExporter(std::make_unique<ProcessClipExporter>("/bin/false", std::vector<std::string>{}));
        Step();
    }
    void TearDown() override {
        Clips::SetExporter(nullptr);
        LevelSceneWorld::TearDown();
    }
    void Show(const MenuScreen& screen) {
        for (const char* name : TOGGLED)
            if (Object* o = FindObject(name)) o->SetActive(false);
        auto showListed = [&] {
            for (const char* name : screen.shown) {
                Object* o = FindObject(name);
                ASSERT_NE(o, nullptr) << screen.name << ": no " << name << " in the level scene";
                o->SetActive(true);
            }
        };
        showListed();
        if (screen.open) {
            Button* open = Ui::FindButton(screen.open);
            ASSERT_NE(open, nullptr) << screen.name << ": no button for " << screen.open;
            open->Click();
            Step();
            showListed();  // again: opening the panel closes its popups
        }
    }

    // The reachable buttons: every live one, or only those of the modal popup.
    std::vector<std::pair<std::string, Rect>> Buttons(const MenuScreen& screen) {
        std::vector<Button*> buttons;
        // Without a modal name, or if the name is not found, root stays null and the whole scene
        // is searched.
        Object* root = screen.modal ? FindObject(screen.modal) : nullptr;
        if (root) root->GetComponentsInChildren<Button>(buttons);
        else
            for (Object* r : RootObjects()) r->GetComponentsInChildren<Button>(buttons);
        std::vector<std::pair<std::string, Rect>> out;
        // A button can be switched on itself while a parent menu is hidden, so the whole chain of
        // parents has to be active before its rectangle counts.
        for (Button* b : buttons)
            if (b->IsLive() && b->GetObject().ActiveInHierarchy())
                out.push_back({b->GetObject().Name(), b->GetObject().GetComponent<RectTransform>()->ScreenRect()});
        return out;
    }
};

// Whether two rectangles share more than `slack` pixels each way.
bool Overlap(const Rect& a, const Rect& b, float slack) {
    const float ox = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    const float oy = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    return ox > slack && oy > slack;
}

// Formats a rectangle for failure messages: x 10, y 20, width 300, height 80 becomes "[10,20
// 300x80]".
std::string Describe(const Rect& r) {
    std::ostringstream s;
    s << "[" << r.x << "," << r.y << " " << r.width << "x" << r.height << "]";
    return s.str();
}

TEST_F(MenuLayout, EveryButtonOnScreenAndNoneOverlapAtEveryShape) {
    const ScreenShape shapes[] = {
        {1280, 720, 0, 0, 0, 0},
        {1920, 1080, 0, 0, 0, 0},
        {2400, 1080, 0, 0, 0, 0},
        {1024, 768, 0, 0, 0, 0},
        {720, 1280, 0, 0, 0, 0},
        // phones with a notch and a gesture bar, held both ways
        {2400, 1080, 90, 0, 90, 40},
        {720, 1280, 0, 70, 0, 40},
        // a tall phone (19.5:9, 3 pixels to the point): the banner grows to its tallest
        {1170, 2532, 0, 0, 0, 0},
        {1170, 2532, 0, 141, 0, 102},
    };
    for (const ScreenShape& shape : shapes) {
        engine->SetScreenSize(shape.w, shape.h);
        engine->SetSafeAreaInsets(shape.left, shape.top, shape.right, shape.bottom);
        // The level scene keeps its banner (the default full-width size) at the bottom of the
        // screen, drawn over every menu: a button under it cannot be tapped. The ad overlay
        // reserves its strip as it shows it (its own test); here the strip is reserved directly.
        const Vec2 bannerSize = AdWidgetOverlay::BannerPixels(AdSize::SmartBanner(), shape.w, shape.h);
        const Rect banner{(shape.w - bannerSize.x) / 2, 0, bannerSize.x, bannerSize.y};
        engine->SetReservedEdges(0, static_cast<int>(std::ceil(bannerSize.y)));
        const Rect safe = Screen::SafeArea();
        for (const MenuScreen& screen : Screens()) {
            Show(screen);
            const std::string where = std::to_string(shape.w) + "x" + std::to_string(shape.h) + " insets " +
                                      std::to_string(shape.left) + "," + std::to_string(shape.top) + "," +
                                      std::to_string(shape.right) + "," + std::to_string(shape.bottom) + " " +
                                      screen.name;
            auto buttons = Buttons(screen);
            const float slack = 0.5f;
            for (auto& [name, r] : buttons) {
                EXPECT_TRUE(r.x >= safe.x - slack && r.y >= safe.y - slack &&
                            r.x + r.width <= safe.x + safe.width + slack &&
                            r.y + r.height <= safe.y + safe.height + slack)
                    << where << ": " << name << " " << Describe(r) << " leaves the safe area " << Describe(safe);
                EXPECT_GT(r.width, 0) << where << ": " << name;
                EXPECT_FALSE(Overlap(r, banner, slack))
                    << where << ": " << name << " " << Describe(r) << " lies under the banner " << Describe(banner);
            }
            for (size_t i = 0; i < buttons.size(); ++i)
                for (size_t j = i + 1; j < buttons.size(); ++j) {
                    const Rect& a = buttons[i].second;
                    const Rect& b = buttons[j].second;
                    EXPECT_FALSE(Overlap(a, b, slack)) << where << ": " << buttons[i].first << " " << Describe(a)
                                                       << " overlaps " << buttons[j].first << " " << Describe(b);
                }
        }
    }
}

// What the result must keep in sight: the trial offer sits clear of the damage and the coins,
// and the MISSION DONE panel clear of them and of every result button, and no button covers a
// line of the result, at every shape (banner strip reserved).
TEST_F(MenuLayout, TheResultsFiguresStayInSightUnderTheTrialOfferAndMissionDone) {
    const std::pair<int, int> shapes[] = {{1280, 720}, {1920, 1080}, {2400, 1080},
                                          {1024, 768}, {720, 1280},  {1170, 2532}};
    const char* const figures[] = {"winDamageCaption", "WinDamageText", "winCoinCaption", "WinCoinText"};
    const char* const buttons[] = {"WinRewardCoinButton", "WinSkipButton", "WinContinueButton", "WinReplayButton",
                                   "WinSaveClipButton"};
    // The result's lines of text, which its buttons (kept clear of the banner) must not cover.
    const char* const lines[] = {"winDamageCaption", "WinDamageText", "winCoinCaption",
                                 "WinCoinText",      "WinPartsText",  "WinBestText"};
    auto rect = [&](const char* name) { return FindObject(name)->GetComponent<RectTransform>()->ScreenRect(); };
    for (auto [w, h] : shapes) {
        engine->SetScreenSize(w, h);
        const Vec2 bannerSize = AdWidgetOverlay::BannerPixels(AdSize::SmartBanner(), w, h);
        engine->SetReservedEdges(0, static_cast<int>(std::ceil(bannerSize.y)));
        const std::string where = std::to_string(w) + "x" + std::to_string(h);
        Show({"trial offer", {"WinMenu", "WinRewardCoinButton", "WinSkipButton", "popupTrialPlay"}, "popupTrialPlay"});
        FindObject("MissionDonePanel")->SetActive(true);
        for (const char* figure : figures) {
            EXPECT_FALSE(Overlap(rect("trialBox"), rect(figure), 0.5f))
                << where << ": the trial offer hides " << figure;
            EXPECT_FALSE(Overlap(rect("MissionDonePanel"), rect(figure), 0.5f))
                << where << ": MISSION DONE hides " << figure;
        }
        for (const char* button : buttons) {
            EXPECT_FALSE(Overlap(rect("MissionDonePanel"), rect(button), 0.5f))
                << where << ": MISSION DONE covers " << button;
            for (const char* line : lines)
                EXPECT_FALSE(Overlap(rect(button), rect(line), 0.5f)) << where << ": " << button << " covers " << line;
        }
        FindObject("MissionDonePanel")->SetActive(false);
    }
}

}  // namespace
}  // namespace kovra::test
