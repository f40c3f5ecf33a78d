/*
 * Turns the live level, the vehicle and the mission flags into the texts and stars of the start
 * menu, and a run's newly met missions into a panel that pops in. ShowDone starts the pop by
 * setting popAge_ to 0, and OnFrame advances it until the panel has settled. Authored references
 * are checked before use, so a scene that lacks some of them still fills the rest.
 */
#include "KovraGame/Scripts/MissionBoard.h"

#include <algorithm>
#include <cctype>

#include "KovraGame/Scripts/Level.h"
#include "KovraGame/Scripts/LevelItem.h"
#include "KovraGame/Scripts/MissionProgress.h"
#include "KovraGame/Scripts/MyLevelManager.h"
#include "KovraGame/Scripts/MyShopManager.h"
#include "KovraGame/Scripts/SoundManager.h"
#include "KovraGame/Scripts/TruckAndRagdoll.h"

namespace kovra {

namespace {

constexpr float POP_SECONDS = 0.45f;

// Works byte by byte. The cast to unsigned char is needed because std::toupper is undefined for
// the negative values a plain char can hold outside ASCII.
std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

void SetText(const Ref<Text>& text, const std::string& value) {
    if (Text* t = text.Get()) t->text = value;
}

}  // namespace

void MissionBoard::VisitFields(FieldVisitor& v) {
    v.Field("levelNameText", levelNameText);
    v.Field("vehicleText", vehicleText);
    v.Field("missionRows", missionRows);
    v.Field("missionStars", missionStars);
    v.Field("donePanel", donePanel);
    v.Field("doneText", doneText);
    v.Field("titleToHide", titleToHide);
    v.Field("starMet", starMet);
    v.Field("starOpen", starOpen);
}

void MissionBoard::OnFirstFrame() {
    if (Object* panel = donePanel.Get()) panel->SetActive(false);
    ShowStart();
}

void MissionBoard::OnDestroyed() {
    // Another board may have registered itself in OnCreated before this one goes; its pointer must
    // survive.
    if (instance == this) instance = nullptr;
}

void MissionBoard::ShowStart() {
    // A trial run counts no missions, and its badge names what is tried where the board would be.
    GetObject().SetActive(!MyShopManager::isTrailPlay());
    const MyLevelManager* manager = MyLevelManager::instance;
    const Level* level = manager ? manager->currentLevelObject.Get() : nullptr;
    const Object* built = manager ? manager->CurrentTruckAndRagdoll() : nullptr;
    const TruckAndRagdoll* vehicle = built ? built->GetComponent<TruckAndRagdoll>() : nullptr;
    // Without a live level the number is 0, which Parse never accepts as a level, so the mission
    // list is empty and the rows below are hidden.
    const int levelNo = level ? level->levelNo : 0;
    std::string title = level ? Upper(LevelItem::DisplayName(levelNo)) : std::string();
    if (level && !level->levelName.empty()) title += "  " + Upper(level->levelName);
    SetText(levelNameText, title);
    SetText(vehicleText, vehicle ? "VEHICLE: " + Upper(vehicle->vechileName) : std::string());

    const std::vector<Mission>& missions = MissionBook::Shared().ForLevel(levelNo);
    for (size_t i = 0; i < missionRows.size(); ++i) {
        Object* row = missionRows[i].Get();
        Object* star = i < missionStars.size() ? missionStars[i].Get() : nullptr;
        const bool has = i < missions.size();
        if (row) row->SetActive(has);
        if (star) star->SetActive(has);
        if (!has) continue;
        const bool done = MissionProgress::IsDone(missions[i]);
        if (Text* text = row ? row->GetComponent<Text>() : nullptr) {
            text->text = missions[i].text;
            // The reward is shown only while it can still be earned: an open mission worth 200
            // ends in "+200", a met one in "DONE", and an open one that pays nothing has no
            // suffix.
            if (done) text->text += "  DONE";
            else if (missions[i].coins > 0) text->text += "  +" + std::to_string(missions[i].coins);
        }
        if (Image* image = star ? star->GetComponent<Image>() : nullptr) image->color = done ? starMet : starOpen;
    }
}

void MissionBoard::ShowDone(const std::vector<Mission>& done) {
    Object* panel = donePanel.Get();
    if (!panel) return;
    panel->SetActive(!done.empty());
    if (Object* title = titleToHide.Get()) title->SetActive(done.empty());
    if (done.empty()) return;
    std::string lines;
    for (const Mission& m : done) {
        if (!lines.empty()) lines += '\n';
        lines += m.text;
        if (m.coins > 0) lines += "  +" + std::to_string(m.coins);
    }
    SetText(doneText, lines);
    popAge_ = 0;
    if (SoundManager* sound = SoundManager::instance) sound->PlayMissionSound();
}

bool MissionBoard::DoneShown() const {
    const Object* panel = donePanel.Get();
    return panel && panel->ActiveInHierarchy();
}

void MissionBoard::OnFrame() {
    if (popAge_ < 0) return;
    Object* panel = donePanel.Get();
    if (!panel) return;
    // Unscaled time lets the pop play to its end even if the game clock is slowed or stopped.
    popAge_ += Time::UnscaledDeltaTime();
    // Grows from nothing past its size and settles: the moment the eye is drawn to.
    const float t = std::min(1.0f, popAge_ / POP_SECONDS);
    // Two straight ramps that meet at t = 0.7, about 0.315 s in: t = 0.35 gives 0.575, t = 0.7
    // gives 1.15, t = 0.85 gives 1.075 and t = 1 gives exactly 1.
    const float s = t < 0.7f ? t / 0.7f * 1.15f : 1.15f - (t - 0.7f) / 0.3f * 0.15f;
    panel->SetLocalScale({s, s, 1});
    if (t >= 1) popAge_ = -1;
}

}  // namespace kovra
