// The texture panel: steps the current "color" object through a list of textures (the author's,
// then the packaged ones, then those the player saved), imports a picture through the picker and
// saves the current texture as CustomTextures/tex_{ticks}.png in the data folder, from where it
// is offered again in every later run. Works on the material of the partner colour changer when
// that one gives each object its own copy, and keeps its colour across a texture change.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core.h"
#include "platform/render.h"
#include "platform/storage.h"
#include "platform/ui.h"

namespace ct {

class PermanentColorChangerf;

class CompleteTextureChanger : public Component, public IActivityResultReceiver {
public:
    static constexpr int PICK_IMAGE_REQUEST = 1;

    Ref<GameObject> targetObject;
    std::string textureProperty = "_MainTex";
    bool alwaysRefreshTarget = true;
    float detectionInterval = 0.5f;
    Ref<GameObject> texturePanel;
    Ref<Button> previousButton, nextButton, cancelButton, browseButton, saveButton;
    FilterMode textureFilterMode = FilterMode::Bilinear;
    std::vector<std::shared_ptr<Texture2D>> manualTextureList;
    Ref<PermanentColorChangerf> colorChanger;

    static void Describe(Schema<CompleteTextureChanger>& s);

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

    void SetTargetObject(Ref<GameObject> newTarget);
    void LoadAllTextures();
    void LoadSavedTextures();
    void SaveCurrentTexture();
    void OnBrowseButtonClick();
    void OnActivityResult(int requestCode, int resultCode, const Intent* data) override;
    void OpenTexturePanel();
    void PreviousTexture();
    void NextTexture();
    void ApplyTexture();
    void ForceTextureApply() { ApplyTexture(); }
    void SaveCurrentTextureState();
    std::shared_ptr<Texture2D> GetCurrentTexture() const { return currentTexture; }
    void CancelTextureChange();

    Task LoadTextureFromPersistentPath(std::string path);
    Task SaveTextureToPersistentData(std::shared_ptr<Texture2D> texture);
    Task LoadImageFromPath(std::string path);
    Task VerifyTextureApplied(std::shared_ptr<Texture2D> previousTexture);

    // Target tracking among the "color" objects.
    void InitializeColorObjectsList();
    void FindAndSetNewTarget();
    Task DetectColorObjectsRealTime();

    // The folder saved textures live in: the data folder joined with customTextureFolder.
    std::string CustomTextureFolderPath() const;

    // Private state, readable by tests and the partner colour changer.
    std::vector<std::shared_ptr<Texture2D>> allTextures;
    std::shared_ptr<Material> targetMaterial;
    Ref<Renderer> targetRenderer;
    std::shared_ptr<Texture2D> currentTexture;
    int currentTextureIndex = 0;
    std::string customTextureFolder = "CustomTextures";
    // The last texture of each object this run (objects that are gone drop out).
    std::vector<std::pair<Ref<GameObject>, std::shared_ptr<Texture2D>>> savedTextures;
    std::vector<Ref<GameObject>> colorTaggedObjects;
    bool isSearchingForTarget = false;
    Coroutine detectionRoutine;

private:
    std::shared_ptr<Texture2D> MaterialTexture() const;
    void PutOnMaterial(std::shared_ptr<Texture2D> t);
    std::shared_ptr<Texture2D> Decode(const std::string& path);
    void StartDetection();
    void Remember(const Ref<GameObject>& go, std::shared_ptr<Texture2D> t);
};

}  // namespace ct
