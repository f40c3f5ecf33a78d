/*
 * Drives two independent components of the settings UI. SettingButton keeps its open state in
 * memory, and UpdateUI derives the visible objects from it; its info button reads the privacy
 * address from a JSON file and either opens it or shows a notice. SoundButton keeps no state of
 * its own: it reads the stored flag again for each repaint and each click.
 */
#include "KovraSDK/SettingButton/SettingButton.h"
#include "KovraSDK/Utils/StoredFlag.h"

#include <fstream>
#include <sstream>

#include "platform/json.h"
#include "platform/ui.h"

namespace kovra {

namespace {
// A reference that resolves to nothing is skipped, so a scene may leave any of these objects
// unset.
void Show(const ObjectRef& object, bool shown) {
    if (Object* o = object.Get()) o->SetActive(shown);
}
}  // namespace

void SettingButton::VisitFields(FieldVisitor& v) {
    v.Field("SettingGroup", SettingGroup);
    v.Field("SettingButtonBackground", SettingButtonBackground);
    v.Field("AndroidBackground", AndroidBackground);
    v.Field("IosBackground", IosBackground);
}

void SettingButton::DeclareHandlers(HandlerList<SettingButton>& h) {
    h.Add<&SettingButton::OnSettingButton>("OnSettingButton");
    h.Add<&SettingButton::OnInfoButton>("OnInfoButton");
}

void SettingButton::OnFirstFrame() {
    isAndroid = true;  // this build stands in for the Android one
    Show(AndroidBackground, true);
    Show(IosBackground, !isAndroid);
    // Applies the initial closed state, so the panel is hidden here even if the scene was saved
    // with it visible.
    UpdateUI();
}

void SettingButton::UpdateUI() {
    Show(SettingGroup, active);
    Show(SettingButtonBackground, !active);
}

void SettingButton::OnSettingButton() {
    active = !active;
    UpdateUI();
}

std::string SettingButton::PrivacyPolicyUrl() {
    std::string path = Content::FullPath(PRIVACY_SETTINGS_FILE);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::Error("SettingButton: cannot read " + path + "; the privacy page is not opened");
        return {};
    }
    std::stringstream text;
    text << in.rdbuf();
    JsonResult r = JsonValue::Parse(text.str());
    // The order matters: r.value is used only after the parse is known to have succeeded.
    if (!r || !r.value->IsObject()) {
        Log::Error("SettingButton: " + path + " is not a JSON object; the privacy page is not opened");
        return {};
    }
    std::string url = r.value->GetString(PRIVACY_URL_KEY, "");
    if (url.empty())
        Log::Error("SettingButton: " + path + " has no text \"" + PRIVACY_URL_KEY +
                   "\"; the privacy page is not opened");
    return url;
}

void SettingButton::OnInfoButton() {
    // Read at each press: a small file, and a press is rare.
    std::string url = PrivacyPolicyUrl();
    if (url.empty()) Ui::ShowNotice("The privacy page is not available right now");
    else App::OpenUrl(url);  // says so on screen itself when the page cannot open
}

// ---- SoundButton ----

void SoundButton::VisitFields(FieldVisitor& v) {
    v.Field("SoundEnableImage", SoundEnableImage);
    v.Field("SoundDisableImage", SoundDisableImage);
}

// The handler is registered as "OnSoundButton", which differs from the method's name, so renaming
// the method leaves the registered name intact.
void SoundButton::DeclareHandlers(HandlerList<SoundButton>& h) { h.Add<&SoundButton::OnClick>("OnSoundButton"); }

void SoundButton::UpdateGUI() {
    bool enabled = StoredFlag::Get(SOUND_ENABLED_KEY, true);
    Show(SoundEnableImage, enabled);
    Show(SoundDisableImage, !enabled);
}

void SoundButton::OnClick() {
    // Reads with the same key and second argument as UpdateGUI, so a click inverts the state that
    // the picture shows.
    StoredFlag::Set(SOUND_ENABLED_KEY, !StoredFlag::Get(SOUND_ENABLED_KEY, true));
    UpdateGUI();
}

}  // namespace kovra
