// A multicast list of handlers taking A..., called in subscription order: the hub's events
// (HubEvent, no arguments) and the advertising networks' callbacks. An entry is either an
// (object, member function) pair or a callable tagged with its owner, so that an owner that
// goes away takes its own entries back without knowing what else is attached.
//
// A raise calls the list as it stood when the raise began, so a handler may subscribe,
// unsubscribe, raise or load a scene safely; raising never allocates (the list is copied
// only when it changes during a raise).
#pragma once

#include <cassert>
#include <cstddef>
#include <cstring>
#include <functional>
#include <typeinfo>
#include <utility>
#include <vector>

namespace game {

template <typename... A>
class Multicast {
public:
    Multicast() : entries_(new Entries) {}
    Multicast(const Multicast&) = delete;
    Multicast& operator=(const Multicast&) = delete;
    ~Multicast() {
        if (entries_->holders == 0) delete entries_;
    }

    // Appends the pair at the end of the list (the same pair may be there more than once).
    template <typename T>
    void subscribe(T* object, void (T::*handler)(A...)) {
        assert(object && "subscribe needs an object");
        writable().items.push_back(make_entry(object, handler));
    }
    // Appends a callable that belongs to `owner` (any object that later unsubscribes it).
    void subscribe(const void* owner, std::function<void(A...)> fn) {
        assert(owner && fn && "subscribe needs an owner and a callable");
        Entry e{};
        e.object = owner;
        e.fn = std::move(fn);
        e.call = [](const Entry& self, const A&... args) { self.fn(args...); };
        writable().items.push_back(std::move(e));
    }

    // Removes the last entry equal to the pair; nothing when there is none.
    template <typename T>
    void unsubscribe(T* object, void (T::*handler)(A...)) {
        const Entry probe = make_entry(object, handler);
        const auto& items = entries_->items;
        for (std::size_t i = items.size(); i-- > 0;) {
            if (items[i].same_pair(probe)) {
                auto& w = writable().items;
                w.erase(w.begin() + static_cast<long>(i));
                return;
            }
        }
    }
    // Removes every entry of the object or owner, pairs and callables alike.
    void unsubscribe(const void* owner) {
        if (has_subscriber(owner))
            std::erase_if(writable().items, [owner](const Entry& e) { return e.object == owner; });
    }
    void clear() {
        if (!empty()) writable().items.clear();
    }

    // Calls every entry once, in list order, before returning.
    void raise(const A&... args) {
        Entries* snapshot = entries_;
        ++snapshot->holders;
        for (const Entry& e : snapshot->items) e.call(e, args...);
        if (--snapshot->holders == 0 && snapshot != entries_) delete snapshot;
    }

    std::size_t size() const { return entries_->items.size(); }
    bool empty() const { return entries_->items.empty(); }
    // True when the pair is in the list.
    template <typename T>
    bool contains(const T* object, void (T::*handler)(A...)) const {
        const Entry probe = make_entry(const_cast<T*>(object), handler);
        for (const Entry& e : entries_->items)
            if (e.same_pair(probe)) return true;
        return false;
    }
    // True when any entry belongs to this object or owner.
    bool has_subscriber(const void* object) const {
        for (const Entry& e : entries_->items)
            if (e.object == object) return true;
        return false;
    }
    // The subscribing objects and owners in list order (for checks and the debug dump).
    std::vector<const void*> subscribers() const {
        std::vector<const void*> out;
        for (const Entry& e : entries_->items) out.push_back(e.object);
        return out;
    }

private:
    static constexpr std::size_t kMemberSize = 2 * sizeof(void*);  // a member-function pointer here

    struct Entry {
        const void* object;
        const std::type_info* type;  // the pair's class; null for a callable
        unsigned char member[kMemberSize];
        std::function<void(A...)> fn;  // a callable's; empty for a pair
        void (*call)(const Entry&, const A&...);
        bool same_pair(const Entry& o) const {
            return type && o.type && object == o.object && *type == *o.type &&
                   std::memcmp(member, o.member, kMemberSize) == 0;
        }
    };
    struct Entries {
        std::vector<Entry> items;
        int holders = 0;  // raises running over this list
    };

    template <typename T>
    static Entry make_entry(T* object, void (T::*handler)(A...)) {
        using Member = void (T::*)(A...);
        static_assert(sizeof(Member) <= kMemberSize, "handler pointer larger than expected");
        Entry e{};
        e.object = object;
        e.type = &typeid(T);
        std::memcpy(e.member, &handler, sizeof(Member));
        e.call = [](const Entry& self, const A&... args) {
            Member m;
            std::memcpy(&m, self.member, sizeof(Member));
            (static_cast<T*>(const_cast<void*>(self.object))->*m)(args...);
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
