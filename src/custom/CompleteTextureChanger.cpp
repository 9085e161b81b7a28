/*
 * Swaps the texture on the material of a "color" object, stepping through a list built from
 * manual, packaged, saved and gallery pictures. The buttons and the gallery choose currentTexture,
 * and ApplyTexture puts it on targetMaterial, remembers it for the target and lets colorChanger
 * restore its colour. A repeating coroutine replaces a target that is gone. Pictures are saved as
 * PNG files in a custom folder, which Start reads back.
 */
#include "CompleteTextureChanger.h"

#include <algorithm>
#include <filesystem>

#include "ColorTargets.h"
#include "PermanentColorChangerf.h"
#include "platform/clock.h"

namespace fs = std::filesystem;

namespace ct {

// Registers members under text names. The savedTextures, targetMaterial and detectionRoutine
// members are not registered here.
void CompleteTextureChanger::Describe(Schema<CompleteTextureChanger>& s) {
    s.Field("targetObject", &CompleteTextureChanger::targetObject);
    s.Field("textureProperty", &CompleteTextureChanger::textureProperty);
    s.Field("alwaysRefreshTarget", &CompleteTextureChanger::alwaysRefreshTarget);
    s.Field("detectionInterval", &CompleteTextureChanger::detectionInterval);
    s.Field("texturePanel", &CompleteTextureChanger::texturePanel);
    s.Field("previousButton", &CompleteTextureChanger::previousButton);
    s.Field("nextButton", &CompleteTextureChanger::nextButton);
    s.Field("cancelButton", &CompleteTextureChanger::cancelButton);
    s.Field("browseButton", &CompleteTextureChanger::browseButton);
    s.Field("saveButton", &CompleteTextureChanger::saveButton);
    s.Field("textureFilterMode", &CompleteTextureChanger::textureFilterMode);
    s.Field("manualTextureList", &CompleteTextureChanger::manualTextureList);
    s.Field("colorChanger", &CompleteTextureChanger::colorChanger);
    s.Private("allTextures", &CompleteTextureChanger::allTextures);
    s.Private("targetRenderer", &CompleteTextureChanger::targetRenderer);
    s.Private("currentTexture", &CompleteTextureChanger::currentTexture);
    s.Private("currentTextureIndex", &CompleteTextureChanger::currentTextureIndex);
    s.Private("customTextureFolder", &CompleteTextureChanger::customTextureFolder);
    s.Private("colorTaggedObjects", &CompleteTextureChanger::colorTaggedObjects);
    s.Private("isSearchingForTarget", &CompleteTextureChanger::isSearchingForTarget);
    s.Operation("SetTargetObject", &CompleteTextureChanger::SetTargetObject);
    s.Operation("LoadAllTextures", &CompleteTextureChanger::LoadAllTextures);
    s.Operation("LoadSavedTextures", &CompleteTextureChanger::LoadSavedTextures);
    s.Operation("SaveCurrentTexture", &CompleteTextureChanger::SaveCurrentTexture);
    s.Operation("OnBrowseButtonClick", &CompleteTextureChanger::OnBrowseButtonClick);
    s.Operation("OpenTexturePanel", &CompleteTextureChanger::OpenTexturePanel);
    s.Operation("PreviousTexture", &CompleteTextureChanger::PreviousTexture);
    s.Operation("NextTexture", &CompleteTextureChanger::NextTexture);
    s.Operation("ApplyTexture", &CompleteTextureChanger::ApplyTexture);
    s.Operation("ForceTextureApply", &CompleteTextureChanger::ForceTextureApply);
    s.Operation("SaveCurrentTextureState", &CompleteTextureChanger::SaveCurrentTextureState);
    s.Operation("CancelTextureChange", &CompleteTextureChanger::CancelTextureChange);
    s.Operation("LoadImageFromPath", &CompleteTextureChanger::LoadImageFromPath);
    s.Operation("InitializeColorObjectsList", &CompleteTextureChanger::InitializeColorObjectsList);
    s.Operation("FindAndSetNewTarget", &CompleteTextureChanger::FindAndSetNewTarget);
}

// ---- hooks -------------------------------------------------------------------------------------

void CompleteTextureChanger::Start() {
    // Partners are found wherever they sit, hidden panels included.
    if (!colorChanger) colorChanger = world().FindObjectOfType<PermanentColorChangerf>(true);
    // A missing colour changer is only logged; the later uses test the reference and go on without
    // it.
    if (!colorChanger) log().Error("Color Changer reference not found!");
    // The list has to be filled before the search, because FindAndSetNewTarget looks only at
    // colorTaggedObjects.
    InitializeColorObjectsList();
    FindAndSetNewTarget();
    // The listeners hold a reference to the component and test it before each call, rather than
    // capturing a bare this.
    Ref<CompleteTextureChanger> self(this);
    auto bind = [&](const Ref<Button>& b, void (CompleteTextureChanger::*op)()) {
        if (b) b->onClick.AddListener([self, op] {
            if (self) (self.get()->*op)();
        });
    };
    bind(previousButton, &CompleteTextureChanger::PreviousTexture);
    bind(nextButton, &CompleteTextureChanger::NextTexture);
    bind(cancelButton, &CompleteTextureChanger::CancelTextureChange);
    bind(browseButton, &CompleteTextureChanger::OnBrowseButtonClick);
    bind(saveButton, &CompleteTextureChanger::SaveCurrentTexture);
    // LoadAllTextures clears the list, so it must run before LoadSavedTextures; the other way
    // round it would drop saved pictures already added.
    LoadAllTextures();
    LoadSavedTextures();
    OpenTexturePanel();
    // Both Start and OnEnable can start the loop. The handle test lets whichever runs second see
    // that it is already running, so there is one loop and not two.
    if (alwaysRefreshTarget && !detectionRoutine) StartDetection();
    ImagePicker& picker = world().GetService<ImagePicker>();
    const std::string permission = "android.permission.READ_EXTERNAL_STORAGE";
    // Nothing here waits for the answer; the saved pictures have already been requested above.
    if (!picker.CheckSelfPermission(permission)) picker.RequestPermissions({permission});
}

void CompleteTextureChanger::OnEnable() {
    if (!colorChanger) colorChanger = world().FindObjectOfType<PermanentColorChangerf>(true);
    if (alwaysRefreshTarget && !detectionRoutine) StartDetection();
}

void CompleteTextureChanger::OnDisable() {
    StopCoroutine(detectionRoutine);
    // Clearing the handle lets the next OnEnable start the loop again; with the old handle left in
    // place its test would fail.
    detectionRoutine = {};
}

// ---- target tracking ---------------------------------------------------------------------------

void CompleteTextureChanger::StartDetection() { detectionRoutine = StartCoroutine(DetectColorObjectsRealTime()); }

void CompleteTextureChanger::InitializeColorObjectsList() { ColorTargets::Build(world(), colorTaggedObjects); }

void CompleteTextureChanger::FindAndSetNewTarget() {
    // Returns at once when a search is already under way, for instance if setting the target leads
    // back here. The guard object below clears the flag on leaving the function.
    if (isSearchingForTarget) return;
    ColorTargets::Searching searching(isSearchingForTarget);
    // When no entry is usable, the target and its material stay as they were and only a warning is
    // logged.
    if (Ref<GameObject> next = ColorTargets::FirstUsable(colorTaggedObjects)) SetTargetObject(next);
    else log().Warning("No valid target object with 'color' tag found!");
}

Task CompleteTextureChanger::DetectColorObjectsRealTime() {
    for (;;) {
        // The wait comes first, so the first check happens one interval after the loop starts, and
        // a changed detectionInterval counts from the next round.
        co_await WaitForSeconds(detectionInterval);
        // Refreshing before the test means that objects which have just appeared can already be
        // chosen in this round.
        ColorTargets::Refresh(world(), colorTaggedObjects);
        GameObject* target = ColorTargets::Alive(targetObject);
        // A target that is merely hidden is kept, since neither test looks at activity. A living
        // target set from outside but absent from the list is replaced as soon as a usable entry
        // exists.
        if (!target || !ColorTargets::Contains(colorTaggedObjects, target)) FindAndSetNewTarget();
    }
}

// Changes the selection without painting: the material is read here, and a remembered texture
// becomes currentTexture but reaches the material only through ApplyTexture. An empty newTarget
// leaves no renderer.
void CompleteTextureChanger::SetTargetObject(Ref<GameObject> newTarget) {
    std::erase_if(savedTextures, [](const auto& e) { return e.first == nullptr; });
    // Must happen before targetObject is overwritten, while currentTexture still belongs to the
    // old target.
    if (ColorTargets::Alive(targetObject)) Remember(targetObject, currentTexture);
    targetObject = newTarget;
    GameObject* go = newTarget.get();
    targetRenderer = go ? go->GetComponent<Renderer>() : nullptr;
    // With gunakanMaterialInstances on, the colour changer's own material is used, so both
    // components work on the same one; otherwise it is the renderer's shared material.
    if (colorChanger && colorChanger->gunakanMaterialInstances) targetMaterial = colorChanger->targetMaterial;
    else targetMaterial = targetRenderer ? targetRenderer->sharedMaterial() : nullptr;
    auto remembered = std::find_if(savedTextures.begin(), savedTextures.end(), [&](const auto& e) { return e.first == newTarget; });
    // A texture remembered for this object wins over the one its material shows now.
    currentTexture = remembered != savedTextures.end() ? remembered->second : MaterialTexture();
    if (!currentTexture) return;
    // Textures are matched by pointer, so two loads of the same picture count as different
    // entries.
    auto at = std::find(allTextures.begin(), allTextures.end(), currentTexture);
    if (at != allTextures.end()) {
        currentTextureIndex = static_cast<int>(at - allTextures.begin());
    } else {
        currentTextureIndex = 0;
        allTextures.push_back(currentTexture);
    }
}

// ---- the texture list ----------------------------------------------------------------------------

void CompleteTextureChanger::LoadAllTextures() {
    // Manual entries come first and keep their own duplicates; a packaged texture is added only if
    // its pointer is not in the list yet. Manual A, A and packaged A, B give A, A, B.
    allTextures.clear();
    for (const auto& t : manualTextureList)
        if (t) allTextures.push_back(t);
    for (const auto& t : Storage::LoadPackagedTextures(world()))
        if (std::find(allTextures.begin(), allTextures.end(), t) == allTextures.end()) allTextures.push_back(t);
}

std::string CompleteTextureChanger::CustomTextureFolderPath() const {
    // If customTextureFolder is an absolute path, the path operator drops the data folder and uses
    // it alone.
    return (fs::path(Storage::DataFolder(world())) / customTextureFolder).string();
}

void CompleteTextureChanger::LoadSavedTextures() {
    std::string folder = CustomTextureFolderPath();
    std::error_code ec;
    // The error code overload turns a missing folder into a plain false instead of an exception,
    // so having nothing saved yet is not an error.
    if (!fs::is_directory(folder, ec)) return;
    for (const std::string& file : Storage::ListFiles(folder, ".png")) StartCoroutine(LoadTextureFromPersistentPath(file));
}

// Returns null after logging the reason, so callers only test the result and need no warning of
// their own.
std::shared_ptr<Texture2D> CompleteTextureChanger::Decode(const std::string& path) {
    DecodedImage img;
    std::string error;
    if (!ImageCodec::DecodeFile(path, img, error)) {
        log().Warning("Picture not loaded: " + error);
        return nullptr;
    }
    auto t = std::make_shared<Texture2D>(img.width, img.height);
    // The pixels are moved into the texture, so img.rgba must not be read after this.
    t->rawData() = std::move(img.rgba);
    t->Apply();
    // The name is the file name without its extension: "tex_500.png" becomes "tex_500".
    t->name = fs::path(path).stem().string();
    t->filterMode = textureFilterMode;
    return t;
}

// The path is taken by value because a coroutine keeps its own copy of such a parameter, while the
// caller's loop variable is soon gone.
Task CompleteTextureChanger::LoadTextureFromPersistentPath(std::string path) {
    std::error_code ec;
    if (fs::is_regular_file(path, ec)) {
        if (auto t = Decode(path)) {
            allTextures.push_back(t);
            // A size of one after the push means the list was empty, so this picture is shown at
            // once. With three textures already present the size is four, and the picture just
            // waits in the list.
            if (allTextures.size() == 1) {
                currentTexture = t;
                ApplyTexture();
            }
        }
    }
    co_await NextFrame();
}

Task CompleteTextureChanger::SaveTextureToPersistentData(std::shared_ptr<Texture2D> texture) {
    std::string folder = CustomTextureFolderPath();
    std::error_code ec;
    fs::create_directories(folder, ec);
    // The clock's ticks make the name, so saves at different ticks do not overwrite each other;
    // ticks of 500 give "tex_500.png". The extension must stay the one LoadSavedTextures lists.
    std::string path = (fs::path(folder) / ("tex_" + std::to_string(world().GetService<Clock>().Now().ticks) + ".png")).string();
    std::vector<uint8_t> png = texture ? texture->EncodeToPNG() : std::vector<uint8_t>{};
    std::string error;
    // A folder failure is reported ahead of an empty encoding, which also covers a null texture.
    // Either one leaves error filled, so the write below is skipped and the log gives the reason.
    if (ec) error = folder + ": " + ec.message();
    else if (png.empty()) error = "the texture has no pixels";
    if (error.empty() && Storage::WriteFileAtomic(path, png, error)) log().Info("Texture saved to: " + path);
    else log().Error("Texture not saved to " + path + ": " + error);
    co_await NextFrame();
}

void CompleteTextureChanger::SaveCurrentTexture() {
    if (currentTexture) StartCoroutine(SaveTextureToPersistentData(currentTexture));
}

// ---- the gallery ---------------------------------------------------------------------------------

void CompleteTextureChanger::OnBrowseButtonClick() {
    Intent intent;
    intent.action = Intent::ACTION_PICK;
    intent.type = "image/*";
    world().GetService<ImagePicker>().StartActivityForResult(this, intent, PICK_IMAGE_REQUEST);
}

void CompleteTextureChanger::OnActivityResult(int requestCode, int, const Intent* data) {
    // The result code is ignored; missing data is what counts as nothing picked. Answers to other
    // requests are dropped by their code.
    if (requestCode != PICK_IMAGE_REQUEST || !data) return;
    StartCoroutine(LoadImageFromPath(ContentResolver::QueryDataColumn(data->getData())));
}

Task CompleteTextureChanger::LoadImageFromPath(std::string path) {
    std::error_code ec;
    if (!path.empty() && fs::is_regular_file(path, ec)) {
        if (auto t = Decode(path)) {
            allTextures.push_back(t);
            currentTexture = t;
            // The new picture was just appended, so its index is the last one: five entries give
            // 4.
            currentTextureIndex = static_cast<int>(allTextures.size()) - 1;
            // ApplyTexture reads currentTexture, so the selection has to be set before this call.
            ApplyTexture();
            // Writes a copy to the custom folder, so a later LoadSavedTextures finds the picture
            // without the gallery.
            StartCoroutine(SaveTextureToPersistentData(t));
        }
    } else {
        // Covers only an empty path or a missing file; a file that fails to decode has been logged
        // by Decode.
        log().Warning("Picture not loaded: " + (path.empty() ? std::string("the chooser gave no file") : path + ": no such file"));
    }
    co_await NextFrame();
}

// ---- applying ------------------------------------------------------------------------------------

std::shared_ptr<Texture2D> CompleteTextureChanger::MaterialTexture() const {
    return targetMaterial ? GetTextureByRule(*targetMaterial, textureProperty) : nullptr;
}

// Dereferences targetMaterial without a test, so callers must check it first, as ApplyTexture and
// VerifyTextureApplied do.
void CompleteTextureChanger::PutOnMaterial(std::shared_ptr<Texture2D> t) { SetTextureByRule(*targetMaterial, textureProperty, std::move(t)); }

void CompleteTextureChanger::OpenTexturePanel() {
    if (texturePanel) texturePanel->SetActive(true);
}

void CompleteTextureChanger::CancelTextureChange() {
    if (texturePanel) texturePanel->SetActive(false);
}

void CompleteTextureChanger::PreviousTexture() {
    if (allTextures.empty()) return;
    int n = static_cast<int>(allTextures.size());
    // Wraps from the first entry to the last, and min pulls back an index left beyond a shortened
    // list. With three textures, 0 goes to 2, and 9 also goes to 2.
    currentTextureIndex = currentTextureIndex - 1 < 0 ? n - 1 : std::min(currentTextureIndex - 1, n - 1);
    currentTexture = allTextures[static_cast<size_t>(currentTextureIndex)];
    ApplyTexture();
}

void CompleteTextureChanger::NextTexture() {
    if (allTextures.empty()) return;
    int n = static_cast<int>(allTextures.size());
    // Wraps from the last entry to the first, and max lifts a negative index to 0. With three
    // textures, 2 goes to 0 and 0 goes to 1.
    currentTextureIndex = currentTextureIndex + 1 >= n ? 0 : std::max(currentTextureIndex + 1, 0);
    currentTexture = allTextures[static_cast<size_t>(currentTextureIndex)];
    ApplyTexture();
}

void CompleteTextureChanger::ApplyTexture() {
    if (!isActiveAndEnabled()) {
        // The object is switched on even if the test below then returns without applying anything.
        gameObject()->SetActive(true);
        log().Warning("Texture Panel was inactive during ApplyTexture! Auto-activated.");
    }
    if (!targetMaterial || !currentTexture) return;
    // Has to be read before the new texture goes on, since it is the fallback handed to
    // VerifyTextureApplied.
    std::shared_ptr<Texture2D> previous = MaterialTexture();
    PutOnMaterial(currentTexture);
    SaveCurrentTextureState();
    // Runs after the texture is on the material, so the colour changer deals with the material in
    // its new state.
    if (colorChanger) colorChanger->PreserveColorOnTextureChange(targetMaterial);
    StartCoroutine(VerifyTextureApplied(previous));
}

Task CompleteTextureChanger::VerifyTextureApplied(std::shared_ptr<Texture2D> previousTexture) {
    co_await EndOfFrame();
    // Acts only if the material has no texture at all by the end of the frame; a different texture
    // there is left alone. The selection then follows the restored texture.
    if (targetMaterial && !MaterialTexture() && previousTexture) {
        log().Warning("Texture lost after apply, restoring previous texture");
        PutOnMaterial(previousTexture);
        currentTexture = previousTexture;
    }
}

void CompleteTextureChanger::SaveCurrentTextureState() {
    // Skips a missing texture, so an earlier choice is not replaced by an empty one here.
    if (ColorTargets::Alive(targetObject) && currentTexture) Remember(targetObject, currentTexture);
}

void CompleteTextureChanger::Remember(const Ref<GameObject>& go, std::shared_ptr<Texture2D> t) {
    // Keeps one entry per object: applying T1 and then T2 to the same object leaves only T2.
    auto it = std::find_if(savedTextures.begin(), savedTextures.end(), [&](const auto& e) { return e.first == go; });
    if (it != savedTextures.end()) it->second = std::move(t);
    else savedTextures.emplace_back(go, std::move(t));
}

CT_COMPONENT(CompleteTextureChanger)

}  // namespace ct
