// The colour picker: four sliders tint the current "color" object at once, Apply keeps and saves
// the colour in the preferences store (per object, keyed by its instance identifier), Cancel puts
// back the colour it had. By default each object gets its own copy of its material, so tinting one
// leaves the others that share it alone. Re-applies the texture changer's texture after a colour
// change and writes its colour back after a texture change.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace ct {

class CompleteTextureChanger;

class PermanentColorChangerf : public Component {
public:
    Ref<GameObject> targetObject;
    std::string colorProperty = "_Color";
    bool selaluSegarkanTarget = true;
    float intervalDeteksi = 0.5f;
    bool gunakanMaterialInstances = true;
    Ref<GameObject> colorPickerPanel;
    Ref<Slider> redSlider, greenSlider, blueSlider, alphaSlider;
    Ref<Image> colorPreview;
    Ref<Button> applyButton, cancelButton, openPickerButton;
    bool simpanPermanen = true;
    bool gunakanPlayerPrefs = true;

    static void Describe(Schema<PermanentColorChangerf>& s);

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    void AturTargetObject(Ref<GameObject> targetBaru, bool paksaRefresh);
    void InisialisasiTarget();
    void PerbaruiPropertiWarna();
    void SiapkanUI();
    void SegarkanUI();
    void PerbaruiPratinjauWarna();
    void PadaWarnaBerubah(float value);
    void TerapkanWarna();
    void BatalkanPerubahanWarna();
    void ToggleColorPicker();
    void SimpanWarna();
    void MuatWarnaTersimpan();
    void ResetTarget();
    void BersihkanMaterialInstances();
    std::shared_ptr<Material> GetTargetMaterial() const { return targetMaterial; }
    void PreserveColorOnTextureChange(const std::shared_ptr<Material>& mat);
    void PreserveTextureOnColorChange(const std::shared_ptr<Material>& mat);

    // Target tracking among the "color" objects.
    void InisialisasiDaftarObjek();
    void CariDanAturTargetBaru();
    void PerbaruiDaftarObjekColor();
    Task DeteksiObjekColorRealTime();

    // The preferences key prefix of the current target: "Color_{id}_" or "Color_".
    std::string KeyPrefix() const;

    // Private state, readable by tests and the partner texture changer.
    std::shared_ptr<Material> targetMaterial;
    std::shared_ptr<Material> originalSharedMaterial;
    Color currentColor = Color::White();
    Color originalColor = Color::White();
    Ref<Renderer> targetRenderer;
    std::vector<std::pair<Ref<GameObject>, std::shared_ptr<Material>>> materialInstances;
    std::vector<Ref<GameObject>> daftarObjekColor;
    bool sedangMencariTarget = false;
    Coroutine deteksiRoutine;
    Ref<CompleteTextureChanger> textureChanger;

private:
    void WriteColor(Material& m, Color c) const;
    void StartDetection();
};

}  // namespace ct
