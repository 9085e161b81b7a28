// The reduced texture carousel for scenes with built-in textures only: previous, next and cancel
// on the current "color" object's shared material. No import, no storage, no per-object memory.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace ct {

class SimpleTextureChanger : public Component {
public:
    Ref<GameObject> targetObject;
    std::string textureProperty = "_MainTex";
    bool alwaysRefreshTarget = true;
    float detectionInterval = 0.5f;
    Ref<GameObject> texturePanel;
    Ref<Button> previousButton, nextButton, cancelButton;
    std::vector<std::shared_ptr<Texture2D>> manualTextureList;

    static void Describe(Schema<SimpleTextureChanger>& s);

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

    void SetTargetObject(Ref<GameObject> newTarget);
    void LoadAllTextures();
    void OpenTexturePanel();
    void PreviousTexture();
    void NextTexture();
    void ApplyTexture();
    void CancelTextureChange();

    void InitializeColorObjectsList();
    void FindAndSetNewTarget();
    Task DetectColorObjectsRealTime();

    std::vector<std::shared_ptr<Texture2D>> allTextures;
    std::shared_ptr<Material> targetMaterial;
    Ref<Renderer> targetRenderer;
    std::shared_ptr<Texture2D> currentTexture;
    int currentTextureIndex = 0;
    std::vector<Ref<GameObject>> colorTaggedObjects;
    bool isSearchingForTarget = false;
    Coroutine detectionRoutine;
};

}  // namespace ct
