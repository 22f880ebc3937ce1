/*
 * Turns scene and template JSON into live objects in two steps. First expand flattens the
 * described objects into a list of plans, replacing each template instance by the template's
 * objects with the instance's settings merged in; then build makes objects from the plans, links
 * them, fills their fields and checks them. A problem in the data is thrown as LoadError from deep
 * inside and caught in load_json or instantiate_placed, which hand the caller a null result and a
 * message. Parsed templates are cached in the loader, so repeated instances share one parse.
 */
#include "engine/scene/scene_loader.h"

#include "engine/app/json_limits.h"
#include "engine/log/log.h"
#include "engine/math/math.h"
#include "engine/scene/field_traits.h"
#include "engine/scene/scene.h"
#include "engine/scene/type_registry.h"

#include <algorithm>
#include <optional>
#include <set>
#include <sstream>
#include <unordered_map>

namespace engine {
namespace {

// File objects expand at depth 0 and a template's objects one deeper than their instance, so an
// instance at depth 7 still expands and one at depth 8 is refused.
constexpr int kMaxTemplateDepth = 8;  // templates inside templates, a cycle stops here

// A scene-file problem; the message is complete (it names file, object and field).
struct LoadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A key outside this set is an error, so a misspelt "positon" stops the load instead of being
// quietly ignored. A new object setting has to be added here as well as read in build.
const std::set<std::string> kObjectKeys = {"id",       "name",      "tag",      "layer", "active",
                                           "parent",   "position",  "rotation", "scale", "components",
                                           "template", "overrides", "children"};
const std::set<std::string> kComponentKeys = {"type", "enabled", "fields"};

std::string where(const std::string& label, const std::string& id) { return label + ": object '" + id + "'"; }

// Merges `patch` into `base`: objects key by key, anything else replaced.
void merge(nlohmann::json& base, const nlohmann::json& patch) {
    // Arrays are replaced whole, not joined. With base {"a":{"x":1,"y":2}} and patch {"a":{"y":5}}
    // the result is {"a":{"x":1,"y":5}}. A null in the patch does not remove a key, it stores
    // null.
    if (!base.is_object() || !patch.is_object()) {
        base = patch;
        return;
    }
    // base[key] creates a missing key as null, which is no object, so the recursive call simply
    // copies the patch value in.
    for (auto it = patch.begin(); it != patch.end(); ++it) merge(base[it.key()], it.value());
}

}  // namespace

// One object to be built, with its templates already resolved: expand appends these and build
// consumes them. Ids here are full, such as "hall/lamp" for object "lamp" of the template that
// instance "hall" uses.
struct SceneLoader::ObjectPlan {
    std::string id;                    // full id
    std::string parent;                // full id of the parent, empty at the root
    // Empty for plain objects of a scene file; for objects out of a template it is the full id of
    // the instance.
    std::string scope;                 // prefix under which references are looked up first
    std::string label;                 // the file it came from
    nlohmann::json obj;                // the merged description
    std::vector<std::string> aliases;  // other ids references reach it by: an instance root's template id
};

SceneLoader::SceneLoader(std::filesystem::path data_dir) : data_dir_(std::move(data_dir)) {}

// Only letters, digits, '_', '-' and spaces pass, 64 characters at most. Dots and slashes are
// refused, so the name cannot step out of the folder it is appended to. The cast matters because
// isalnum is undefined for negative char values.
bool SceneLoader::valid_scene_name(const std::string& name) {
    if (name.empty() || name.size() > 64) return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == ' ')) return false;
    return true;
}

// Folders are allowed here: "props/lamp" is checked as "props" and then "lamp", each by the scene
// name rule, and "a//b" fails on its empty middle part. The trailing slash needs its own test
// because getline yields only "a" for "a/".
bool SceneLoader::valid_template_name(const std::string& name) {
    if (name.empty() || name.size() > 128 || name.front() == '/' || name.back() == '/') return false;
    std::string part;
    std::istringstream ss(name);
    while (std::getline(ss, part, '/'))
        if (!valid_scene_name(part) || part == "." || part == "..") return false;
    return true;
}

// On failure the scene in the result is null and the message says which file was at fault; on
// success the file's name also becomes the scene's name.
SceneLoader::Result SceneLoader::load_scene(const std::string& name) {
    if (!valid_scene_name(name)) return {nullptr, "scene name '" + name + "' is not a plain name"};
    std::filesystem::path file = data_dir_ / "scenes" / (name + ".json");
    std::string error;
    std::optional<nlohmann::json> doc = read_json_file(file, error);
    if (!doc) return {nullptr, file.string() + ": " + error};
    return load_json(*doc, name, file.string());
}

// The label stands in for the file path in messages. The scene name is not checked, since no path
// is made from it here.
SceneLoader::Result SceneLoader::load_text(const std::string& text, const std::string& scene_name,
                                           const std::string& label) {
    std::string error;
    std::optional<nlohmann::json> doc = parse_json(text, error);
    if (!doc) return {nullptr, label + ": " + error};
    return load_json(*doc, scene_name, label);
}

// The cache is asked first, so a known template costs neither a name check nor a file read. expand
// keeps the returned reference while nested templates are added, so templates_ has to be a
// container that does not move its values on insertion.
const nlohmann::json& SceneLoader::template_doc(const std::string& name) {
    if (auto it = templates_.find(name); it != templates_.end()) return it->second;
    if (!valid_template_name(name)) throw LoadError("template name '" + name + "' is not a plain name");
    std::filesystem::path file = data_dir_ / "templates" / (name + ".json");
    std::string error;
    std::optional<nlohmann::json> parsed = read_json_file(file, error);
    if (!parsed) throw LoadError(file.string() + ": " + error);
    nlohmann::json doc = std::move(*parsed);
    if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array() || doc["objects"].empty())
        throw LoadError(file.string() + ": a template needs a non-empty \"objects\" array");
    // The path travels inside the cached document, so expand can name the template's file in
    // messages without a second table. A document that failed above is never cached, and the next
    // request reads the file again.
    doc["__label"] = file.string();
    return templates_.emplace(name, std::move(doc)).first->second;
}

// Appends the plans of one described object to `out`: one for a plain object, or one for each
// object of a template, found by calling itself on the merged descriptions. The instance's root
// plan comes first and the others follow in the template's order.
void SceneLoader::expand(const nlohmann::json& obj, const std::string& full_id, const std::string& parent_id,
                         const std::string& scope, const std::string& label, int depth, std::vector<ObjectPlan>& out) {
    const std::string at = where(label, full_id);
    if (!obj.is_object()) throw LoadError(at + ": is not a JSON object");
    // Merged template objects come through here too on their recursive call, so this one check
    // covers both kinds of file.
    for (auto it = obj.begin(); it != obj.end(); ++it)
        if (!kObjectKeys.count(it.key())) throw LoadError(at + ": unknown key '" + it.key() + "'");

    if (!obj.contains("template")) {
        // Templates multiply: a few KB of them nesting ten children seven deep would ask
        // for millions of objects, so the count is checked as they are made.
        if (out.size() >= SceneLoader::kMaxObjects)
            throw LoadError(at + ": the file makes more than " + std::to_string(SceneLoader::kMaxObjects) +
                            " objects (templates included)");
        out.push_back({full_id, parent_id, scope, label, obj, {}});
        return;
    }

    // An instance of a template: its objects, prefixed by this id, with this object's
    // settings laid over the template's root and children.
    if (!obj["template"].is_string()) throw LoadError(at + ": \"template\" must be a string");
    if (depth >= kMaxTemplateDepth) throw LoadError(at + ": templates nest too deep (a template includes itself?)");
    const std::string template_name = obj["template"].get<std::string>();
    const nlohmann::json* found = nullptr;
    // Caught only to put the instance in front of the message; otherwise a missing template file
    // would be reported without saying which object asked for it.
    try {
        found = &template_doc(template_name);
    } catch (const LoadError& e) {
        throw LoadError(at + ": template '" + template_name + "': " + e.what());
    }
    const nlohmann::json& doc = *found;
    const std::string tlabel = doc["__label"].get<std::string>();
    const nlohmann::json& tobjects = doc["objects"];
    // The first object is the template's root. Its id must be known before the loop, because
    // children name it as their parent while the built root carries the instance's id instead.
    std::string root_tid;
    if (tobjects[0].is_object() && tobjects[0].contains("id") && tobjects[0]["id"].is_string())
        root_tid = tobjects[0]["id"].get<std::string>();
    if (root_tid.empty()) throw LoadError(tlabel + ": the first object needs a string \"id\"");

    // A named object, so that both branches of the conditional below are lvalues of one type and
    // `children` refers to existing JSON instead of a copy.
    const nlohmann::json no_children = nlohmann::json::object();
    const nlohmann::json& children = obj.contains("children") ? obj["children"] : no_children;
    if (!children.is_object()) throw LoadError(at + ": \"children\" must be an object of template ids");
    std::set<std::string> used_children;

    for (std::size_t i = 0; i < tobjects.size(); ++i) {
        const nlohmann::json& t = tobjects[i];
        if (!t.is_object() || !t.contains("id") || !t["id"].is_string())
            throw LoadError(tlabel + ": object " + std::to_string(i) + " needs a string \"id\"");
        const std::string tid = t["id"].get<std::string>();
        // A copy, because the template document is shared by later instances and must stay as it
        // was read. The id goes, as the full id is passed on separately.
        nlohmann::json merged = t;
        merged.erase("id");
        const bool is_root = i == 0;
        std::string tparent;
        if (is_root) {
            merged.erase("parent");
            // The instance's own settings win over the template root's.
            for (auto it = obj.begin(); it != obj.end(); ++it) {
                const std::string& k = it.key();
                // The id and parent reach the plan through arguments, and "children" and
                // "overrides" are applied further down. "template" must not be copied either: the
                // merged root keeps its own one, if it has it, which lets a template's root be an
                // instance of another template.
                if (k == "id" || k == "template" || k == "children" || k == "overrides" || k == "parent") continue;
                if (k == "components") {
                    if (!it->is_array()) throw LoadError(at + ": \"components\" must be an array");
                    if (!merged.contains("components")) merged["components"] = nlohmann::json::array();
                    // Components are added after the template's own, not put in their place;
                    // changing a field of an existing one is what "overrides" is for.
                    for (const auto& c : *it) merged["components"].push_back(c);
                } else {
                    merged[k] = *it;
                }
            }
        } else {
            if (!t.contains("parent") || !t["parent"].is_string())
                throw LoadError(where(tlabel, tid) + ": a template object other than the first needs a \"parent\"");
            tparent = t["parent"].get<std::string>();
        }
        // Field overrides: the instance's "overrides" for the root, "children" entries for others.
        const nlohmann::json* patch = nullptr;
        nlohmann::json child_patch;
        if (is_root) {
            if (obj.contains("overrides")) patch = &obj["overrides"];
        } else if (children.contains(tid)) {
            // Noted so that entries matching no object can be reported after the loop.
            used_children.insert(tid);
            child_patch = children[tid];
            if (!child_patch.is_object()) throw LoadError(at + ": children entry '" + tid + "' must be an object");
            for (auto it = child_patch.begin(); it != child_patch.end(); ++it) {
                const std::string& k = it.key();
                if (k == "overrides") continue;
                // A child can be renamed, retagged, moved or switched off, but "components" or
                // "parent" here is an error: an instance cannot add components to a child or hang
                // it elsewhere.
                if (k == "name" || k == "tag" || k == "layer" || k == "active" || k == "position" || k == "rotation" ||
                    k == "scale") {
                    merged[k] = *it;
                } else {
                    throw LoadError(at + ": children entry '" + tid + "': unknown key '" + k + "'");
                }
            }
            if (child_patch.contains("overrides")) patch = &child_patch["overrides"];
        }
        if (patch) {
            if (!patch->is_object()) throw LoadError(at + ": \"overrides\" must be an object of component types");
            for (auto it = patch->begin(); it != patch->end(); ++it) {
                // The first component of the named type takes the patch, so a second one of the
                // same type keeps its values. Only components written on this object are searched;
                // those a nested template would bring are not in `merged` yet, and naming one ends
                // in the error below.
                bool found = false;
                if (merged.contains("components") && merged["components"].is_array())
                    for (auto& c : merged["components"])
                        // A component whose type is not a string matches nothing; the
                        // build below rejects it with its own message.
                        if (c.is_object() && c.contains("type") && c["type"].is_string() &&
                            c["type"].get<std::string>() == it.key()) {
                            if (!it->is_object())
                                throw LoadError(at + ": overrides of '" + it.key() + "' must be an object of fields");
                            if (!c.contains("fields")) c["fields"] = nlohmann::json::object();
                            merge(c["fields"], *it);
                            found = true;
                            break;
                        }
                if (!found)
                    throw LoadError(at + ": overrides name component '" + it.key() + "' that template object '" + tid +
                                    "' does not have");
            }
        }
        // For instance "lamp1" of a template with "base", "bulb" under "base" and "glow" under
        // "bulb", the ids become "lamp1", "lamp1/bulb" and "lamp1/glow", with the parents the
        // instance's own, "lamp1" and "lamp1/bulb".
        const std::string child_full = is_root ? full_id : full_id + "/" + tid;
        std::string parent_full = is_root ? parent_id : (tparent == root_tid ? full_id : full_id + "/" + tparent);
        // An index and not a reference, since the recursive call grows the vector and may move its
        // elements. The plan at this index is the root even when the root is itself an instance,
        // because roots are appended first at each level.
        const std::size_t first = out.size();
        // The instance's full id becomes the scope, which is what lets the template's objects find
        // each other by their short ids. The root keeps the instance's label, as it is described
        // in both files.
        expand(merged, child_full, parent_full, full_id, is_root ? label : tlabel, depth + 1, out);
        // The template's own objects may refer to its root by its id in the template.
        if (is_root) out[first].aliases.push_back(full_id + "/" + root_tid);
    }
    // An entry for the template's root also lands here, since the root is never looked up in
    // "children": its settings belong on the instance itself.
    for (auto it = children.begin(); it != children.end(); ++it)
        if (!used_children.count(it.key()))
            throw LoadError(at + ": children entry '" + it.key() + "' is not an object of the template");
}

namespace {

// Resolves references of one object's fields: ids of its own template first, then the file's.
class PlanContext : public FieldContext {
public:
    // Both arguments are kept by reference and have to outlive the context; build makes it as a
    // local for one component.
    PlanContext(const std::unordered_map<std::string, SceneObject*>& ids, const std::string& scope)
        : ids_(ids), scope_(scope) {}
    // With scope "lamp1", the id "bulb" is tried as "lamp1/bulb" and then as "bulb", so a
    // template's own object hides a file object of the same id. The error thrown here gets its
    // object, component and field added in build.
    SceneObject& object(const std::string& id) override {
        if (!scope_.empty()) {
            if (auto it = ids_.find(scope_ + "/" + id); it != ids_.end()) return *it->second;
        }
        if (auto it = ids_.find(id); it != ids_.end()) return *it->second;
        throw FieldError("refers to missing object id '" + id + "'");
    }

private:
    const std::unordered_map<std::string, SceneObject*>& ids_;
    const std::string& scope_;
};

// A missing key gives the fallback, while a key that is present must be readable as T, or the load
// fails. The local context refuses references, since names, positions and flags have no object to
// point to.
template <typename T>
T read_value(const nlohmann::json& obj, const char* key, T fallback, const std::string& at) {
    if (!obj.contains(key)) return fallback;
    struct NoRefs : FieldContext {
        SceneObject& object(const std::string& id) override { throw FieldError("unexpected reference '" + id + "'"); }
    } ctx;
    T v = fallback;
    try {
        FieldTraits<T>::read(obj[key], v, ctx);
    } catch (const FieldError& e) {
        throw LoadError(at + ": \"" + key + "\": " + e.what());
    }
    return v;
}

// A layer given by number (0 to 31, as a number or a numeric string) or by a name from
// the scene's layer table; -1 when it is neither.
int layer_of(const nlohmann::json& j, const Scene& scene) {
    if (j.is_number_integer()) {
        // Read as 64 bits, so that 4294967296 is refused rather than cut down to 0.
        const auto n = j.get<int64_t>();
        return n >= 0 && n <= 31 ? static_cast<int>(n) : -1;
    }
    if (!j.is_string()) return -1;
    const std::string& text = j.get_ref<const std::string&>();
    // At most two digits, so stoi cannot overflow. "31" is layer 31 and "32" is refused, while
    // "007" is too long for a number and is looked up as a name.
    if (!text.empty() && text.size() <= 2 &&
        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        const int n = std::stoi(text);
        return n <= 31 ? n : -1;
    }
    return scene.layer_named(text);
}

// The scene's "layer_collisions" table: {"Senses": ["Player"], ...}, a layer to the only
// layers it collides with (by number or by name from the "layers" table).
void read_layer_collisions(const nlohmann::json& table, Scene& scene, const std::string& label) {
    if (!table.is_object()) throw LoadError(label + ": \"layer_collisions\" must map layers to lists of layers");
    for (auto it = table.begin(); it != table.end(); ++it) {
        // Keys are strings in JSON, so the key is wrapped as a value to go through the same rule
        // as the list entries: "10" and "Terrain" can both name a layer.
        const int layer = layer_of(nlohmann::json(it.key()), scene);
        if (layer < 0) throw LoadError(label + ": \"layer_collisions\": '" + it.key() + "' is not a layer");
        if (!it.value().is_array())
            throw LoadError(label + ": \"layer_collisions\": '" + it.key() + "' needs a list of layers");
        // One bit for each listed layer: layers 3 and 5 give 8 + 32 = 40. An empty list leaves 0,
        // which means the layer collides with nothing.
        uint32_t mask = 0;
        for (const auto& other : it.value()) {
            const int o = layer_of(other, scene);
            if (o < 0)
                throw LoadError(label + ": \"layer_collisions\": '" + it.key() + "' lists " + other.dump() +
                                ", which is not a layer");
            mask |= 1u << o;
        }
        scene.restrict_layer(layer, mask);
    }
}

// The scene's "layers" table: {"10": "Terrain", ...}, layer numbers 0 to 31 to names, each
// name once.
void read_layer_table(const nlohmann::json& table, Scene& scene, const std::string& label) {
    if (!table.is_object()) throw LoadError(label + ": \"layers\" must map layer numbers to names");
    for (auto it = table.begin(); it != table.end(); ++it) {
        const std::string& key = it.key();
        // Stays -1 for a key that is not one or two digits, so "abc" and "100" fail the same range
        // test as "32".
        int layer = -1;
        if (!key.empty() && key.size() <= 2 &&
            std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; }))
            layer = std::stoi(key);
        if (layer < 0 || layer > 31) throw LoadError(label + ": \"layers\": '" + key + "' is not a layer 0 to 31");
        // An empty name is refused because an empty string is how the scene marks a layer without
        // one.
        if (!it.value().is_string() || it.value().get<std::string>().empty())
            throw LoadError(label + ": \"layers\": layer " + key + " needs a non-empty name");
        const std::string name = it.value().get<std::string>();
        // Names are stored as they are read, so this finds a clash with the entries before it.
        if (scene.layer_named(name) >= 0)
            throw LoadError(label + ": \"layers\": the name '" + name + "' is given twice");
        scene.set_layer_name(layer, name);
    }
}

}  // namespace

// Works in passes over the plans: tree checks, objects with components, parents, fields, field
// checks, placement and, in a live scene, activation. Returns the first plan's object that has no
// parent in the plans, or null if there are none. A LoadError from a later pass leaves the objects
// made so far in the scene, and the caller has to dispose of them.
SceneObject* SceneLoader::build(Scene& scene, std::vector<ObjectPlan>& plans, SceneObject* under, const Place* place) {
    // Ids, parents and cycles first: nothing is built from a file with a broken tree.
    std::unordered_map<std::string, std::size_t> index;
    for (std::size_t i = 0; i < plans.size(); ++i) {
        const ObjectPlan& s = plans[i];
        // Full ids share one space: a file object with the id "lamp1/bulb" clashes with the "bulb"
        // of instance "lamp1".
        if (!index.emplace(s.id, i).second) throw LoadError(s.label + ": id '" + s.id + "' is used twice");
    }
    std::vector<std::size_t> parent_of(plans.size(), plans.size());  // plans.size() at a root
    for (std::size_t i = 0; i < plans.size(); ++i) {
        const ObjectPlan& s = plans[i];
        if (s.parent.empty()) continue;
        auto it = index.find(s.parent);
        // Looked up among the complete set of plans, so a parent may come after its children in
        // the file.
        if (it == index.end()) throw LoadError(where(s.label, s.id) + ": parent '" + s.parent + "' is not in the file");
        parent_of[i] = it->second;
    }
    // Each object's way up is walked once: it stops at an object already known to reach a
    // root, so a long chain costs its length, not its length squared.
    enum : uint8_t { Unseen, OnPath, ReachesRoot };
    // For a chain 0 to 1 to 2 to the root, the walk from 0 marks all three, and the walks from 1
    // and 2 stop at once. For 0 to 1 and back to 0, the walk meets 0 while it is still OnPath.
    std::vector<uint8_t> state(plans.size(), Unseen);
    std::vector<std::size_t> path;
    for (std::size_t i = 0; i < plans.size(); ++i) {
        path.clear();
        std::size_t p = i;
        for (; p < plans.size() && state[p] == Unseen; p = parent_of[p]) {
            state[p] = OnPath;
            path.push_back(p);
        }
        // Finished walks turn their path into ReachesRoot, so OnPath can only be an object of the
        // current walk, met a second time.
        if (p < plans.size() && state[p] == OnPath)
            throw LoadError(where(plans[p].label, plans[p].id) + ": its parents form a loop");
        for (std::size_t q : path) state[q] = ReachesRoot;
    }

    // Objects and their components, inert until every field is set.
    std::unordered_map<std::string, SceneObject*> ids;
    std::vector<SceneObject*> built;
    std::vector<bool> active;
    const bool live = scene.live();
    SceneObject* first_root = nullptr;
    for (const ObjectPlan& s : plans) {
        const std::string at = where(s.label, s.id);
        const nlohmann::json& o = s.obj;
        // Without a "name" the last part of the id is used: "hall/lamp" gives "lamp". For an id
        // without a slash, rfind returns npos, and npos + 1 wraps to 0, so the whole id is taken.
        SceneObject& obj =
            scene.create_object(read_value<std::string>(o, "name", s.id.substr(s.id.rfind('/') + 1), at));
        if (live) obj.set_active(false);  // quiet while it is built
        // Full ids are assigned and aliases only emplaced, so a real id wins over an equal alias
        // whichever comes first.
        ids[s.id] = &obj;
        for (const std::string& a : s.aliases) ids.emplace(a, &obj);
        built.push_back(&obj);
        obj.set_tag(read_value<std::string>(o, "tag", "Untagged", at));
        // A layer by number, or by a name from the scene's layer table.
        int layer = 0;
        // A string is taken only as a name here: "10" is looked up in the table and not read as
        // layer number 10, unlike in "layer_collisions".
        if (o.contains("layer") && o["layer"].is_string()) {
            layer = scene.layer_named(o["layer"].get<std::string>());
            if (layer < 0)
                throw LoadError(at + ": \"layer\": '" + o["layer"].get<std::string>() +
                                "' is not in the scene's layer table");
        } else {
            layer = read_value<int>(o, "layer", 0, at);
        }
        if (layer < 0 || layer > 31) throw LoadError(at + ": \"layer\" must be 0 to 31");
        obj.set_layer(layer);
        // Read now even for a live scene, where it is applied only at the very end, so that a bad
        // value fails before anything has been activated.
        active.push_back(read_value<bool>(o, "active", true, at));
        if (!live) obj.set_active(active.back());
        obj.transform().set_local_position(read_value<glm::vec3>(o, "position", glm::vec3(0), at));
        obj.transform().set_local_rotation(read_value<glm::quat>(o, "rotation", glm::quat(1, 0, 0, 0), at));
        obj.transform().set_local_scale(read_value<glm::vec3>(o, "scale", glm::vec3(1), at));
        if (o.contains("components")) {
            if (!o["components"].is_array()) throw LoadError(at + ": \"components\" must be an array");
            for (const auto& c : o["components"]) {
                if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
                    throw LoadError(at + ": each component needs a string \"type\"");
                const std::string type_name = c["type"].get<std::string>();
                const std::string cat = at + ": component '" + type_name + "'";
                for (auto it = c.begin(); it != c.end(); ++it)
                    if (!kComponentKeys.count(it.key())) throw LoadError(cat + ": unknown key '" + it.key() + "'");
                const TypeInfo* type = TypeRegistry::instance().find(type_name);
                if (!type) throw LoadError(cat + ": unknown component type");
                // A registered type can still yield null here, which is reported apart from an
                // unknown type.
                std::unique_ptr<Component> comp = TypeRegistry::instance().create(*type);
                if (!comp) throw LoadError(cat + ": cannot be made from scene data");
                comp->set_enabled(read_value<bool>(c, "enabled", true, cat));
                // Checked now, because the field pass below iterates over "fields" as an object
                // without looking again.
                if (c.contains("fields") && !c["fields"].is_object())
                    throw LoadError(cat + ": \"fields\" must be an object");
                // The order of the file is kept; the later passes pair components with their JSON
                // by position alone.
                obj.add_component(std::move(comp));
            }
        }
    }
    // The hierarchy, in file order.
    std::vector<std::pair<SceneObject*, SceneObject*>> parents;
    for (std::size_t i = 0; i < plans.size(); ++i) {
        if (!plans[i].parent.empty()) {
            parents.emplace_back(built[i], ids[plans[i].parent]);
        } else {
            // Objects without a parent in the plans go under `under` when it is given, as happens
            // for an instance made below an existing object.
            if (!first_root) first_root = built[i];
            if (under) parents.emplace_back(built[i], under);
        }
    }
    scene.parent_roots(parents);
    // Fields, now that every id can be resolved.
    for (std::size_t i = 0; i < plans.size(); ++i) {
        const ObjectPlan& s = plans[i];
        if (!s.obj.contains("components")) continue;
        const auto& comps = built[i]->components();
        // The file's components are the last ones of the object. If it already held one and the
        // file lists three, the size is 4 and k starts at 1. Anything that appended further
        // components in between would shift this pairing.
        std::size_t k = comps.size() - s.obj["components"].size();
        for (const auto& c : s.obj["components"]) {
            Component& comp = *comps[k++];
            if (!c.contains("fields")) continue;
            const std::string cat = where(s.label, s.id) + ": component '" + comp.type()->name + "'";
            PlanContext ctx(ids, s.scope);
            for (auto it = c["fields"].begin(); it != c["fields"].end(); ++it) {
                // A name the type does not know is an error, so a misspelt field cannot silently
                // leave its default in place.
                const FieldInfo* f = comp.type()->field(it.key());
                if (!f) throw LoadError(cat + ": field '" + it.key() + "' is unknown");
                try {
                    f->set(comp, it.value(), ctx);
                } catch (const FieldError& e) {
                    throw LoadError(cat + ": field '" + it.key() + "': " + e.what());
                }
            }
        }
    }
    // What the declarations ask of every field, set or left at its default, now that the
    // file's values are all in place.
    for (std::size_t i = 0; i < plans.size(); ++i) {
        const ObjectPlan& s = plans[i];
        if (!s.obj.contains("components")) continue;
        const auto& comps = built[i]->components();
        for (std::size_t k = comps.size() - s.obj["components"].size(); k < comps.size(); ++k) {
            const Component& comp = *comps[k];
            // Climbs the base types too, so fields declared in a base are checked on the derived
            // component. An empty string from the check means the value is accepted.
            for (const TypeInfo* t = comp.type(); t; t = t->base())
                for (const FieldInfo& f : t->fields) {
                    if (!f.checked()) continue;
                    if (const std::string e = f.check(comp, f); !e.empty())
                        throw LoadError(where(s.label, s.id) + ": component '" + comp.type()->name + "': field '" +
                                        f.name + "': " + e);
                }
        }
    }
    // Has to follow parent_roots, since the position and rotation given by the caller replace the
    // local ones read from the template. The template's scale stays.
    if (place && first_root) {
        first_root->transform().set_position(place->position);
        first_root->transform().set_rotation(place->rotation);
    }
    // Activation is the last step, so no component comes to life while another object of the same
    // instance still lacks its fields. The pointers stay usable even if an object is destroyed on
    // the way, because destroyed objects are freed only with the scene.
    if (live)
        for (std::size_t i = 0; i < built.size(); ++i) built[i]->set_active(active[i]);
    return first_root;
}

// The scene is owned here until the end, so after an error it is freed with whatever was built and
// a half-loaded scene never reaches the caller.
SceneLoader::Result SceneLoader::load_json(const nlohmann::json& doc, const std::string& scene_name,
                                           const std::string& label) {
    auto scene = std::make_unique<Scene>(scene_name);
    try {
        if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array())
            throw LoadError(label + ": needs an \"objects\" array at the top");
        for (auto it = doc.begin(); it != doc.end(); ++it)
            if (it.key() != "objects" && it.key() != "scene" && it.key() != "layers" && it.key() != "layer_collisions")
                throw LoadError(label + ": unknown top-level key '" + it.key() + "'");
        // Before the collisions and the objects, since both may give a layer by the names in this
        // table.
        if (doc.contains("layers")) read_layer_table(doc["layers"], *scene, label);
        if (doc.contains("layer_collisions")) read_layer_collisions(doc["layer_collisions"], *scene, label);
        std::vector<ObjectPlan> plans;
        std::size_t n = 0;
        for (const auto& o : doc["objects"]) {
            // An empty id is refused, as an empty parent is what marks a root in the plans.
            if (!o.is_object() || !o.contains("id") || !o["id"].is_string() || o["id"].get<std::string>().empty())
                throw LoadError(label + ": object " + std::to_string(n) + " needs a non-empty string \"id\"");
            const std::string id = o["id"].get<std::string>();
            std::string parent;
            if (o.contains("parent")) {
                if (!o["parent"].is_string()) throw LoadError(where(label, id) + ": \"parent\" must be an id");
                parent = o["parent"].get<std::string>();
            }
            // Empty scope: references in a plain file object are looked up by the file's ids
            // alone.
            expand(o, id, parent, "", label, 0, plans);
            ++n;
        }
        build(*scene, plans, nullptr);
    } catch (const LoadError& e) {
        return {nullptr, e.what()};
    }
    return {std::move(scene), {}};
}

// Leaves the new root at the position and rotation its template gives.
SceneObject* SceneLoader::instantiate(Scene& scene, const std::string& template_name, SceneObject* parent,
                                      std::string* error) {
    return instantiate_placed(scene, template_name, parent, error, nullptr);
}

SceneObject* SceneLoader::instantiate(Scene& scene, const std::string& template_name, glm::vec3 position,
                                      glm::quat rotation, SceneObject* parent, std::string* error) {
    const Place place{position, rotation};
    return instantiate_placed(scene, template_name, parent, error, &place);
}

SceneObject* SceneLoader::instantiate_placed(Scene& scene, const std::string& template_name, SceneObject* parent,
                                             std::string* error, const Place* place) {
    // New objects are appended to the scene's list, so this count marks where they begin. With 40
    // before and a failure after three, entries 40 to 42 are the ones to take back.
    const std::size_t before = scene.objects().size();
    try {
        // The nested braces make an object with one key, not an array, so the instance takes the
        // same path through expand as one written in a scene file.
        nlohmann::json obj = {{"template", template_name}};
        std::vector<ObjectPlan> plans;
        // "props/lamp" gets the id "lamp" and its parts "lamp/bulb" and so on. These ids exist
        // only during this build, so repeated instances of one template do not clash.
        const std::string id = template_name.substr(template_name.rfind('/') + 1);
        expand(obj, id, "", "", "instance of '" + template_name + "'", 0, plans);
        return build(scene, plans, parent, place);
    } catch (const LoadError& e) {
        // Take back what was built; none of it came to life.
        std::vector<SceneObject*> partial;
        // The pointers are copied out first, so the loop that destroys does not walk the scene's
        // own list while it may change.
        for (std::size_t i = before; i < scene.objects().size(); ++i) partial.push_back(scene.objects()[i].get());
        // Only the topmost of the partial objects are destroyed directly: those without a parent,
        // as after a failure before parenting, or right under the given one. Those already
        // destroyed are skipped.
        for (SceneObject* o : partial)
            if (!o->is_destroyed() && (!o->parent() || o->parent() == parent)) scene.destroy_now(*o);
        log::error("{}", e.what());
        if (error) *error = e.what();
        return nullptr;
    }
}

}  // namespace engine
