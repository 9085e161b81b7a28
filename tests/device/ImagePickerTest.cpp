// The picture picker: the in-game browser of the pictures folder, the desktop chooser run from an
// argument vector, scripted answers and dropped files, all reaching OnActivityResult.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/render.h"
#include "platform/storage.h"
#include "platform/ui.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace ct::test {
namespace {

// Needs the exact level as well as the text, so a message logged at another severity does not
// count.
bool LogHas(const World& w, const std::string& part, LogLevel level) {
    for (const LogEntry& e : w.log.Entries())
        if (e.level == level && e.text.find(part) != std::string::npos) return true;
    return false;
}

// Plays the game component that asks for a picture and keeps every answer in order, so tests can
// check how many arrived as well as what they held.
struct Asker : Component, IActivityResultReceiver {
    struct Answer {
        int requestCode, resultCode;
        // Kept apart from uri so that a missing Intent can be told from one with an empty address.
        bool hasData;
        std::string uri;
    };
    std::vector<Answer> answers;
    void OnActivityResult(int requestCode, int resultCode, const Intent* data) override {
        // Copies what it needs during the call, so no test depends on how long the Intent lives.
        answers.push_back({requestCode, resultCode, data != nullptr, data ? data->getData() : ""});
    }
    void Ask(int code = 1) {
        Intent i;
        i.action = Intent::ACTION_PICK;
        i.type = "image/*";
        world().GetService<ImagePicker>().StartActivityForResult(this, i, code);
    }
};

// Gives each test a world with one Asker and a pictures folder of its own, reached through
// XDG_PICTURES_DIR. That variable belongs to the whole process, so TearDown has to put it back.
class ImagePickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("XDG_PICTURES_DIR");
        // Copied at once, because the setenv below may invalidate the pointer from getenv.
        oldPictures = old ? old : "";
        // The space in the name makes every picture's address need escaping.
        pictures = dir.path() / "My Pictures";
        fs::create_directories(pictures);
        setenv("XDG_PICTURES_DIR", pictures.c_str(), 1);
        WorldOptions o;
        o.logToStderr = false;
        world = std::make_unique<World>(o);
        asker = world->CreateGameObject("Asker")->AddComponent<Asker>();
        picker = &world->GetService<ImagePicker>();
    }
    void TearDown() override {
        // The world goes first, while its folder and environment are still in place. asker and
        // picker point into it and dangle from here on.
        world.reset();
        // An empty old value is treated like an unset one.
        if (oldPictures.empty()) unsetenv("XDG_PICTURES_DIR");
        else setenv("XDG_PICTURES_DIR", oldPictures.c_str(), 1);
    }
    void Picture(const std::string& name, Color c) {
        std::vector<uint8_t> png = Texture2D(40, 30, c).EncodeToPNG();
        std::ofstream(pictures / name, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    void Step(int n = 1) {
        for (int i = 0; i < n; ++i) world->Step(1.0f / 60.0f);
    }

    // Declared before the world, so the folder is removed after the world is gone.
    TempDir dir;
    fs::path pictures;
    std::string oldPictures;
    std::unique_ptr<World> world;
    Asker* asker = nullptr;
    ImagePicker* picker = nullptr;
};

TEST_F(ImagePickerTest, TheInGameBrowserListsThePicturesWithThumbnailsAndAClickAnswersWithTheFile) {
    // Created in reverse order, so finding the cat first below shows that the listing is sorted by
    // name.
    Picture("b sunset.png", Color::Red());
    // The percent sign must be escaped in the answer too, or decoding the address would misread
    // it.
    Picture("a cat 100%.png", Color::Blue());
    std::ofstream(pictures / "notes.txt") << "not listed";
    asker->Ask();
    Step();
    EXPECT_EQ(picker->openChooser(), "in-game");
    EXPECT_TRUE(LogHas(*world, "stands in for the phone's gallery", LogLevel::Info));
    ASSERT_EQ(picker->InGameListing().size(), 2u);
    EXPECT_EQ(fs::path(picker->InGameListing()[0]).filename(), "a cat 100%.png");
    // It says on screen what it is, and shows each picture shrunk.
    GameObject* notice = world->Find("ImagePicker/Panel/Notice");
    ASSERT_NE(notice, nullptr);
    EXPECT_NE(notice->GetComponent<Text>()->text.find("stands in for the phone's gallery"), std::string::npos);
    auto* thumb = world->Find("ImagePicker/Panel/Picture 0/Thumbnail")->GetComponent<RawImage>();
    ASSERT_NE(thumb->texture, nullptr);
    // Blue identifies the cat picture, so thumbnail 0 belongs to listing entry 0 and not to the
    // red sunset.
    EXPECT_GT(thumb->texture->GetPixel(5, 5).b, 0.9f);

    ASSERT_TRUE(world->GetService<EventSystem>().Click(world->Find("ImagePicker/Panel/Picture 0")));
    Step(2);
    ASSERT_EQ(asker->answers.size(), 1u);
    EXPECT_EQ(asker->answers[0].requestCode, 1);
    EXPECT_EQ(asker->answers[0].resultCode, RESULT_OK);
    ASSERT_TRUE(asker->answers[0].hasData);
    // rfind from position 0 is a prefix test: the address has an empty host and an absolute path.
    EXPECT_EQ(asker->answers[0].uri.rfind("file:///", 0), 0u);
    EXPECT_EQ(ContentResolver::QueryDataColumn(asker->answers[0].uri), (pictures / "a cat 100%.png").string());
    EXPECT_FALSE(picker->isOpen());
    // Answering also removes the browser's objects from the scene.
    EXPECT_EQ(world->Find("ImagePicker"), nullptr);
}

TEST_F(ImagePickerTest, CancelAndScriptedDismissalAnswerWithNoData) {
    asker->Ask(1);
    Step();
    ASSERT_TRUE(world->GetService<EventSystem>().Click(world->Find("ImagePicker/Panel/Cancel")));
    Step(2);
    asker->Ask(7);
    // True because a chooser was open; the same call at the end returns false, with nothing left
    // to dismiss.
    EXPECT_TRUE(picker->Dismiss());
    Step();
    ASSERT_EQ(asker->answers.size(), 2u);
    EXPECT_EQ(asker->answers[0].resultCode, RESULT_CANCELED);
    EXPECT_FALSE(asker->answers[0].hasData);
    // The code 7 shows that the answer carries the request it belongs to, not the earlier one.
    EXPECT_EQ(asker->answers[1].requestCode, 7);
    EXPECT_FALSE(asker->answers[1].hasData);
    EXPECT_FALSE(picker->Dismiss());
}

TEST_F(ImagePickerTest, ScriptActionsAnswerTheOpenChooserAndRefuseWhenNoneIsOpen) {
    // The folder given here is the base for relative script paths: shots/cat.png arrives as a path
    // inside it.
    ScriptEnv env{*world, dir.path().string()};
    const ScriptAction* pick = ScriptActions::Get().Find("pick-image");
    ASSERT_NE(pick, nullptr);
    ScriptLine line{1, 0, "pick-image", {"shots/cat.png"}};
    // No chooser is open yet, so the action throws instead of storing an answer for later.
    EXPECT_THROW((*pick)(env, line), ScriptError);
    asker->Ask();
    (*pick)(env, line);
    Step();
    asker->Ask();
    // The word cancel is taken as a dismissal, not as a file name.
    ScriptLine cancel{2, 0, "pick-image", {"cancel"}};
    (*pick)(env, cancel);
    Step();
    ASSERT_EQ(asker->answers.size(), 2u);
    EXPECT_EQ(ContentResolver::QueryDataColumn(asker->answers[0].uri), (dir.path() / "shots/cat.png").string());
    EXPECT_FALSE(asker->answers[1].hasData);
    EXPECT_TRUE(LogHas(*world, "pick-image: the script answers the picture chooser", LogLevel::Info));
}

TEST_F(ImagePickerTest, AnAnswerForACallerThatIsGoneIsDropped) {
    asker->Ask();
    world->Destroy(asker->gameObject());
    // Lets the destruction take effect before the answer comes.
    Step();
    // Still accepted, since the chooser is open even though its caller is gone.
    EXPECT_TRUE(picker->Answer("/tmp/x.png"));
    Step();  // nothing to deliver to, nothing breaks
    EXPECT_FALSE(picker->isOpen());
}

TEST_F(ImagePickerTest, ADroppedFileGoesToTheLastCallerOrAnswersTheOpenChooser) {
    // Nobody has asked yet, so there is no last caller and the drop has to find a receiver in the
    // scene.
    picker->Drop("/pictures/first.png");
    Step();
    ASSERT_EQ(asker->answers.size(), 1u);  // the only receiver in the scene
    asker->Ask();
    // With a chooser open, the drop serves as its answer and closes it, so the request gets one
    // answer and not two.
    picker->Drop("/pictures/second.png");
    Step();
    EXPECT_FALSE(picker->isOpen());
    ASSERT_EQ(asker->answers.size(), 2u);
    EXPECT_EQ(ContentResolver::QueryDataColumn(asker->answers[1].uri), "/pictures/second.png");
}

TEST(ContentResolver, FileUrisDecodeAndOtherSchemesGiveNothing) {
    // Escapes are decoded byte by byte: %C3%A9 is the two-byte UTF-8 form of é.
    EXPECT_EQ(ContentResolver::QueryDataColumn("file:///home/ana/My%20Pictures/caf%C3%A9.png"), "/home/ana/My Pictures/café.png");
    EXPECT_EQ(ContentResolver::QueryDataColumn("file://localhost/tmp/a.png"), "/tmp/a.png");
    EXPECT_EQ(ContentResolver::QueryDataColumn("/tmp/b.png"), "/tmp/b.png");
    EXPECT_EQ(ContentResolver::QueryDataColumn("content://media/external/images/1"), "");
    EXPECT_EQ(ContentResolver::QueryDataColumn(""), "");
}

// A stand-in zenity that records its arguments, one per line, and answers with a file.
TEST_F(ImagePickerTest, TheDesktopChooserGetsTheFolderAsOneArgumentNeverThroughAShell) {
    fs::path bin = dir.path() / "bin";
    fs::create_directories(bin);
    fs::path args = dir.path() / "args.txt";
    std::string answer = "/home/ana/odd $(name) 'quoted'.png";
    {
        std::ofstream s(bin / "zenity");
        // The script first saves its arguments, one per line. The dollar sign in its answer is
        // escaped for sh, so it prints the name literally instead of running it.
        s << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << args.string() << "'\n"
          << "printf '%s\\n' \"" << "/home/ana/odd \\$(name) 'quoted'.png" << "\"\n";
    }
    // Without the execute bit the script could not be started from PATH.
    fs::permissions(bin / "zenity", fs::perms::owner_all);
    // A pictures folder whose name would run a command if a shell ever saw it.
    fs::path hostile = dir.path() / "pics $(touch pwned) `touch pwned2`; touch pwned3";
    fs::create_directories(hostile);
    // Replaces the folder from SetUp before Ask; the check on --filename below relies on the
    // chooser reading the variable when it opens.
    setenv("XDG_PICTURES_DIR", hostile.c_str(), 1);
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    // Put in front so that this script is found before an installed zenity.
    setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);
    picker->chooser = ImagePicker::Chooser::Desktop;
    asker->Ask();
    EXPECT_EQ(picker->openChooser(), "zenity");
    // The program must have finished before PATH is restored and its saved arguments are read.
    picker->WaitForDesktopChooser();
    setenv("PATH", oldPath.c_str(), 1);
    Step();
    ASSERT_EQ(asker->answers.size(), 1u);
    EXPECT_EQ(ContentResolver::QueryDataColumn(asker->answers[0].uri), answer);
    std::ifstream in(args);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    // Matching one whole line shows the folder arrived as a single argument, with spaces, quotes
    // and semicolons neither split nor expanded.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "--filename=" + hostile.string() + "/"), lines.end());
    // A shell that ran the name would have created these files, so both likely working folders are
    // checked.
    for (const char* f : {"pwned", "pwned2", "pwned3"}) {
        EXPECT_FALSE(fs::exists(fs::current_path() / f)) << f;
        EXPECT_FALSE(fs::exists(dir.path() / f)) << f;
    }
}

TEST_F(ImagePickerTest, TheStoragePermissionIsLoggedAndTheGameGoesOn) {
    // The permission is reported as not granted, and asking for it leaves a log entry.
    EXPECT_FALSE(picker->CheckSelfPermission("android.permission.READ_EXTERNAL_STORAGE"));
    picker->RequestPermissions({"android.permission.READ_EXTERNAL_STORAGE"});
    EXPECT_TRUE(LogHas(*world, "android.permission.READ_EXTERNAL_STORAGE", LogLevel::Info));
}

}  // namespace
}  // namespace ct::test
