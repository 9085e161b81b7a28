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

#include <string>
#include <vector>

#include "Schema.h"

namespace ct {

// Reads and parses a scene or template file (path relative to the assets folder, or absolute).
Json ReadSceneDocument(World& w, const std::string& path);
// Builds the objects of a scene document into `scene` without activating them (no hooks run);
// returns the roots. On an error nothing is left behind and LoadError is thrown.
std::vector<GameObject*> BuildSceneFromDocument(World& w, const Json& doc, const std::string& file, Scene& scene);
// Copies a hierarchy with every component's described fields; references into the copied
// hierarchy point at the copy. The copy is not activated (no hooks run) and has no parent.
GameObject* CloneHierarchy(World& w, GameObject* original);
// Reads one component's fields from a JSON object of field values.
void ReadComponentFields(Component* c, const Json& fields, LoadContext& ctx);

}  // namespace ct
