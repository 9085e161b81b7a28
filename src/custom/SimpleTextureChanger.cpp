/*
 * Steps the target object's material through a list of textures, writing each choice at once. The
 * material is the renderer's shared one, so other objects that use it change as well.
 * currentTextureIndex marks the place in allTextures and currentTexture is what ApplyTexture
 * writes; the step methods set both before applying. Start picks a target, wires the buttons and
 * fills the list, and a coroutine then replaces the target if it disappears.
 */
#include "SimpleTextureChanger.h"

#include <algorithm>

#include "ColorTargets.h"
#include "platform/storage.h"

namespace ct {

void SimpleTextureChanger::Describe(Schema<SimpleTextureChanger>& s) {
    s.Field("targetObject", &SimpleTextureChanger::targetObject);
    s.Field("textureProperty", &SimpleTextureChanger::textureProperty);
    s.Field("alwaysRefreshTarget", &SimpleTextureChanger::alwaysRefreshTarget);
    s.Field("detectionInterval", &SimpleTextureChanger::detectionInterval);
    s.Field("texturePanel", &SimpleTextureChanger::texturePanel);
    s.Field("previousButton", &SimpleTextureChanger::previousButton);
    s.Field("nextButton", &SimpleTextureChanger::nextButton);
    s.Field("cancelButton", &SimpleTextureChanger::cancelButton);
    s.Field("manualTextureList", &SimpleTextureChanger::manualTextureList);
    s.Private("allTextures", &SimpleTextureChanger::allTextures);
    s.Private("targetRenderer", &SimpleTextureChanger::targetRenderer);
    s.Private("currentTexture", &SimpleTextureChanger::currentTexture);
    s.Private("currentTextureIndex", &SimpleTextureChanger::currentTextureIndex);
    s.Private("colorTaggedObjects", &SimpleTextureChanger::colorTaggedObjects);
    s.Private("isSearchingForTarget", &SimpleTextureChanger::isSearchingForTarget);
    s.Operation("SetTargetObject", &SimpleTextureChanger::SetTargetObject);
    s.Operation("LoadAllTextures", &SimpleTextureChanger::LoadAllTextures);
    s.Operation("OpenTexturePanel", &SimpleTextureChanger::OpenTexturePanel);
    s.Operation("PreviousTexture", &SimpleTextureChanger::PreviousTexture);
    s.Operation("NextTexture", &SimpleTextureChanger::NextTexture);
    s.Operation("ApplyTexture", &SimpleTextureChanger::ApplyTexture);
    s.Operation("CancelTextureChange", &SimpleTextureChanger::CancelTextureChange);
    s.Operation("InitializeColorObjectsList", &SimpleTextureChanger::InitializeColorObjectsList);
    s.Operation("FindAndSetNewTarget", &SimpleTextureChanger::FindAndSetNewTarget);
}

void SimpleTextureChanger::Start() {
    InitializeColorObjectsList();
    FindAndSetNewTarget();
    Ref<SimpleTextureChanger> self(this);
    auto bind = [&](const Ref<Button>& b, void (SimpleTextureChanger::*op)()) {
        // A missing button is skipped, and the Ref is tested on each click so that a late event
        // cannot reach a component that is gone.
        if (b) b->onClick.AddListener([self, op] {
            if (self) (self.get()->*op)();
        });
    };
    bind(previousButton, &SimpleTextureChanger::PreviousTexture);
    bind(nextButton, &SimpleTextureChanger::NextTexture);
    bind(cancelButton, &SimpleTextureChanger::CancelTextureChange);
    // Fills the list and chooses its first entry, but writes nothing to the material. The object
    // keeps its look until a texture is applied.
    LoadAllTextures();
    OpenTexturePanel();
    // OnEnable may have started the loop already, and the handle test prevents a second one.
    if (alwaysRefreshTarget && !detectionRoutine) detectionRoutine = StartCoroutine(DetectColorObjectsRealTime());
}

void SimpleTextureChanger::OnEnable() {
    if (alwaysRefreshTarget && !detectionRoutine) detectionRoutine = StartCoroutine(DetectColorObjectsRealTime());
}

void SimpleTextureChanger::OnDisable() {
    StopCoroutine(detectionRoutine);
    // An empty handle is what lets OnEnable start the loop again.
    detectionRoutine = {};
}

void SimpleTextureChanger::InitializeColorObjectsList() { ColorTargets::Build(world(), colorTaggedObjects); }

// When no object is usable, the previous target stays set and the detection loop tries again on
// its next round.
void SimpleTextureChanger::FindAndSetNewTarget() {
    if (isSearchingForTarget) return;
    ColorTargets::Searching searching(isSearchingForTarget);
    if (Ref<GameObject> next = ColorTargets::FirstUsable(colorTaggedObjects)) SetTargetObject(next);
    else log().Warning("No valid target object with 'color' tag found!");
}

// The loop has no end of its own and runs until OnDisable stops it.
Task SimpleTextureChanger::DetectColorObjectsRealTime() {
    for (;;) {
        co_await WaitForSeconds(detectionInterval);
        ColorTargets::Refresh(world(), colorTaggedObjects);
        GameObject* target = ColorTargets::Alive(targetObject);
        if (!target || !ColorTargets::Contains(colorTaggedObjects, target)) FindAndSetNewTarget();
    }
}

// Accepts null: renderer, material and texture then become null in turn, and ApplyTexture does
// nothing.
void SimpleTextureChanger::SetTargetObject(Ref<GameObject> newTarget) {
    targetObject = newTarget;
    GameObject* go = newTarget.get();
    targetRenderer = go ? go->GetComponent<Renderer>() : nullptr;
    targetMaterial = targetRenderer ? targetRenderer->sharedMaterial() : nullptr;
    currentTexture = targetMaterial ? GetTextureByRule(*targetMaterial, textureProperty) : nullptr;
    if (!currentTexture) return;
    auto at = std::find(allTextures.begin(), allTextures.end(), currentTexture);
    // A texture that is not in the list counts as position 0. In a list of five, Next then goes to
    // 1 and Previous to 4.
    currentTextureIndex = at != allTextures.end() ? static_cast<int>(at - allTextures.begin()) : 0;
}

// Manual textures come first and empty entries are skipped. A packaged texture already present is
// not added again, while repeats within the manual list stay.
void SimpleTextureChanger::LoadAllTextures() {
    allTextures.clear();
    for (const auto& t : manualTextureList)
        if (t) allTextures.push_back(t);
    for (const auto& t : Storage::LoadPackagedTextures(world()))
        if (std::find(allTextures.begin(), allTextures.end(), t) == allTextures.end()) allTextures.push_back(t);
    if (!allTextures.empty()) currentTexture = allTextures.front();
}

void SimpleTextureChanger::OpenTexturePanel() {
    if (texturePanel) texturePanel->SetActive(true);
}

// Hides the panel and nothing more, so a texture already stepped to stays on the material.
void SimpleTextureChanger::CancelTextureChange() {
    if (texturePanel) texturePanel->SetActive(false);
}

void SimpleTextureChanger::PreviousTexture() {
    if (allTextures.empty()) return;
    int n = static_cast<int>(allTextures.size());
    // Wraps from the first entry to the last: with three textures, 0 goes to 2 and 2 goes to 1.
    // The min covers an index left over from a longer list, so 7 becomes 2 and not 6, which would
    // be out of range.
    currentTextureIndex = currentTextureIndex - 1 < 0 ? n - 1 : std::min(currentTextureIndex - 1, n - 1);
    currentTexture = allTextures[static_cast<size_t>(currentTextureIndex)];
    ApplyTexture();
}

void SimpleTextureChanger::NextTexture() {
    if (allTextures.empty()) return;
    int n = static_cast<int>(allTextures.size());
    // Wraps from the last entry to the first: with three textures, 2 goes to 0. The max keeps a
    // negative index from reaching the lookup, so -5 becomes 0.
    currentTextureIndex = currentTextureIndex + 1 >= n ? 0 : std::max(currentTextureIndex + 1, 0);
    currentTexture = allTextures[static_cast<size_t>(currentTextureIndex)];
    ApplyTexture();
}

// Writes by textureProperty, the same name SetTargetObject reads with. Without a material or a
// texture nothing happens.
void SimpleTextureChanger::ApplyTexture() {
    if (targetMaterial && currentTexture) SetTextureByRule(*targetMaterial, textureProperty, currentTexture);
}

CT_COMPONENT(SimpleTextureChanger)

}  // namespace ct
