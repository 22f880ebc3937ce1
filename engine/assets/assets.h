// Named assets (animation clips, audio clips, ...) shared by every scene of the process.
// Scene files refer to an asset by its name; a name the store does not hold is an error
// of the file. Loaders registered with HUNT_ASSET_LOADER fill the store when an engine
// starts, from its data folder or by synthesis.
#pragma once

#include "engine/scene/field_traits.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

namespace engine {

class Asset {
public:
    virtual ~Asset() = default;
    std::string name;
};

class Assets {
public:
    static Assets& instance();

    // Adds (or replaces) an asset under its name; returns it.
    template <typename T>
    T& add(std::unique_ptr<T> asset) {
        static_assert(std::is_base_of_v<Asset, T>, "assets derive from engine::Asset");
        T& ref = *asset;
        auto& slot = by_kind_[typeid(T)][ref.name];
        slot = std::move(asset);
        return ref;
    }
    template <typename T>
    T* find(const std::string& name) const {
        auto kind = by_kind_.find(typeid(T));
        if (kind == by_kind_.end()) return nullptr;
        auto it = kind->second.find(name);
        return it == kind->second.end() ? nullptr : static_cast<T*>(it->second.get());
    }
    template <typename T>
    std::vector<T*> all() const {
        std::vector<T*> out;
        if (auto kind = by_kind_.find(typeid(T)); kind != by_kind_.end())
            for (auto& [n, a] : kind->second) out.push_back(static_cast<T*>(a.get()));
        return out;
    }

    // Runs every registered loader once for this data folder (again only for another folder).
    void load(const std::filesystem::path& data_dir);

    using Loader = std::function<void(Assets&, const std::filesystem::path& data_dir)>;
    static bool register_loader(const char* name, Loader loader);

private:
    std::map<std::type_index, std::map<std::string, std::unique_ptr<Asset>>> by_kind_;
    std::filesystem::path loaded_for_;
    bool loaded_ = false;
};

namespace field_detail {
[[noreturn]] void unknown_asset(const std::string& name);
}

// An asset reference in scene data: the asset's name, or null.
template <typename A>
struct FieldTraits<A*, std::enable_if_t<std::is_base_of_v<Asset, A>>> {
    static const char* type_name() { return "asset name"; }
    static void read(const nlohmann::json& j, A*& v, FieldContext&) {
        if (j.is_null()) {
            v = nullptr;
            return;
        }
        if (!j.is_string()) field_detail::wrong_type("an asset name", j);
        v = Assets::instance().find<A>(j.get<std::string>());
        if (!v) field_detail::unknown_asset(j.get<std::string>());
    }
    static nlohmann::json write(A* const& v) { return v ? nlohmann::json(v->name) : nlohmann::json(); }
};

}  // namespace engine

#define HUNT_ASSET_LOADER(Name, ...) \
    inline const bool hunt_asset_loader_##Name = ::engine::Assets::register_loader(#Name, __VA_ARGS__)
