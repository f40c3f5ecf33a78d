// The rating prompt, least version: the end of a run reports to RequestReview, which counts
// nothing and opens nothing yet; the prompt's own rules replace this body. Main thread only.
#pragma once

#include "KovraSDK/Utils/SingletonComponent.h"

namespace kovra {

class RateUsManager : public SingletonComponent<RateUsManager> {
public:
    void RequestReview() { ++requests; }
    int Requests() const { return requests; }

private:
    int requests = 0;  // runs reported in this process; not stored
};

}  // namespace kovra
