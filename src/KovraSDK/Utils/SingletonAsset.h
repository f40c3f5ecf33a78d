// Data-asset singleton base: an asset class derives from SingletonAsset<Self>, and every live
// object of it counts as loaded. `Instance()` returns the first loaded one, or nullptr; it never
// creates an asset. Main thread only.
#pragma once

#include <algorithm>
#include <vector>

namespace kovra {

template <class T>
class SingletonAsset {
public:
    static T* Instance() {
        // Cast only here, once the asset is whole: in the base constructor it is not a T yet.
        if (!_instance && !loaded_.empty()) _instance = static_cast<T*>(loaded_.front());
        return _instance;
    }

protected:
    SingletonAsset() { loaded_.push_back(this); }
    SingletonAsset(const SingletonAsset&) : SingletonAsset() {}
    SingletonAsset& operator=(const SingletonAsset&) { return *this; }
    // Pure, so only concrete asset classes exist; an unloaded asset is never returned again.
    virtual ~SingletonAsset() = 0;

private:
    static inline T* _instance = nullptr;
    static inline std::vector<SingletonAsset*> loaded_;
};

template <class T>
SingletonAsset<T>::~SingletonAsset() {
    loaded_.erase(std::remove(loaded_.begin(), loaded_.end(), this), loaded_.end());
    if (_instance && static_cast<SingletonAsset*>(_instance) == this) _instance = nullptr;
}

}  // namespace kovra
