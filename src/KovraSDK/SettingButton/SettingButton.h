// The settings button and its panel: toggles the panel (closed on every scene load), shows the
// panel background of the platform and opens the privacy page, whose address is the setting
// "privacyPolicyUrl" of content/config/privacy.json. Main thread only.
#pragma once

#include <string>

#include "platform/engine.h"

namespace kovra {

class SettingButton : public Component {
public:
    static constexpr const char* PRIVACY_SETTINGS_FILE = "config/privacy.json";
    static constexpr const char* PRIVACY_URL_KEY = "privacyPolicyUrl";

    ObjectRef SettingGroup;             // the settings panel
    ObjectRef SettingButtonBackground;  // the closed-state background of the button
    ObjectRef AndroidBackground;
    ObjectRef IosBackground;

    void OnSettingButton();
    void OnInfoButton();
    void UpdateUI();
    bool IsOpen() const { return active; }
    // The configured address, or empty with an error line when the setting is missing or bad.
    static std::string PrivacyPolicyUrl();

    static void DeclareHandlers(HandlerList<SettingButton>& h);
    void VisitFields(FieldVisitor& v) override;
    void OnFirstFrame() override;

private:
    bool active = false;
    bool isAndroid = true;
};

// The sound button of the settings panel: shows the picture of the stored sound switch and flips
// it on click. The switch is the "SoundEnabled" setting that every sound of the game tests (true
// only for a stored 1), written through PreferenceStore and saved at once.
class SoundButton : public Component {
public:
    static constexpr const char* SOUND_ENABLED_KEY = "SoundEnabled";

    ObjectRef SoundEnableImage;
    ObjectRef SoundDisableImage;

    void UpdateGUI();
    void OnClick();

    static void DeclareHandlers(HandlerList<SoundButton>& h);
    void VisitFields(FieldVisitor& v) override;
    void OnFirstFrame() override { UpdateGUI(); }
};

}  // namespace kovra
