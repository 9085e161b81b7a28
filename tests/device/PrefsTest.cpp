// The preferences store on real files: round trips, unreadable files moved aside, failed saves that
// keep the old file, and a writer killed at random instants.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/device/AtomicFile.h"
#include "platform/prefs.h"
#include "support/TempDir.h"

using namespace ct;
namespace fs = std::filesystem;

namespace {

std::unique_ptr<World> QuietWorld(const std::string& dataDir = {}) {
    WorldOptions o;
    o.logToStderr = false;
    auto w = std::make_unique<World>(o);
    if (!dataDir.empty()) w->settings["data-dir"] = dataDir;
    return w;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> FilesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool LoggedError(const World& w, const std::string& part) {
    for (auto& e : w.log.Entries())
        if (e.level == LogLevel::Error && e.text.find(part) != std::string::npos) return true;
    return false;
}

}  // namespace

TEST(Prefs, ValuesComeBackInTheNextRunOnlyAfterSave) {
    test::TempDir dir;
    {
        auto w = QuietWorld(dir.path().string());
        Prefs& p = w->GetService<Prefs>();
        EXPECT_EQ(p.filePath(), dir.File("prefs.json"));
        p.SetInt("WeeklyReward_CurrentDay", 3);
        p.SetInt("negative", -2147483647 - 1);
        p.SetFloat("Color_R", 0.1f);
        p.SetString("WeeklyReward_LastDate", "2026-12-23 00:00:00");
        p.SetString("emoji", "🎁 Hari ke-1");
        p.SetString("replaced", "text");
        p.SetInt("replaced", 7);
        p.SetInt("gone", 1);
        p.DeleteKey("gone");
    }
    // Nothing was saved: the next run starts empty.
    EXPECT_FALSE(fs::exists(dir.File("prefs.json")));
    {
        auto w = QuietWorld(dir.path().string());
        Prefs& p = w->GetService<Prefs>();
        EXPECT_FALSE(p.HasKey("WeeklyReward_CurrentDay"));
        p.SetInt("WeeklyReward_CurrentDay", 3);
        p.SetInt("negative", -2147483647 - 1);
        p.SetFloat("Color_R", 0.1f);
        p.SetString("WeeklyReward_LastDate", "2026-12-23 00:00:00");
        p.SetString("emoji", "🎁 Hari ke-1");
        p.SetInt("replaced", 7);
        ASSERT_TRUE(p.Save());
    }
    auto w = QuietWorld(dir.path().string());
    Prefs& p = w->GetService<Prefs>();
    EXPECT_EQ(p.GetInt("WeeklyReward_CurrentDay"), 3);
    EXPECT_EQ(p.GetInt("negative"), -2147483647 - 1);
    EXPECT_EQ(p.GetFloat("Color_R"), 0.1f);
    EXPECT_EQ(p.GetString("WeeklyReward_LastDate"), "2026-12-23 00:00:00");
    EXPECT_EQ(p.GetString("emoji"), "🎁 Hari ke-1");
    EXPECT_EQ(p.GetInt("replaced"), 7);
    // A key of another type reads as the default.
    EXPECT_EQ(p.GetString("replaced", "none"), "none");
    EXPECT_EQ(p.GetFloat("WeeklyReward_CurrentDay", -1), -1);
    EXPECT_EQ(p.GetInt("absent", 42), 42);
    // The file is for people too: the short form of the float, the emoji as it is.
    std::string text = ReadAll(p.filePath());
    EXPECT_NE(text.find("\"Color_R\": 0.1"), std::string::npos) << text;
    EXPECT_NE(text.find("🎁"), std::string::npos) << text;
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"prefs.json"});
    EXPECT_TRUE(w->log.Entries().empty());
}

TEST(Prefs, DataFolderComesFromTheSettingThenXdgThenHome) {
    EXPECT_EQ(device::UserDataFolder("/given"), "/given");
    std::string saved = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    setenv("XDG_DATA_HOME", "/xdg/data", 1);
    EXPECT_EQ(device::UserDataFolder(""), "/xdg/data/cratertown");
    // A relative XDG_DATA_HOME is to be ignored, as the XDG rules say.
    setenv("XDG_DATA_HOME", "relative", 1);
    std::string home = std::getenv("HOME") ? std::getenv("HOME") : ".";
    EXPECT_EQ(device::UserDataFolder(""), home + "/.local/share/cratertown");
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
}

// Files that cannot be read back are kept beside the store under a new name, reported, and the
// store starts empty; the next save does not touch them.
TEST(Prefs, UnreadableFilesAreMovedAsideAndReported) {
    std::string big = "{\"strings\": {\"pad\": \"" + std::string(2 * 1024 * 1024, 'x') + "\"}}";
    std::string binary;
    for (int i = 0; i < 256; ++i) binary += static_cast<char>(i);
    struct Case {
        const char* name;
        std::string content;
        const char* cause;
    } cases[] = {
        {"empty", "", "is empty"},
        {"truncated", "{\"ints\": {\"WeeklyReward_CurrentDay\": 3", "is not JSON"},
        {"not JSON", "day=3\n", "is not JSON"},
        {"binary", binary, "is not JSON"},
        {"2 MB", big, "more than the limit of 1 MB"},
        {"an array", "[1, 2]", "does not hold a JSON object"},
        {"a group that is no object", "{\"ints\": [1]}", "\"ints\" is not an object"},
        {"a string among ints", "{\"ints\": {\"a\": \"3\"}}", "\"ints\".\"a\" is not an integer"},
        {"a fraction among ints", "{\"ints\": {\"a\": 1.5}}", "\"ints\".\"a\" is not an integer"},
        {"an int out of range", "{\"ints\": {\"a\": 99999999999}}", "\"ints\".\"a\" is out of range"},
        {"a string among floats", "{\"floats\": {\"R\": \"red\"}}", "\"floats\".\"R\" is not a number"},
        {"a number among strings", "{\"strings\": {\"d\": 5}}", "\"strings\".\"d\" is not a string"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        std::string path = dir.Write("prefs.json", c.content);
        auto w = QuietWorld(dir.path().string());
        Prefs& p = w->GetService<Prefs>();
        EXPECT_FALSE(p.HasKey("WeeklyReward_CurrentDay"));
        ASSERT_FALSE(p.movedAside().empty());
        EXPECT_EQ(fs::path(p.movedAside()).parent_path(), dir.path());
        EXPECT_EQ(fs::path(p.movedAside()).filename().string().rfind("prefs.json.corrupt-", 0), 0u);
        EXPECT_EQ(ReadAll(p.movedAside()), c.content);
        EXPECT_FALSE(fs::exists(path));
        EXPECT_TRUE(LoggedError(*w, "Preferences file " + path + " "));
        EXPECT_TRUE(LoggedError(*w, c.cause)) << w->log.Entries().at(0).text;
        EXPECT_TRUE(LoggedError(*w, p.movedAside()));

        p.SetInt("WeeklyReward_CurrentDay", 1);
        ASSERT_TRUE(p.Save());
        EXPECT_EQ(ReadAll(p.movedAside()), c.content);
        EXPECT_EQ(FilesIn(dir.path()).size(), 2u);
    }
}

TEST(Prefs, TwoUnreadableFilesInOneSecondKeepBoth) {
    test::TempDir dir;
    dir.Write("prefs.json", "first");
    auto w1 = QuietWorld(dir.path().string());
    std::string first = w1->GetService<Prefs>().movedAside();
    dir.Write("prefs.json", "second");
    auto w2 = QuietWorld(dir.path().string());
    std::string second = w2->GetService<Prefs>().movedAside();
    ASSERT_NE(first, second);
    EXPECT_EQ(ReadAll(first), "first");
    EXPECT_EQ(ReadAll(second), "second");
}

// Each step of a save fails as the system would fail it: the save says so, names the file and the
// reason, the old file is as it was and loads, no temporary file stays, and the values wait in
// memory for a save that works.
TEST(Prefs, AFailedSaveKeepsTheOldFileAndTheValues) {
    struct Case {
        const char* step;
        int err;
    } cases[] = {{"open", EACCES}, {"write", ENOSPC}, {"fsync", EIO}, {"close", EIO}, {"rename", EROFS}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        test::TempDir dir;
        auto w = QuietWorld(dir.path().string());
        Prefs& p = w->GetService<Prefs>();
        p.SetInt("WeeklyReward_CurrentDay", 2);
        ASSERT_TRUE(p.Save());
        std::string before = ReadAll(p.filePath());

        p.SetInt("WeeklyReward_CurrentDay", 3);
        p.SetFaultHook([&](std::string_view step) { return step == c.step ? c.err : 0; });
        EXPECT_FALSE(p.Save());
        EXPECT_TRUE(LoggedError(*w, "Preferences not saved to " + p.filePath()));
        EXPECT_TRUE(LoggedError(*w, std::strerror(c.err)));
        EXPECT_EQ(ReadAll(p.filePath()), before);
        EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"prefs.json"});
        EXPECT_EQ(p.GetInt("WeeklyReward_CurrentDay"), 3);
        EXPECT_EQ(QuietWorld(dir.path().string())->GetService<Prefs>().GetInt("WeeklyReward_CurrentDay"), 2);

        p.SetFaultHook({});
        EXPECT_TRUE(p.Save());
        EXPECT_EQ(QuietWorld(dir.path().string())->GetService<Prefs>().GetInt("WeeklyReward_CurrentDay"), 3);
    }
}

// A folder flush that fails comes after the rename: the new file is there, but the save cannot
// promise it survives a power cut, so it is not reported as done.
TEST(Prefs, AFailedFolderFlushIsNotReportedAsDone) {
    test::TempDir dir;
    auto w = QuietWorld(dir.path().string());
    Prefs& p = w->GetService<Prefs>();
    p.SetInt("a", 1);
    p.SetFaultHook([](std::string_view step) { return step == "fsync-folder" ? EIO : 0; });
    EXPECT_FALSE(p.Save());
    EXPECT_TRUE(LoggedError(*w, dir.path().string()));
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"prefs.json"});
}

// A real failure, not an injected one: the file-size limit makes write() fail with EFBIG, as a full
// disk fails it with ENOSPC.
TEST(Prefs, AWriteTheSystemRefusesKeepsTheOldFile) {
    test::TempDir dir;
    auto w = QuietWorld(dir.path().string());
    Prefs& p = w->GetService<Prefs>();
    p.SetString("pad", std::string(100, 'a'));
    ASSERT_TRUE(p.Save());
    std::string before = ReadAll(p.filePath());
    p.SetString("pad", std::string(64 * 1024, 'b'));

    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool saved = p.Save();
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved);
    EXPECT_TRUE(LoggedError(*w, std::strerror(EFBIG)));
    EXPECT_EQ(ReadAll(p.filePath()), before);
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"prefs.json"});
    EXPECT_TRUE(p.Save());
    EXPECT_EQ(QuietWorld(dir.path().string())->GetService<Prefs>().GetString("pad"), std::string(64 * 1024, 'b'));
}

// A child saves in a loop, each state self-consistent (every key holds the same counter), and says
// after each save that it is done; the parent kills it at a random instant. Every time, the file
// loads whole, to the last state reported done or the one after it.
TEST(Prefs, AWriterKilledAtAnyInstantLeavesAWholeState) {
    // A kill tests what the sequence of writes and renames leaves, not what reaches the platters,
    // so the folder is in memory where there is one: a disk's flush (tens of milliseconds here)
    // would allow only a few dozen rounds in the time.
    std::optional<test::TempDir> shm;
    if (fs::is_directory("/dev/shm")) shm.emplace(fs::path("/dev/shm"));
    test::TempDir disk;
    const test::TempDir& dir = shm ? *shm : disk;
    std::mt19937 rng(20261223);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    int counter = 0, rounds = 0, killedMidWay = 0;
    for (; rounds < 300 && std::chrono::steady_clock::now() < deadline; ++rounds) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        int start = counter;
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            auto w = QuietWorld(dir.path().string());
            Prefs& p = w->GetService<Prefs>();
            for (int n = start + 1;; ++n) {
                p.SetInt("counter", n);
                p.SetString("echo", std::to_string(n));
                p.SetString("pad", std::string(16 * 1024 + n % 997, static_cast<char>('a' + n % 26)));
                p.SetFloat("half", n / 2.0f);
                if (!p.Save()) _exit(3);
                char b = 1;
                if (write(fds[1], &b, 1) != 1) _exit(4);
            }
        }
        close(fds[1]);
        // Wait for a random number of finished saves, then spin a random while: the kill lands
        // anywhere in a save, between saves or before the first.
        int acknowledged = 0;
        for (int want = static_cast<int>(rng() % 3); acknowledged < want; ++acknowledged) {
            char b;
            if (read(fds[0], &b, 1) != 1) break;
        }
        volatile unsigned spin = 0;
        for (unsigned i = 0, n = rng() % 200000; i < n; ++i) spin = spin + i;
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself: " << status;
        // Every save the writer finished before it died, reported or not yet read.
        int finished = acknowledged;
        for (char b; read(fds[0], &b, 1) == 1;) ++finished;
        close(fds[0]);

        auto w = QuietWorld(dir.path().string());
        Prefs& p = w->GetService<Prefs>();
        ASSERT_TRUE(p.movedAside().empty()) << "round " << rounds << ": " << w->log.Entries().at(0).text;
        int n = p.GetInt("counter", 0);
        // The last finished save, or the one the kill cut short if its rename had happened.
        ASSERT_GE(n, start + finished) << "round " << rounds << " lost a save reported as done";
        ASSERT_LE(n, start + finished + 1) << "round " << rounds;
        if (n > start + finished) ++killedMidWay;
        if (n > 0) {
            ASSERT_EQ(p.GetString("echo"), std::to_string(n));
            ASSERT_EQ(p.GetString("pad"), std::string(16 * 1024 + n % 997, static_cast<char>('a' + n % 26)));
            ASSERT_EQ(p.GetFloat("half"), n / 2.0f);
        }
        counter = n;
        // What a killed save left behind is swept at the next start.
        for (auto& name : FilesIn(dir.path())) ASSERT_EQ(name, "prefs.json");
    }
    EXPECT_GE(rounds, 50);
    RecordProperty("rounds", rounds);
    RecordProperty("savesAfterTheLastAcknowledged", killedMidWay);
}
