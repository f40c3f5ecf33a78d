// A UI text that counts up from one value to another over a short time (the coin balance, the
// coins won and the damage on the result menu). Sequences of an earlier start are not cancelled
// and share the fields with a later one. Main thread only.
#pragma once

#include "platform/engine.h"

namespace kovra {

class RunningNumber : public Component {
public:
    // Shows _from at once and counts toward _to; nothing when the object has no Text.
    void startRun(int _from, int _to, float _time);
    Sequence runCount();

    int Now() const { return now; }

private:
    void Show(int value);

    Ref<Text> text;
    int now = 0;
    int from = 0;
    int to = 0;
    int step = 0;
    float timeUsed = 0;
    float time = 0;
};

}  // namespace kovra
