/*
 * Shows and edits one colour, which passes from the target's material to currentColor and the
 * sliders, and back to the material on every slider move. Start runs in a needed order: find the
 * partner, list the objects, choose a target, wire the picker, load the saved colour.
 * originalColor is the way back: it is taken when a target is set up, moved on by TerapkanWarna
 * and restored by BatalkanPerubahanWarna. A coroutine keeps checking that the target still exists
 * and chooses another when it is gone. targetMaterial may be null at any time, so code that writes
 * a colour tests it first.
 */
#include "PermanentColorChangerf.h"

#include <algorithm>

#include "ColorTargets.h"
#include "CompleteTextureChanger.h"
#include "platform/prefs.h"

namespace ct {

void PermanentColorChangerf::Describe(Schema<PermanentColorChangerf>& s) {
    s.Field("targetObject", &PermanentColorChangerf::targetObject);
    s.Header("Shader color property name (default: _Color)");
    s.Field("colorProperty", &PermanentColorChangerf::colorProperty);
    s.Field("selaluSegarkanTarget", &PermanentColorChangerf::selaluSegarkanTarget);
    s.Field("intervalDeteksi", &PermanentColorChangerf::intervalDeteksi);
    s.Field("gunakanMaterialInstances", &PermanentColorChangerf::gunakanMaterialInstances);
    s.Field("colorPickerPanel", &PermanentColorChangerf::colorPickerPanel);
    s.Field("redSlider", &PermanentColorChangerf::redSlider);
    s.Field("greenSlider", &PermanentColorChangerf::greenSlider);
    s.Field("blueSlider", &PermanentColorChangerf::blueSlider);
    s.Field("alphaSlider", &PermanentColorChangerf::alphaSlider);
    s.Field("colorPreview", &PermanentColorChangerf::colorPreview);
    s.Field("applyButton", &PermanentColorChangerf::applyButton);
    s.Field("cancelButton", &PermanentColorChangerf::cancelButton);
    s.Field("openPickerButton", &PermanentColorChangerf::openPickerButton);
    s.Field("simpanPermanen", &PermanentColorChangerf::simpanPermanen);
    s.Field("gunakanPlayerPrefs", &PermanentColorChangerf::gunakanPlayerPrefs);
    s.Private("currentColor", &PermanentColorChangerf::currentColor);
    s.Private("originalColor", &PermanentColorChangerf::originalColor);
    s.Private("targetRenderer", &PermanentColorChangerf::targetRenderer);
    s.Private("daftarObjekColor", &PermanentColorChangerf::daftarObjekColor);
    s.Private("sedangMencariTarget", &PermanentColorChangerf::sedangMencariTarget);
    s.Private("textureChanger", &PermanentColorChangerf::textureChanger);
    s.Operation("AturTargetObject", &PermanentColorChangerf::AturTargetObject);
    s.Operation("InisialisasiTarget", &PermanentColorChangerf::InisialisasiTarget);
    s.Operation("PerbaruiPropertiWarna", &PermanentColorChangerf::PerbaruiPropertiWarna);
    s.Operation("SiapkanUI", &PermanentColorChangerf::SiapkanUI);
    s.Operation("SegarkanUI", &PermanentColorChangerf::SegarkanUI);
    s.Operation("PerbaruiPratinjauWarna", &PermanentColorChangerf::PerbaruiPratinjauWarna);
    s.Operation("PadaWarnaBerubah", &PermanentColorChangerf::PadaWarnaBerubah);
    s.Operation("TerapkanWarna", &PermanentColorChangerf::TerapkanWarna);
    s.Operation("BatalkanPerubahanWarna", &PermanentColorChangerf::BatalkanPerubahanWarna);
    s.Operation("ToggleColorPicker", &PermanentColorChangerf::ToggleColorPicker);
    s.Operation("SimpanWarna", &PermanentColorChangerf::SimpanWarna);
    s.Operation("MuatWarnaTersimpan", &PermanentColorChangerf::MuatWarnaTersimpan);
    s.Operation("ResetTarget", &PermanentColorChangerf::ResetTarget);
    s.Operation("BersihkanMaterialInstances", &PermanentColorChangerf::BersihkanMaterialInstances);
    s.Operation("InisialisasiDaftarObjek", &PermanentColorChangerf::InisialisasiDaftarObjek);
    s.Operation("CariDanAturTargetBaru", &PermanentColorChangerf::CariDanAturTargetBaru);
    s.Operation("PerbaruiDaftarObjekColor", &PermanentColorChangerf::PerbaruiDaftarObjekColor);
}

// ---- hooks -------------------------------------------------------------------------------------

void PermanentColorChangerf::Start() {
    // Found wherever it sits: a texture panel that starts hidden is still the partner.
    textureChanger = world().FindObjectOfType<CompleteTextureChanger>(true);
    // A missing partner is only logged. The picker works without it, since later uses of
    // textureChanger test it first.
    if (!textureChanger) log().Error("Texture Changer reference not found!");
    InisialisasiDaftarObjek();
    CariDanAturTargetBaru();
    // The sliders would have nothing to tint, so the component switches itself off before any
    // listener is attached.
    if (!targetMaterial) {
        log().Error("Target material not found! Disabling script.");
        SetEnabled(false);
        return;
    }
    // The saved colour comes after the sliders are filled and goes to the material alone. The
    // sliders catch up when the picker opens, because SegarkanUI reads the material again.
    SiapkanUI();
    MuatWarnaTersimpan();
    // SiapkanUI may have disabled the component, and OnEnable may already have started the loop,
    // so both are tested to avoid a stray or second coroutine.
    if (selaluSegarkanTarget && isActiveAndEnabled() && !deteksiRoutine) StartDetection();
}

void PermanentColorChangerf::OnEnable() {
    if (!textureChanger) textureChanger = world().FindObjectOfType<CompleteTextureChanger>(true);
    if (selaluSegarkanTarget && !deteksiRoutine) StartDetection();
}

// Clearing the handle matters as much as stopping the coroutine: OnEnable starts a new loop only
// when the handle is empty.
void PermanentColorChangerf::OnDisable() {
    StopCoroutine(deteksiRoutine);
    deteksiRoutine = {};
}

void PermanentColorChangerf::OnDestroy() { BersihkanMaterialInstances(); }

// ---- target tracking ---------------------------------------------------------------------------

void PermanentColorChangerf::StartDetection() { deteksiRoutine = StartCoroutine(DeteksiObjekColorRealTime()); }

void PermanentColorChangerf::InisialisasiDaftarObjek() { ColorTargets::Build(world(), daftarObjekColor); }

void PermanentColorChangerf::PerbaruiDaftarObjekColor() { ColorTargets::Refresh(world(), daftarObjekColor); }

// InisialisasiTarget can call this method, and this method reaches InisialisasiTarget through
// AturTargetObject. The flag tested here keeps the two from calling each other without end.
void PermanentColorChangerf::CariDanAturTargetBaru() {
    if (sedangMencariTarget || !isActiveAndEnabled()) return;
    ColorTargets::Searching searching(sedangMencariTarget);
    if (daftarObjekColor.empty()) {
        log().Warning("No objects with 'color' tag found!");
        ResetTarget();
    } else if (Ref<GameObject> next = ColorTargets::FirstUsable(daftarObjekColor)) {
        // The forced refresh sets up the object again even if it is already the target, so its
        // material and colour are read afresh.
        AturTargetObject(next, true);
    } else {
        log().Warning("No valid target objects found!");
        ResetTarget();
    }
}

// Waits before each check, so with the default interval of 0.5 a lost target is replaced about
// half a second later at most. A target that is alive and still listed is kept, even if another
// object now comes first in the list.
Task PermanentColorChangerf::DeteksiObjekColorRealTime() {
    while (isActiveAndEnabled()) {
        co_await WaitForSeconds(intervalDeteksi);
        PerbaruiDaftarObjekColor();
        GameObject* target = ColorTargets::Alive(targetObject);
        if (!target || !ColorTargets::Contains(daftarObjekColor, target)) CariDanAturTargetBaru();
    }
    // Ended on its own: a later enable may start a new one.
    deteksiRoutine = {};
}

// With the material null, slider moves and SegarkanUI no longer touch the old object. The two
// colours keep their last values.
void PermanentColorChangerf::ResetTarget() {
    targetObject = nullptr;
    targetRenderer = nullptr;
    targetMaterial = nullptr;
}

// ---- the target's material and colour ---------------------------------------------------------

void PermanentColorChangerf::AturTargetObject(Ref<GameObject> targetBaru, bool paksaRefresh) {
    // Without a forced refresh, choosing the same object again changes nothing, so originalColor
    // still holds the colour Cancel should return to.
    if (targetBaru == targetObject && !paksaRefresh) return;
    targetObject = targetBaru;
    // The order counts: SegarkanUI fills the sliders from the material that InisialisasiTarget has
    // just set.
    InisialisasiTarget();
    SegarkanUI();
}

void PermanentColorChangerf::InisialisasiTarget() {
    if (!targetObject && !selaluSegarkanTarget) {
        log().Warning("Target object is null and auto-refresh is disabled!");
        return;
    }
    // A search that succeeds sets up the new target completely before it returns. The lines below
    // then run a second time for the same object, which makes no second copy because the first is
    // already in the list.
    if (!targetObject && !sedangMencariTarget) CariDanAturTargetBaru();
    GameObject* target = targetObject.get();
    if (!target) return;
    auto* renderer = target->GetComponent<Renderer>();
    targetRenderer = renderer;
    if (!renderer) {
        log().Error("Renderer component not found on target object!");
        return;
    }
    if (gunakanMaterialInstances) {
        // The list holds one copy per object. Coming back to an object finds its entry and leaves
        // the renderer's material in place, so an earlier tint is not lost.
        auto it = std::find_if(materialInstances.begin(), materialInstances.end(), [&](const auto& e) { return e.first == targetObject; });
        if (it == materialInstances.end()) {
            originalSharedMaterial = renderer->sharedMaterial();
            // An object with no material gets a newly made one, so there is still something to
            // tint.
            auto copy = originalSharedMaterial ? std::make_shared<Material>(*originalSharedMaterial) : std::make_shared<Material>();
            materialInstances.emplace_back(targetObject, copy);
            renderer->SetMaterial(copy);
        }
        targetMaterial = renderer->material();
    } else {
        // Here the target is the shared material itself, so a tint shows on every object that uses
        // it.
        targetMaterial = originalSharedMaterial = renderer->sharedMaterial();
    }
    PerbaruiPropertiWarna();
    // Sets the colour Cancel goes back to. With selaluSegarkanTarget on, opening the picker passes
    // through here, so Cancel returns to the colour seen at opening.
    originalColor = currentColor;
}

// Reads the colour and, when the configured property is absent, replaces colorProperty for later
// calls too. For example, "_Tint" on a material that has only "_BaseColor" becomes "_BaseColor",
// and SimpanWarna then stores that name. If neither standard name exists, colorProperty stays as
// it is and the material's main colour is used.
void PermanentColorChangerf::PerbaruiPropertiWarna() {
    if (!targetMaterial) return;
    if (!targetMaterial->HasProperty(colorProperty)) {
        if (targetMaterial->HasProperty("_Color")) {
            colorProperty = "_Color";
        } else if (targetMaterial->HasProperty("_BaseColor")) {
            colorProperty = "_BaseColor";
        } else {
            log().Warning("Standard color property not found! Using material.color");
            currentColor = targetMaterial->color();
            return;
        }
    }
    currentColor = targetMaterial->GetColor(colorProperty);
}

// Mirrors the fallback in PerbaruiPropertiWarna, so a colour is written to the same place it was
// read from.
void PermanentColorChangerf::WriteColor(Material& m, Color c) const {
    if (m.HasProperty(colorProperty)) m.SetColor(colorProperty, c);
    else m.SetColor(c);
}

// ---- the picker --------------------------------------------------------------------------------

void PermanentColorChangerf::SiapkanUI() {
    // These six parts are required and a missing one disables the component. The three buttons are
    // optional, as bind skips an absent one.
    if (!colorPickerPanel || !redSlider || !greenSlider || !blueSlider || !alphaSlider || !colorPreview) {
        log().Error("UI components not properly assigned!");
        SetEnabled(false);
        return;
    }
    colorPickerPanel->SetActive(false);
    for (const Ref<Slider>& s : {redSlider, greenSlider, blueSlider, alphaSlider}) {
        // Colour channels run from 0 to 1. The range is set before SegarkanUI puts values in, so
        // they are not held to another range.
        s->minValue = 0;
        s->maxValue = 1;
    }
    SegarkanUI();
    // The listeners keep a Ref and test it on each call, so an event that arrives after this
    // component is gone does nothing.
    Ref<PermanentColorChangerf> self(this);
    for (const Ref<Slider>& s : {redSlider, greenSlider, blueSlider, alphaSlider})
        s->onValueChanged.AddListener([self](float v) {
            if (self) self->PadaWarnaBerubah(v);
        });
    auto bind = [&](const Ref<Button>& b, void (PermanentColorChangerf::*op)()) {
        if (b) b->onClick.AddListener([self, op] {
            if (self) (self.get()->*op)();
        });
    };
    bind(applyButton, &PermanentColorChangerf::TerapkanWarna);
    bind(cancelButton, &PermanentColorChangerf::BatalkanPerubahanWarna);
    bind(openPickerButton, &PermanentColorChangerf::ToggleColorPicker);
}

// Takes the material as the truth and overwrites currentColor with it. Values are set without
// notifying because a callback would read sliders only partly updated: going from red (1,0,0) to
// blue (0,0,1), setting red to 0 would fire with blue still 0 and write black to the material.
void PermanentColorChangerf::SegarkanUI() {
    if (!targetMaterial) return;
    PerbaruiPropertiWarna();
    if (redSlider) redSlider->SetValueWithoutNotify(currentColor.r);
    if (greenSlider) greenSlider->SetValueWithoutNotify(currentColor.g);
    if (blueSlider) blueSlider->SetValueWithoutNotify(currentColor.b);
    if (alphaSlider) alphaSlider->SetValueWithoutNotify(currentColor.a);
    PerbaruiPratinjauWarna();
}

void PermanentColorChangerf::PerbaruiPratinjauWarna() {
    if (colorPreview) colorPreview->color = currentColor;
}

// Ignores the passed value and reads all four sliders, so one handler serves them all. A missing
// slider keeps its channel. The material changes at once, but nothing is stored until
// TerapkanWarna.
void PermanentColorChangerf::PadaWarnaBerubah(float) {
    auto channel = [](const Ref<Slider>& s, float keep) { return s ? s->value() : keep; };
    currentColor = {channel(redSlider, currentColor.r), channel(greenSlider, currentColor.g), channel(blueSlider, currentColor.b),
                    channel(alphaSlider, currentColor.a)};
    if (targetMaterial) WriteColor(*targetMaterial, currentColor);
    PerbaruiPratinjauWarna();
}

void PermanentColorChangerf::TerapkanWarna() {
    if (!isActiveAndEnabled()) {
        gameObject()->SetActive(true);
        log().Warning("Color Panel was inactive during ApplyColor! Auto-activated.");
    }
    // The partner is told to save its texture state before the colour is written, and its texture
    // is applied again at the end.
    if (textureChanger) textureChanger->SaveCurrentTextureState();
    if (targetMaterial) WriteColor(*targetMaterial, currentColor);
    if (simpanPermanen) SimpanWarna();
    // From here on, Cancel returns to the applied colour and not to the one before it.
    originalColor = currentColor;
    if (colorPickerPanel) colorPickerPanel->SetActive(false);
    if (textureChanger) {
        if (!textureChanger->gameObject()->activeInHierarchy()) textureChanger->gameObject()->SetActive(true);
        textureChanger->ApplyTexture();
    }
}

void PermanentColorChangerf::BatalkanPerubahanWarna() {
    currentColor = originalColor;
    // Must come before SegarkanUI, which reads the material: in the other order the sliders and
    // currentColor would go back to the rejected colour.
    if (targetMaterial) WriteColor(*targetMaterial, originalColor);
    SegarkanUI();
    if (colorPickerPanel) colorPickerPanel->SetActive(false);
}

void PermanentColorChangerf::ToggleColorPicker() {
    if (!colorPickerPanel) return;
    bool wasShown = colorPickerPanel->activeSelf();
    colorPickerPanel->SetActive(!wasShown);
    if (!wasShown && isActiveAndEnabled()) {
        // Opening may move the picker to another object, the first usable one in the list.
        // SegarkanUI follows so that the sliders show that object's colour.
        if (selaluSegarkanTarget) CariDanAturTargetBaru();
        SegarkanUI();
    }
}

// ---- saved colours -----------------------------------------------------------------------------

std::string PermanentColorChangerf::KeyPrefix() const {
    GameObject* target = targetObject.get();
    // With identifier 42, red is stored under "Color_42_R". Without copies the key is "Color_R",
    // whichever object is the target.
    if (gunakanMaterialInstances && target) return "Color_" + std::to_string(target->GetInstanceID()) + "_";
    return "Color_";
}

void PermanentColorChangerf::SimpanWarna() {
    if (!gunakanPlayerPrefs || !targetObject) return;
    std::string prefix = KeyPrefix();
    Prefs& prefs = world().GetService<Prefs>();
    prefs.SetFloat(prefix + "R", currentColor.r);
    prefs.SetFloat(prefix + "G", currentColor.g);
    prefs.SetFloat(prefix + "B", currentColor.b);
    prefs.SetFloat(prefix + "A", currentColor.a);
    // The property name is stored too, because it may have been replaced by a fallback since the
    // component was configured.
    prefs.SetString(prefix + "Property", colorProperty);
    prefs.Save();
}

void PermanentColorChangerf::MuatWarnaTersimpan() {
    if (!gunakanPlayerPrefs || !targetObject) return;
    std::string prefix = KeyPrefix();
    Prefs& prefs = world().GetService<Prefs>();
    // SimpanWarna writes all entries together, so the red key stands for the whole set. Without it
    // the material keeps its own colour.
    if (!prefs.HasKey(prefix + "R")) return;
    Color c{prefs.GetFloat(prefix + "R", 0), prefs.GetFloat(prefix + "G", 0), prefs.GetFloat(prefix + "B", 0),
            prefs.GetFloat(prefix + "A", 0)};
    std::string property = prefs.GetString(prefix + "Property", "_Color");
    // A stored name is used only if this material has it. Otherwise colorProperty stays and
    // WriteColor chooses where the colour goes.
    if (targetMaterial && targetMaterial->HasProperty(property)) colorProperty = property;
    currentColor = originalColor = c;
    if (targetMaterial) WriteColor(*targetMaterial, currentColor);
}

// ---- cooperation with the texture changer ------------------------------------------------------

void PermanentColorChangerf::PreserveColorOnTextureChange(const std::shared_ptr<Material>& mat) {
    // Works on the material passed in, which need not be targetMaterial. Unlike WriteColor it has
    // no fallback: a material without the property is left unchanged.
    if (mat && mat->HasProperty(colorProperty)) mat->SetColor(colorProperty, currentColor);
}

void PermanentColorChangerf::PreserveTextureOnColorChange(const std::shared_ptr<Material>& mat) {
    if (!textureChanger || !mat || !textureChanger->currentTexture) return;
    // Uses the "_MainTex" slot if there is one, else the material's main texture.
    if (mat->HasProperty("_MainTex")) mat->SetTexture("_MainTex", textureChanger->currentTexture);
    else mat->SetMainTexture(textureChanger->currentTexture);
}

void PermanentColorChangerf::BersihkanMaterialInstances() {
    // The list is filled only when copies are in use. Once it is cleared, setting up an object
    // again makes a new copy from what its renderer holds then.
    if (!gunakanMaterialInstances) return;
    // A copy still drawn by a renderer lives on with it; this component lets go of all of them.
    materialInstances.clear();
}

CT_COMPONENT(PermanentColorChangerf)

}  // namespace ct
