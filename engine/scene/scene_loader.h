// Scene files and templates.
//
// assets/scenes/<Name>.json:
//   {"objects": [
//     {"id": "player", "name": "FPS Player", "tag": "Player", "layer": 0, "active": true,
//      "parent": "rig", "position": [0, 1, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1],
//      "components": [{"type": "TimeManager", "enabled": true, "fields": {"levelTime": 60,
//                      "timeText": "hud_time"}}]},
//     {"id": "animal1", "template": "animals/grazer", "position": [10, 0, 4],
//      "overrides": {"AnimalDamage": {"life": 4}},
//      "children": {"mesh": {"active": false}}}
//   ], "layers": {"10": "Terrain", "19": "NPC", "21": "Senses"},
//   "layer_collisions": {"Senses": ["Player"]}}
//
// The optional "layers" table names collision layers for the scene; an object's "layer" is
// a number 0 to 31 or one of those names. The optional "layer_collisions" table gives a
// layer the only layers it collides with while the scene runs (detection volumes that
// need only the player, say). Ids are unique in a file; references name an id (a string,
// or {"ref": id}). A template
// (assets/templates/<path>.json, same layout, first object the root) is instantiated
// with its objects' ids prefixed by the instance's id ("animal1/mesh"); references inside
// it resolve among its own objects first. Position, rotation (Euler degrees) and scale
// are local to the parent.
//
// A file that does not parse, names an unknown component or field, gives a field the
// wrong type or refers to a missing id is rejected whole, with a message that names the
// file, the object and the field. So is one that breaks what a component's declaration
// asks of its fields (type_registry.h): once every template is expanded, every override
// applied and every reference resolved, a field declared required must be set (an array
// of them non-empty, without a null entry) and a number with a range must lie within it,
// whether the file gave it or the component's default stands:
//   "GamePlay.json: object 'manager': component 'TimeManager': field 'timerText':
//    a required reference is not set"
// So is one larger than 64 MB, nesting arrays or objects deeper than 64 levels, or making
// more than kMaxObjects objects.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace engine {

class Scene;
class SceneObject;

class SceneLoader {
public:
    struct Result {
        std::unique_ptr<Scene> scene;  // null when the file was rejected
        std::string error;             // why, naming file, object and field
    };

    // The most objects one file (or one instance) makes, its templates' objects included.
    static constexpr std::size_t kMaxObjects = 100000;

    explicit SceneLoader(std::filesystem::path data_dir);

    // Reads <data>/scenes/<name>.json.
    Result load_scene(const std::string& name);
    // Builds a scene named `scene_name` from text; `label` names the source in messages.
    Result load_text(const std::string& text, const std::string& scene_name, const std::string& label);
    Result load_json(const nlohmann::json& doc, const std::string& scene_name, const std::string& label);

    // Builds an instance of a template into a live (or building) scene under `parent`;
    // its components come to life once every field is set. Null (and `error`) on failure.
    SceneObject* instantiate(Scene& scene, const std::string& template_name, SceneObject* parent = nullptr,
                             std::string* error = nullptr);
    // The same, with the root placed at `position` and turned to `rotation` (in the world)
    // before it comes to life: its colliders and agent start where it stands. Many made at
    // the template's own place and moved afterwards would enter the collision trees all at
    // one point, where each insert walks past every one before it.
    SceneObject* instantiate(Scene& scene, const std::string& template_name, glm::vec3 position, glm::quat rotation,
                             SceneObject* parent = nullptr, std::string* error = nullptr);

    // Scene and template names are plain names (letters, digits, '_', '-', ' ', and '/'
    // between template folders), so they cannot reach outside the data folder.
    static bool valid_scene_name(const std::string& name);
    static bool valid_template_name(const std::string& name);

private:
    struct ObjectPlan;
    const nlohmann::json& template_doc(const std::string& name);
    void expand(const nlohmann::json& obj, const std::string& full_id, const std::string& parent_id,
                const std::string& scope, const std::string& label, int depth, std::vector<ObjectPlan>& out);
    struct Place {
        glm::vec3 position;
        glm::quat rotation;
    };
    SceneObject* build(Scene& scene, std::vector<ObjectPlan>& plans, SceneObject* under, const Place* place = nullptr);
    SceneObject* instantiate_placed(Scene& scene, const std::string& template_name, SceneObject* parent,
                                    std::string* error, const Place* place);

    std::filesystem::path data_dir_;
    std::map<std::string, nlohmann::json> templates_;
};

}  // namespace engine
