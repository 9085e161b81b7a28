// The texture panel: its list, stepping, the per-object memory, saved textures on disk and in the
// next run, imports through the picker, the end-of-frame check and the panel itself.
#include "CustomFixture.h"
#include "custom/CompleteTextureChanger.h"
#include "platform/clock.h"

namespace fs = std::filesystem;

namespace ct::test {
namespace {

// Runs the texture panel in a headless world and judges it by what the target's material shows,
// what the list holds, what the log says and which PNG files are on the disk. A test first creates
// the tagged objects and any files, then builds the panel, and only then steps a frame, because
// the component picks up its target and its list at start. After that it presses buttons or calls
// the same actions directly, and hands over picked pictures as activity results. The clock is
// fixed, since saved files are named after it and two saves at one time share a name.
class CompleteTextureChangerTest : public CustomFixture {
protected:
    void SetUp() override {
        CustomFixture::SetUp();
        SetClock(DateTime::FromCivil(2026, 12, 23, 10, 0, 0));
    }
    void SetClock(DateTime utc) {
        Clock& clock = world->GetService<Clock>();
        // With the zone at UTC the local time equals the time passed in, so a test can work out a
        // file name from the same civil date.
        clock.SetLocalZone("UTC");
        clock.SetNow(utc);
    }
    // The fields are filled in after the component is added but before the first frame, so they
    // are in place when it starts. A test can still change a field between this call and Frames.
    CompleteTextureChanger* Changer(std::vector<std::shared_ptr<Texture2D>> manual = {}) {
        GameObject* panel = world->CreateGameObject("Texture Panel");
        auto* c = panel->AddComponent<CompleteTextureChanger>();
        // The panel is the very object that carries the component, so hiding the panel also
        // deactivates the component's own object.
        c->texturePanel = panel;
        c->manualTextureList = std::move(manual);
        c->previousButton = MakeButton("Previous", panel);
        c->nextButton = MakeButton("Next", panel);
        c->cancelButton = MakeButton("Cancel", panel);
        c->browseButton = MakeButton("Browse", panel);
        c->saveButton = MakeButton("Save", panel);
        return c;
    }
    // Tests index this list and count on name order: the save with the smaller tick number comes
    // first.
    std::vector<std::string> SavedFiles() const {
        return Storage::ListFiles((dataDir / "CustomTextures").string(), ".png");
    }
    // The name is relative to the temporary folder, so "data/CustomTextures/x.png" lands among the
    // saved textures while "Pictures/x.png" stays outside them. The default 6 by 5 size differs
    // from the 4 by 4 of Tex().
    std::string WritePicture(const std::string& name, Color c, int w = 6, int h = 5) {
        std::vector<uint8_t> png = Texture2D(w, h, c).EncodeToPNG();
        fs::create_directories((dir / name).parent_path());
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // on disk before its path is returned.
        std::ofstream((dir / name), std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        return (dir / name).string();
    }
    static Intent Picked(const std::string& path) {
        Intent i;
        i.action = Intent::ACTION_PICK;
        i.data = "file://" + path;
        return i;
    }
    // Asks the renderer for its material anew on each call, so the answer is right even after the
    // component has given the object a copy.
    std::shared_ptr<Texture2D> Shown(GameObject* go) { return go->GetComponent<Renderer>()->sharedMaterial()->mainTexture(); }
};

TEST_F(CompleteTextureChangerTest, TheTargetsUnlistedTextureIsAppendedAtTheEndWithIndexZero) {
    auto own = Tex("own");
    std::vector<std::shared_ptr<Texture2D>> list = {Tex("t0"), Tex("t1"), Tex("t2")};
    GameObject* hall = ColorObject("Hall", NewMaterial("m", Color::White(), own));
    CompleteTextureChanger* c = Changer(list);
    Frames(1);
    EXPECT_TRUE(LogLines("Color Changer reference not found!").size() == 1);
    // At start the target was set before the list was built: its texture is not listed.
    EXPECT_EQ(c->allTextures.size(), 3u);
    // Now the list exists and lacks "own", so it is appended at position 3, yet the index is set
    // to 0 and not to 3.
    c->SetTargetObject(hall);
    ASSERT_EQ(c->allTextures.size(), 4u);
    EXPECT_EQ(c->allTextures.back(), own);
    EXPECT_EQ(c->currentTextureIndex, 0);
    // Stepping from index 0 leads to 1, which is t1. Had the index been 3, Next would have wrapped
    // to t0.
    c->nextButton->Press();
    EXPECT_EQ(Shown(hall), list[1]);
}

TEST_F(CompleteTextureChangerTest, StepsWrapAndAnEmptyListDoesNothing) {
    GameObject* hall = ColorObject("Hall", NewMaterial("m", Color::White(), Tex("own")));
    CompleteTextureChanger* c = Changer();
    Frames(1);
    // With nothing to step to, both calls must return without touching the material.
    c->allTextures.clear();
    c->PreviousTexture();
    c->NextTexture();
    EXPECT_EQ(Shown(hall)->name, "own");
    std::vector<std::shared_ptr<Texture2D>> list = {Tex("t0"), Tex("t1"), Tex("t2")};
    c->allTextures = list;
    c->currentTextureIndex = 0;
    // Back from 0 wraps to 2, the last of three; the Next below goes from 2 past the end to 0.
    c->PreviousTexture();
    EXPECT_EQ(Shown(hall), list[2]);
    c->NextTexture();
    EXPECT_EQ(Shown(hall), list[0]);
}

TEST_F(CompleteTextureChangerTest, SavingTwiceWritesTwoFilesThatTheNextRunOffers) {
    // Must be on disk before the first frame, when the list is built.
    Packaged("brick.png", Color::Red());
    GameObject* hall = ColorObject("Hall", NewMaterial("m", Color::White(), Tex("own")));
    CompleteTextureChanger* c = Changer();
    Frames(1);
    // The list holds only the brick, so Next wraps from 0 to 0 but still applies it, which gives
    // Save something to write.
    c->nextButton->Press();
    c->saveButton->Press();
    // One second later is 10,000,000 ticks more, enough for a second name.
    SetClock(DateTime::FromCivil(2026, 12, 23, 10, 0, 1));
    c->saveButton->Press();
    Frames(2);
    std::vector<std::string> files = SavedFiles();
    ASSERT_EQ(files.size(), 2u);
    // tex_{ticks}.png, the local time in 100 ns steps since the year 1.
    int64_t ticks = DateTime::FromCivil(2026, 12, 23, 10, 0, 0).ticks;
    EXPECT_EQ(fs::path(files[0]).filename(), "tex_" + std::to_string(ticks) + ".png");
    EXPECT_EQ(fs::path(files[1]).filename(), "tex_" + std::to_string(ticks + DateTime::TICKS_PER_SECOND) + ".png");
    EXPECT_EQ(LogLines("Texture saved to: ").size(), 2u);
    EXPECT_EQ(LogLines("Texture saved to: " + files[0]).size(), 1u);
    // Nothing half-written is left beside them.
    for (const auto& e : fs::directory_iterator(dataDir / "CustomTextures")) EXPECT_EQ(e.path().extension(), ".png") << e.path();
    (void)hall;

    // The next run: the packaged texture, then both saved ones, neither applied.
    Restart();
    // The old objects went with the old world, so the scene is built again; only the files carry
    // over.
    GameObject* again = ColorObject("Hall", NewMaterial("m", Color::White(), Tex("own")));
    CompleteTextureChanger* d = Changer();
    Frames(2);
    ASSERT_EQ(d->allTextures.size(), 3u);
    EXPECT_EQ(d->allTextures[1]->GetPixel(0, 0), Color::Red());
    EXPECT_EQ(d->allTextures[1]->filterMode, FilterMode::Bilinear);
    // A packaged texture is listed, so the saved ones are merely offered and the object keeps its
    // own.
    EXPECT_EQ(Shown(again)->name, "own");
}

TEST_F(CompleteTextureChangerTest, TwoSavesInOneTickLeaveOneFile) {
    ColorObject("Hall", NewMaterial("m", Color::White(), Tex("own")));
    CompleteTextureChanger* c = Changer({Tex("t0")});
    Frames(1);
    c->NextTexture();
    // The clock does not move between the calls, so both saves arrive at the same file name.
    c->SaveCurrentTexture();
    c->SaveCurrentTexture();
    Frames(2);
    EXPECT_EQ(SavedFiles().size(), 1u);
}

TEST_F(CompleteTextureChangerTest, WithOnlySavedTexturesTheFirstThatDecodesIsAppliedAndTheOthersListed) {
    fs::create_directories(dataDir / "CustomTextures");
    // Sorts before the good files, so the start-up has to get past it to reach tex_2.
    std::ofstream(dataDir / "CustomTextures" / "tex_1.png") << "a broken file";
    WritePicture("data/CustomTextures/tex_2.png", Color::Green());
    WritePicture("data/CustomTextures/tex_3.png", Color::Blue());
    // Lies in a subfolder and must not be listed; the text file below is left out by its
    // extension.
    WritePicture("data/CustomTextures/sub/tex_4.png", Color::Red());
    std::ofstream(dataDir / "CustomTextures" / "notes.txt") << "not a picture";
    GameObject* hall = ColorObject("Hall", NewMaterial("m", Color::White(), Tex("own")));
    CompleteTextureChanger* c = Changer();
    // Set before the first frame, because the saved files are loaded with this filter during
    // start-up.
    c->textureFilterMode = FilterMode::Point;
    Frames(2);
    ASSERT_EQ(c->allTextures.size(), 2u);
    EXPECT_EQ(Shown(hall), c->allTextures[0]);
    EXPECT_EQ(Shown(hall)->GetPixel(1, 1), Color::Green());
    EXPECT_EQ(c->allTextures[1]->GetPixel(1, 1), Color::Blue());
    EXPECT_EQ(c->allTextures[1]->filterMode, FilterMode::Point);
    // The broken file is reported, and the game goes on.
    EXPECT_EQ(LogLines("tex_1.png").size(), 1u);
}

TEST_F(CompleteTextureChangerTest, AnImportIsAppliedAndSavedAtOnceAndSaveWritesASecondCopy) {
    GameObject* hall = ColorObject("Hall", NewMaterial("m", Color::White(), Tex("own")));
    CompleteTextureChanger* c = Changer({Tex("t0"), Tex("t1")});
    Frames(1);
    // The 12 by 9 size tells the import from the 4 by 4 list textures by its width alone.
    std::string photo = WritePicture("Pictures/holiday photo.png", Color::Blue(), 12, 9);
    Intent answer = Picked(photo);
    c->OnActivityResult(2, RESULT_OK, &answer);   // another request code
    c->OnActivityResult(1, RESULT_CANCELED, nullptr);  // dismissed
    EXPECT_EQ(c->allTextures.size(), 2u);
    c->OnActivityResult(1, RESULT_OK, &answer);
    EXPECT_EQ(Shown(hall)->width(), 12);
    EXPECT_EQ(Shown(hall)->GetPixel(3, 3), Color::Blue());
    // t0 and t1 hold places 0 and 1, so the import lands at 2 and becomes the current one.
    EXPECT_EQ(c->currentTextureIndex, 2);
    EXPECT_EQ(c->allTextures.size(), 3u);
    EXPECT_EQ(SavedFiles().size(), 1u);
    // Without a later time Save would reuse the name of the import's file and the count would stay
    // at 1.
    SetClock(DateTime::FromCivil(2026, 12, 23, 10, 0, 5));
    c->saveButton->Press();
    Frames(2);
    ASSERT_EQ(SavedFiles().size(), 2u);
    DecodedImage img;
    std::string error;
    // Decoding the later file shows that the second copy is a whole picture at its full width.
    ASSERT_TRUE(ImageCodec::DecodeFile(SavedFiles()[1], img, error)) << error;
    EXPECT_EQ(img.width, 12);
}

TEST_F(CompleteTextureChangerTest, APickedFileThatIsMissingOrNotAPictureChangesNothing) {
    GameObject* hall = ColorObject("Hall", NewMaterial("m", Color::White(), Tex("own")));
    CompleteTextureChanger* c = Changer({Tex("t0")});
    Frames(1);
    std::ofstream(dir / "fake.png") << "<html>not a picture</html>";
    // Three ways to fail: no such file, a file whose content is no picture despite its extension,
    // and an empty path. Each has to log one line and leave the list, the material and the folder
    // alone.
    for (std::string path : {(dir / "missing.png").string(), (dir / "fake.png").string(), std::string()}) {
        Intent answer = Picked(path);
        c->OnActivityResult(1, RESULT_OK, &answer);
        Frames(1);
    }
    EXPECT_EQ(c->allTextures.size(), 1u);
    EXPECT_EQ(Shown(hall)->name, "own");
    EXPECT_TRUE(SavedFiles().empty());
    EXPECT_EQ(LogLines("Picture not loaded").size(), 3u);
}

TEST_F(CompleteTextureChangerTest, BrowseOpensThePickerAndItsAnswerIsImported) {
    GameObject* hall = ColorObject("Hall", NewMaterial("m", Color::White(), Tex("own")));
    CompleteTextureChanger* c = Changer();
    Frames(1);
    c->browseButton->Press();
    ImagePicker& picker = world->GetService<ImagePicker>();
    ASSERT_TRUE(picker.isOpen());
    // Here the answer travels through the picker service instead of a direct OnActivityResult
    // call, and is checked after two more frames.
    ASSERT_TRUE(picker.Answer(WritePicture("Pictures/cat.png", Color::Red())));
    Frames(2);
    EXPECT_EQ(Shown(hall)->GetPixel(0, 0), Color::Red());
    EXPECT_EQ(SavedFiles().size(), 1u);
    EXPECT_EQ(LogLines("android.permission.READ_EXTERNAL_STORAGE").size(), 1u);
}

TEST_F(CompleteTextureChangerTest, AnObjectChosenAgainGetsBackTheTextureItLastHad) {
    std::vector<std::shared_ptr<Texture2D>> list = {Tex("t0"), Tex("t1"), Tex("t2")};
    GameObject* hall = ColorObject("Hall", NewMaterial("m1", Color::White(), Tex("hall's")));
    GameObject* fountain = ColorObject("Fountain", NewMaterial("m2", Color::White(), Tex("fountain's")));
    CompleteTextureChanger* c = Changer(list);
    Frames(1);
    // Two steps from index 0 reach t2. Of the two tagged objects, the hall, created first, is the
    // target at start.
    c->NextTexture();
    c->NextTexture();
    ASSERT_EQ(Shown(hall), list[2]);
    c->SetTargetObject(fountain);
    EXPECT_EQ(c->currentTexture->name, "fountain's");
    // The fountain's own texture is not in the list, so its index counts as 0 and Next gives t1.
    c->NextTexture();
    EXPECT_EQ(Shown(fountain), list[1]);
    // The hall still wears t2, and the index must follow it back to 2, or the next step would
    // start from the fountain's place.
    c->SetTargetObject(hall);
    EXPECT_EQ(c->currentTexture, list[2]);
    EXPECT_EQ(c->currentTextureIndex, 2);
}

TEST_F(CompleteTextureChangerTest, ATextureLostBeforeTheEndOfTheFrameIsPutBack) {
    auto own = Tex("own");
    GameObject* hall = ColorObject("Hall", NewMaterial("m", Color::White(), own));
    CompleteTextureChanger* c = Changer({Tex("t0")});
    Frames(1);
    c->NextTexture();
    // Stands in for other code that clears the texture after the apply but before the frame ends.
    // The check then restores "own", the texture before the step, and not t0, the one that was
    // lost.
    hall->GetComponent<Renderer>()->sharedMaterial()->SetMainTexture(nullptr);
    Frames(1);
    EXPECT_EQ(LogLines("Texture lost after apply, restoring previous texture").size(), 1u);
    EXPECT_EQ(Shown(hall), own);
    EXPECT_EQ(c->currentTexture, own);
}

TEST_F(CompleteTextureChangerTest, CancelHidesThePanelAndApplyingWhileHiddenShowsItWithAWarning) {
    auto t0 = Tex("t0");
    GameObject* hall = ColorObject("Hall", NewMaterial("m", Color::White(), Tex("own")));
    CompleteTextureChanger* c = Changer({t0});
    // Switching the panel off and on before its first frame must not upset the start-up: the step
    // and the cancel below still work.
    c->gameObject()->SetActive(false);
    c->gameObject()->SetActive(true);
    Frames(1);
    c->NextTexture();
    // Cancel only closes the panel; the texture already applied stays on the object.
    c->cancelButton->Press();
    EXPECT_FALSE(c->gameObject()->activeSelf());
    EXPECT_EQ(Shown(hall), t0);
    c->ApplyTexture();
    EXPECT_TRUE(c->gameObject()->activeSelf());
    EXPECT_EQ(LogLines("Texture Panel was inactive during ApplyTexture! Auto-activated.").size(), 1u);
}

}  // namespace
}  // namespace ct::test
