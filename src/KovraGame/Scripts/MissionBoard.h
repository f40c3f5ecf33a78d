// What the player sees of the missions: on the start menu the level's name, the chosen vehicle
// and the level's missions with a star for each one met (the board hides in a trial run); on the result the "MISSION
// DONE" panel naming the missions the run met for the first time and what they paid, popping in with a chime. Filled
// from the level controller and the mission book; the scene's one instance is `instance`. Main thread only.
#pragma once

#include <vector>

#include "KovraGame/Scripts/MissionBook.h"
#include "platform/engine.h"

namespace kovra {

class MissionBoard : public Component {
public:
    static inline MissionBoard* instance = nullptr;

    // ---- authored ----
    Ref<Text> levelNameText;              // start menu: "LEVEL 1  TRAINING YARD"
    Ref<Text> vehicleText;                // start menu: "VEHICLE: PICKUP"
    std::vector<ObjectRef> missionRows;   // start menu: one per mission, a Text on the row itself
    std::vector<ObjectRef> missionStars;  // start menu: an Image beside each row, gold once met
    ObjectRef donePanel;                  // result: shown when the run met a mission for the first time
    Ref<Text> doneText;                   // result: the missions met, one a line, with their coins
    ObjectRef titleToHide;                // result: the title whose place the panel takes while shown
    Color starMet{1, 0.8f, 0.2f, 1};
    Color starOpen{1, 1, 1, 0.25f};

    // Rewrites the start menu's texts from the live level and vehicle.
    void ShowStart();
    // The result's moment: the panel with `done` (nothing shown for an empty list).
    void ShowDone(const std::vector<Mission>& done);
    bool DoneShown() const;

    void VisitFields(FieldVisitor& v) override;
    void OnCreated() override { instance = this; }
    void OnFirstFrame() override;
    void OnFrame() override;
    void OnDestroyed() override;

private:
    float popAge_ = -1;  // unscaled seconds since the panel popped, -1 when still
};

}  // namespace kovra
