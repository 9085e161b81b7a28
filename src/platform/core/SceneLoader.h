// Scene and template files.
//
// A scene file is a JSON object {"objects": [OBJECT, ...]}; a template file is one OBJECT (or
// {"object": OBJECT}). An OBJECT:
//
//   {
//     "name": "House 1", "tag": "rumah", "layer": 0 | "Ignore Raycast", "active": true,
//     "position": [x, y, z], "rotation": [pitch, yaw, roll] (Euler degrees), "scale": [x, y, z] | s,
//     "components": [ {"type": "MeshDeformer", "enabled": true, "fields": {"name": value, ...}} ],
//     "children": [ OBJECT, ... ]
//   }
//
// An OBJECT may instead be an instance of a template: {"template": "templates/car.json", ...} with
// any of the keys above overriding the template's root ("components" and "children" are added),
// plus "overrides": [{"path": "Body/Wheel", "type": "MeshRenderer", "fields": {...}}] for parts of
// it ("path" "" is the root).
//
// Field values use each type's JSON form: numbers, strings, [x, y, z] vectors, Euler rotations,
// colours [r, g, b, a] or "#RRGGBB", asset paths ("sounds/boom.wav", "builtin:cube"), template
// paths ("templates/missile.json"), and references to objects or components as the object's path
// of names from the file's root objects ("Canvas/Popup/OK"; in a template file from its root, with
// or without the root's own name). A component reference takes the first component of the
// field's type on that object.
//
// Unknown types or fields, wrong types and dangling references are load errors that name the file,
// the object and the field. Objects read from a file get instance ids derived from the file and
// their place in it, so the same file gives the same ids from run to run.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Schema.h"

namespace ct {

// Reads and parses a scene or template file (path relative to the assets folder, or absolute).
Json ReadSceneDocument(World& w, const std::string& path);
// Parses scene-file text with the loader's nesting limit; false for anything it would refuse.
bool ParseSceneJson(const std::string& text, Json& out);
// Builds the objects of a scene document into `scene` without activating them (no hooks run);
// returns the roots. On an error nothing is left behind and LoadError is thrown.
std::vector<GameObject*> BuildSceneFromDocument(World& w, const Json& doc, const std::string& file, Scene& scene);
// The same, one object at a time (a template instance counts as one), so that a background load can spread the work over
// frames. References are resolved by Finish, once every object exists. Any error throws LoadError
// and removes what was built; destroying an unfinished build removes it too.
class SceneBuild {
public:
    SceneBuild(World& w, Json doc, std::string file, Scene& scene);
    ~SceneBuild();
    SceneBuild(const SceneBuild&) = delete;
    SceneBuild& operator=(const SceneBuild&) = delete;
    // Builds the next object; true while more are left.
    bool BuildNext();
    size_t built() const { return next_; }
    size_t total() const;  // objects in the file, template instances counted once
    // Builds what is left and resolves the references; returns the roots.
    std::vector<GameObject*> Finish();

private:
    struct State;
    template <class F>
    void Guarded(F&& f);
    void Abort();
    World& w_;
    Json doc_;
    std::string file_;
    Scene& scene_;
    std::unique_ptr<State> state_;
    size_t next_ = 0;
    bool finished_ = false;
};
// Copies a hierarchy with every component's described fields; references into the copied
// hierarchy point at the copy. The copy is not activated (no hooks run) and has no parent.
GameObject* CloneHierarchy(World& w, GameObject* original);
// Reads one component's fields from a JSON object of field values.
void ReadComponentFields(Component* c, const Json& fields, LoadContext& ctx);

}  // namespace ct
