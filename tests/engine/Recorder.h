// A component that records its hooks into a shared list, for lifecycle and frame-order tests.
#pragma once

#include <string>
#include <vector>

#include "platform/engine.h"

namespace kovra::test {

inline std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}

// The label new recorders take, so hooks called inside AddComponent are already labelled.
inline std::string& NextLabel() {
    static std::string label = "r";
    return label;
}

class Recorder : public Component {
public:
    std::string label = NextLabel();
    void VisitFields(FieldVisitor& v) override { v.Field("label", label); }
    void OnCreated() override { Calls().push_back(label + ".created"); }
    void OnFirstFrame() override { Calls().push_back(label + ".first"); }
    void OnFrame() override { Calls().push_back(label + ".frame"); }
    void OnPhysicsStep() override { Calls().push_back(label + ".step"); }
    void OnLateFrame() override { Calls().push_back(label + ".late"); }
    void OnActivated() override { Calls().push_back(label + ".on"); }
    void OnDeactivated() override { Calls().push_back(label + ".off"); }
    void OnDestroyed() override { Calls().push_back(label + ".destroyed"); }
    static void DeclareHandlers(HandlerList<Recorder>& h) { h.Add<&Recorder::Poke>("Poke"); }
    void Poke() { Calls().push_back(label + ".poke"); }
};

}  // namespace kovra::test
