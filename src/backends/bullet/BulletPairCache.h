// Bullet's pair cache with a deterministic pair order that allocates nothing per step and sorts
// only when pairs came or went: Bullet's own deterministic mode sorts a fresh index array every
// step; this one keeps the sorted array while the pair array is unchanged.
// Internal to the Bullet backend; main thread only.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <vector>

namespace kovra {

class SortedPairCache : public btHashedOverlappingPairCache {
public:
    using btHashedOverlappingPairCache::processAllOverlappingPairs;

    // Every change of the pair array passes here (a removal moves the last pair into its slot).
    // The broadphase offers a pair again whenever one of its bodies moves on: a pair already kept
    // is handed back without asking the filter again (Bullet would keep it whatever the filter said).
    btBroadphasePair* addOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) override {
        if (btBroadphasePair* kept = findPair(proxy0, proxy1)) return kept;
        int before = getNumOverlappingPairs();
        btBroadphasePair* pair = btHashedOverlappingPairCache::addOverlappingPair(proxy0, proxy1);
        changed_ |= getNumOverlappingPairs() != before;
        return pair;
    }
    void* removeOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1,
                                btDispatcher* dispatcher) override {
        changed_ = true;
        return btHashedOverlappingPairCache::removeOverlappingPair(proxy0, proxy1, dispatcher);
    }

    void processAllOverlappingPairs(btOverlapCallback* callback, btDispatcher* dispatcher,
                                    const btDispatcherInfo& info) override {
        if (!info.m_deterministicOverlappingPairs) {
            btHashedOverlappingPairCache::processAllOverlappingPairs(callback, dispatcher);
            return;
        }
        if (changed_ || static_cast<int>(order_.size()) != getNumOverlappingPairs()) Sort();
        for (size_t i = 0; i < order_.size(); ++i) {
            Entry at = order_[i];
            btBroadphasePair& pair = getOverlappingPairArray()[at.index];
            if (!callback->processOverlap(pair)) continue;
            // The callback asked for removal: indices move, so sort again and go on after it.
            removeOverlappingPair(pair.m_pProxy0, pair.m_pProxy1, dispatcher);
            Sort();
            i = static_cast<size_t>(std::upper_bound(order_.begin(), order_.end(), at, Less) - order_.begin()) - 1;
        }
    }

private:
    struct Entry {
        int a, b, index;
    };
    static bool Less(const Entry& x, const Entry& y) { return x.a != y.a ? x.a < y.a : x.b < y.b; }
    void Sort() {
        changed_ = false;
        btBroadphasePairArray& pairs = getOverlappingPairArray();
        order_.clear();
        for (int i = 0; i < pairs.size(); ++i) {
            const btBroadphasePair& p = pairs[i];
            order_.push_back(
                {p.m_pProxy0 ? p.m_pProxy0->m_uniqueId : -1, p.m_pProxy1 ? p.m_pProxy1->m_uniqueId : -1, i});
        }
        std::sort(order_.begin(), order_.end(), Less);
    }
    std::vector<Entry> order_;
    bool changed_ = true;
};

}  // namespace kovra
