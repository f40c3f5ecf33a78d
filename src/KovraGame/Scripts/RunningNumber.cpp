#include "KovraGame/Scripts/RunningNumber.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace kovra {

void RunningNumber::Show(int value) {
    if (Text* t = text.Get()) t->text = std::to_string(value);
}

void RunningNumber::startRun(int _from, int _to, float _time) {
    text = GetComponent<Text>();
    if (!text) return;
    Show(_from);
    from = _from;
    to = _to;
    timeUsed = 0;
    time = _time;
    StartSequence(runCount());
}

Sequence RunningNumber::runCount() {
    now = from;
    if (!(timeUsed < time)) co_return;
    co_await NextFrame{};
    for (;;) {
        float dt = Time::DeltaTime();
        timeUsed += dt;
        // The increment is multiplied by the duration (not divided): a count of 2 s reaches its end
        // after about half a second. The product is taken in float, as the display always was.
        float difference = static_cast<float>(static_cast<int64_t>(to) - static_cast<int64_t>(from));
        float product = time * (dt * difference);
        double rounded = std::nearbyint(static_cast<double>(product));  // halves to even
        step = rounded >= INT32_MAX ? INT32_MAX : rounded <= INT32_MIN ? INT32_MIN : static_cast<int>(rounded);
        int64_t sum = static_cast<int64_t>(now) + step;
        if (sum > to) sum = to;
        if (sum < INT32_MIN) sum = INT32_MIN;
        now = static_cast<int>(sum);
        bool done = !(timeUsed < time);
        // When every rounded step is 0 (a small difference at a high frame rate) the count would
        // never move; the last frame shows the end value so the text never stays wrong.
        if (done && from <= to && now < to) now = to;
        Show(now);
        if (done) co_return;
        co_await NextFrame{};
    }
}

}  // namespace kovra
