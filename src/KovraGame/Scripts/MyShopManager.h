// The player's stored profile (coins, selected and owned levels and vehicles, shop tab, pending
// trial play, play count) and the integer-list text the two owned lists are stored in. Every
// accessor reads PreferenceStore afresh and every write saves at once; nothing is cached. The
// shop panel's own behaviour is added on this class later. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "platform/engine.h"

namespace kovra {

class MyShopManager : public Component {
public:
    static inline MyShopManager* instance = nullptr;  // the scene's shop, set when created

    static constexpr int DEFAULT_PLAYER_COIN = 1000;

    // Profile accessors. Reads never write the default back.
    static int PlayerCoin();
    static void SetPlayerCoin(int value);
    static int SelectedLevel();
    static void SetSelectedLevel(int value);
    static int SelectedVehcile();
    static void SetSelectedVehcile(int value);
    static int ShopCurrentTab();
    static void SetShopCurrentTab(int value);
    static std::vector<int> UnlockedLevels();  // a fresh copy; a stored empty text is an empty list
    static void SetUnlockedLevels(const std::vector<int>& values);
    static std::vector<int> UnlockedVehciles();
    static void SetUnlockedVehciles(const std::vector<int>& values);
    static bool isTrailPlay();  // true only for a stored 1
    static void SetIsTrailPlay(bool value);
    static int TrialPlayVechile();
    static void SetTrialPlayVechile(int value);
    static int TrialPlayLevel();
    static void SetTrialPlayLevel(int value);
    static int PlayCount();
    static void SetPlayCount(int value);

    // Counter updates that stop at the int limits instead of wrapping: a wrapped balance or play
    // count would turn a long-time player's progress negative. They return the stored value.
    static int AddPlayerCoin(int delta);
    static int IncreasePlayCount();
    static int SaturatingAdd(int a, int b);

    // Integer-list text: decimal values separated by one space. The decoder splits at spaces
    // (empty pieces dropped) and skips, with an error line, any piece that is not a decimal int
    // within the 32-bit signed range.
    static std::string GetStringFromInts(const std::vector<int>& values);
    static std::vector<int> GetIntsFromString(const std::string& text);

    // Refreshes the shop's coin display (the shop screen fills this in).
    void UpdateGUI();

    void OnCreated() override { instance = this; }
    void OnDestroyed() override {
        if (instance == this) instance = nullptr;
    }
};

}  // namespace kovra
