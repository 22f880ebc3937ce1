// One event of the hub: a multicast list of (subscriber, handler) pairs, called in
// subscription order. A raise calls the list as it stood when the raise began, so a
// handler may subscribe, unsubscribe, raise or load a scene safely; raising never
// allocates (the list is copied only when it changes during a raise).
#pragma once

#include <cassert>
#include <cstddef>
#include <cstring>
#include <typeinfo>
#include <vector>

namespace game {

class HubEvent {
public:
    HubEvent() : entries_(new Entries) {}
    HubEvent(const HubEvent&) = delete;
    HubEvent& operator=(const HubEvent&) = delete;
    ~HubEvent() {
        if (entries_->holders == 0) delete entries_;
    }

    // Appends the pair at the end of the list (the same pair may be there more than once).
    template <typename T>
    void subscribe(T* object, void (T::*handler)()) {
        assert(object && "subscribe needs an object");
        writable().items.push_back(make_entry(object, handler));
    }

    // Removes the last entry equal to the pair; nothing when there is none.
    template <typename T>
    void unsubscribe(T* object, void (T::*handler)()) {
        Entry probe = make_entry(object, handler);
        const auto& items = entries_->items;
        for (std::size_t i = items.size(); i-- > 0;) {
            if (items[i] == probe) {
                auto& w = writable().items;
                w.erase(w.begin() + static_cast<long>(i));
                return;
            }
        }
    }

    // Calls every entry once, in list order, before returning.
    void raise() {
        Entries* snapshot = entries_;
        ++snapshot->holders;
        for (const Entry& e : snapshot->items) e.call(e);
        if (--snapshot->holders == 0 && snapshot != entries_) delete snapshot;
    }

    std::size_t size() const { return entries_->items.size(); }
    bool empty() const { return entries_->items.empty(); }
    // True when the pair is in the list.
    template <typename T>
    bool contains(const T* object, void (T::*handler)()) const {
        Entry probe = make_entry(const_cast<T*>(object), handler);
        for (const Entry& e : entries_->items)
            if (e == probe) return true;
        return false;
    }
    // True when any entry belongs to this object.
    bool has_subscriber(const void* object) const {
        for (const Entry& e : entries_->items)
            if (e.object == object) return true;
        return false;
    }
    // The subscribing objects in list order (for checks and the debug dump).
    std::vector<const void*> subscribers() const {
        std::vector<const void*> out;
        for (const Entry& e : entries_->items) out.push_back(e.object);
        return out;
    }

private:
    static constexpr std::size_t kMemberSize = 2 * sizeof(void*);  // a member-function pointer here

    struct Entry {
        void* object;
        const std::type_info* type;
        unsigned char member[kMemberSize];
        void (*call)(const Entry&);
        bool operator==(const Entry& o) const {
            return object == o.object && *type == *o.type && std::memcmp(member, o.member, kMemberSize) == 0;
        }
    };
    struct Entries {
        std::vector<Entry> items;
        int holders = 0;  // raises running over this list
    };

    template <typename T>
    static Entry make_entry(T* object, void (T::*handler)()) {
        using Member = void (T::*)();
        static_assert(sizeof(Member) <= kMemberSize, "handler pointer larger than expected");
        Entry e{};
        e.object = object;
        e.type = &typeid(T);
        std::memcpy(e.member, &handler, sizeof(Member));
        e.call = [](const Entry& self) {
            Member m;
            std::memcpy(&m, self.member, sizeof(Member));
            (static_cast<T*>(self.object)->*m)();
        };
        return e;
    }

    // The list to change: a fresh copy while a raise is walking the current one.
    Entries& writable() {
        if (entries_->holders > 0) {
            Entries* fresh = new Entries;
            fresh->items = entries_->items;
            entries_ = fresh;  // the old list is freed by the raise that holds it last
        }
        return *entries_;
    }

    Entries* entries_;
};

}  // namespace game
