// The rules the customisation components share for their candidates: the objects tagged "color"
// that are present, kept in discovery order, and the test of a usable target. Each component
// keeps its own list and target; nothing here holds state.
#pragma once

#include <memory>
#include <vector>

#include "platform/core.h"

namespace ct {

class Material;
class Renderer;

namespace ColorTargets {

inline constexpr const char* TAG = "color";

// Empties `list` and fills it with the present objects tagged "color", in the tag search's order.
void Build(World& w, std::vector<Ref<GameObject>>& list);
// Drops the destroyed entries and appends the present "color" objects not in the list yet.
void Refresh(World& w, std::vector<Ref<GameObject>>& list);
bool Contains(const std::vector<Ref<GameObject>>& list, const GameObject* go);
// Still there (not destroyed), present in the hierarchy, with a renderer that has a shared material.
bool IsUsable(const GameObject* go);
// None once the object is gone or being destroyed.
GameObject* Alive(const Ref<GameObject>& r);
// The first usable entry in list order; none when there is none.
Ref<GameObject> FirstUsable(const std::vector<Ref<GameObject>>& list);

// Holds a component's "searching for a target" flag for one search, so that a search the new
// target sets off again is skipped, and the flag clears however the search ends.
class Searching {
public:
    explicit Searching(bool& flag) : flag_(flag) { flag_ = true; }
    ~Searching() { flag_ = false; }
    Searching(const Searching&) = delete;
    Searching& operator=(const Searching&) = delete;

private:
    bool& flag_;
};

}  // namespace ColorTargets

// The material's texture by the customisation rule: at `property` when the material has it,
// else its main texture.
std::shared_ptr<class Texture2D> GetTextureByRule(const Material& m, const std::string& property);
void SetTextureByRule(Material& m, const std::string& property, std::shared_ptr<Texture2D> t);

}  // namespace ct
