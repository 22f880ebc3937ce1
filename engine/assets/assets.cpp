/*
 * Keeps the process-wide asset store and the loaders that fill it, and runs them when the data
 * folder changes.
 */
#include "engine/assets/assets.h"

#include "engine/log/log.h"

namespace engine {
namespace {
std::vector<std::pair<std::string, Assets::Loader>>& loaders() {
    // Built on first use, since loaders register while globals are still being initialised.
    static std::vector<std::pair<std::string, Assets::Loader>> list;
    return list;
}
}  // namespace

Assets& Assets::instance() {
    static Assets assets;
    return assets;
}

bool Assets::register_loader(const char* name, Loader loader) {
    loaders().emplace_back(name, std::move(loader));
    return true;
}

void Assets::load(const std::filesystem::path& data_dir) {
    // The flag is needed too: an empty folder equals the path's initial value.
    if (loaded_ && loaded_for_ == data_dir) return;
    loaded_ = true;
    loaded_for_ = data_dir;
    for (auto& [name, loader] : loaders()) loader(*this, data_dir);
}

namespace field_detail {
void unknown_asset(const std::string& name) { throw FieldError("no asset named '" + name + "'"); }
}  // namespace field_detail

}  // namespace engine
