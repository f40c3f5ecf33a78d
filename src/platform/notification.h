// A list of handlers that a component raises on the main thread (a video player's prepared and
// error notifications). Handlers may add or remove handlers, their own included, while being
// raised: removed ones are not called again, added ones wait for the next raise. Main thread only.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace kovra {

template <class... Args>
class Notification {
public:
    using Handler = std::function<void(Args...)>;

    // Returns an id for Remove, never 0.
    int Add(Handler handler) {
        entries_.push_back({++lastId_, std::move(handler)});
        return lastId_;
    }
    void Remove(int id) {
        for (Entry& e : entries_)
            if (e.id == id) e.handler = nullptr;
        if (raising_ == 0) Compact();
    }
    void Clear() {
        for (Entry& e : entries_) e.handler = nullptr;
        if (raising_ == 0) entries_.clear();
    }
    bool Empty() const {
        for (const Entry& e : entries_)
            if (e.handler) return false;
        return true;
    }
    void Raise(Args... args) {
        ++raising_;
        const size_t count = entries_.size();  // handlers added while raising wait for the next raise
        for (size_t i = 0; i < count; ++i) {
            if (!entries_[i].handler) continue;
            Handler h = entries_[i].handler;  // the handler may remove itself while it runs
            h(args...);
        }
        if (--raising_ == 0) Compact();
    }

private:
    struct Entry {
        int id;
        Handler handler;
    };
    void Compact() {
        std::erase_if(entries_, [](const Entry& e) { return !e.handler; });
    }
    std::vector<Entry> entries_;
    int lastId_ = 0;
    int raising_ = 0;
};

}  // namespace kovra
