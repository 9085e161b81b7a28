// Checks what make_scene writes against the components the engine registers, so that a typo in a
// type or field name stops the generator instead of waiting for the scene to load.
#pragma once

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace scene {

class SchemaError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One component entry {"type", "enabled", "fields"} (or an override entry, which adds "path" and
// the object's own keys): the type must be a registered component and every field one that a file
// may set, with a value the field reads. `where` names the file and object for the message.
void CheckComponent(const nlohmann::ordered_json& component, const std::string& where, bool isOverride = false);
// Every component and override of an object description, its children included.
void CheckObject(const nlohmann::ordered_json& object, const std::string& where);
// A scene document {"objects": [...]} or a template document (one object).
void CheckDocument(const nlohmann::ordered_json& doc, const std::string& file);

}  // namespace scene
