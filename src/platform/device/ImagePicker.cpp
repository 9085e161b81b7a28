// The picture chooser of a desktop: zenity or kdialog when installed (run from an argument
// vector, never through a shell, so a folder name cannot become a command), else an in-game
// browser of the pictures folder with thumbnails. Files dropped onto the window answer too.
#include <SDL.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>

#include "platform/render.h"
#include "platform/storage.h"
#include "platform/ui.h"

// Asks the player for a picture and reports the choice to the component that asked, in the style
// of an Android activity result. StartActivityForResult records one open request and starts either
// a child process or the in-game pages. Answers from the child, a click, a script or a drop onto
// an open chooser meet in Impl::Finish, which queues a Delivery and closes the chooser. BeginFrame
// polls the child and then hands the queued deliveries to their receivers, so nobody is called
// back from inside a click or a drop. It must therefore run regularly for an answer to arrive.
extern char** environ;

namespace fs = std::filesystem;

namespace ct {

namespace {

constexpr int PAGE_SIZE = 8;
constexpr int THUMB_W = 200, THUMB_H = 140;

std::string FileUri(const std::string& path) {
    static const char* HEX = "0123456789ABCDEF";
    std::string r = "file://";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            r += static_cast<char>(c);
        } else {
            r += '%';
            r += HEX[c >> 4];
            r += HEX[c & 15];
        }
    }
    return r;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsPictureName(const std::string& name) {
    std::string ext = fs::path(name).extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".png" || ext == ".jpg" || ext == ".jpeg";
}

// A picture shrunk to fit THUMB_W × THUMB_H, each pixel the average of the pixels it covers.
std::shared_ptr<Texture2D> Thumbnail(const std::string& path) {
    DecodedImage img;
    std::string error;
    if (!ImageCodec::DecodeFile(path, img, error)) return nullptr;
    // The 1.0 keeps small pictures from being enlarged. For 800×400 the ratios are 0.25 and 0.35,
    // so 0.25 wins and the thumbnail is 200×100.
    float scale = std::min({1.0f, static_cast<float>(THUMB_W) / img.width, static_cast<float>(THUMB_H) / img.height});
    int w = std::max(1, static_cast<int>(img.width * scale)), h = std::max(1, static_cast<int>(img.height * scale));
    auto t = std::make_shared<Texture2D>(w, h);
    auto& out = t->rawData();
    for (int y = 0; y < h; ++y) {
        int y0 = y * img.height / h, y1 = std::max(y0 + 1, (y + 1) * img.height / h);
        for (int x = 0; x < w; ++x) {
            int x0 = x * img.width / w, x1 = std::max(x0 + 1, (x + 1) * img.width / w);
            uint32_t sum[4] = {0, 0, 0, 0}, n = 0;
            // Samples a grid inside the covered block to bound the work for large pictures. At
            // 1600×800 a thumbnail pixel covers 8×8 source pixels, the step is 2, and 16 samples
            // are averaged. Each block is at least one pixel wide and high, so n is not 0.
            for (int sy = y0; sy < y1; sy += std::max(1, (y1 - y0) / 4))
                for (int sx = x0; sx < x1; sx += std::max(1, (x1 - x0) / 4)) {
                    const uint8_t* p = &img.rgba[(static_cast<size_t>(sy) * img.width + sx) * 4];
                    for (int c = 0; c < 4; ++c) sum[c] += p[c];
                    ++n;
                }
            for (int c = 0; c < 4; ++c) out[(static_cast<size_t>(y) * w + x) * 4 + c] = static_cast<uint8_t>(sum[c] / n);
        }
    }
    t->Apply();
    t->name = fs::path(path).filename().string();
    return t;
}

}  // namespace

// Turns a file URI back into a path. The cuts at 16 and 7 characters drop the scheme and host but
// keep the slash that starts the path. A plain absolute path comes back unchanged, without percent
// decoding, and other input gives an empty string.
std::string ContentResolver::QueryDataColumn(const std::string& uri) {
    std::string rest;
    if (uri.rfind("file://localhost/", 0) == 0) rest = uri.substr(16);
    else if (uri.rfind("file:///", 0) == 0) rest = uri.substr(7);
    else if (!uri.empty() && uri[0] == '/') return uri;
    else return {};
    std::string path;
    for (size_t i = 0; i < rest.size(); ++i) {
        // Decodes only a percent sign followed by two hex digits, so "%20" becomes a space; a
        // stray or cut-off "%4" is kept as it stands.
        if (rest[i] == '%' && i + 2 < rest.size() && HexValue(rest[i + 1]) >= 0 && HexValue(rest[i + 2]) >= 0) {
            path += static_cast<char>(HexValue(rest[i + 1]) * 16 + HexValue(rest[i + 2]));
            i += 2;
        } else {
            path += rest[i];
        }
    }
    return path;
}

struct ImagePicker::Impl {
    World& world;
    struct Request {
        Ref<Component> caller;
        int requestCode = 0;
        std::string chooser;
    };
    struct Delivery {
        Ref<Component> to;
        int requestCode = 0;
        std::optional<std::string> path;  // none: dismissed
    };
    std::optional<Request> open;
    // Outlives the request, so a picture dropped with no chooser open can go to whoever asked
    // last, under the same request code.
    Ref<Component> lastCaller;
    int lastRequestCode = 1;
    // Answers waiting for the next BeginFrame.
    std::vector<Delivery> due;

    pid_t child = -1;
    int childOut = -1;
    std::string childText;

    Ref<GameObject> ui;
    std::vector<std::string> listing;
    int page = 0;
    int dropListener = 0;

    explicit Impl(World& w) : world(w) {}

    void StopChild() {
        // The test matters: kill with -1 would signal every process it may reach. Waiting after
        // the signal reaps the child, so no zombie is left, and blocks until it has gone.
        if (child > 0) {
            ::kill(child, SIGTERM);
            ::waitpid(child, nullptr, 0);
        }
        if (childOut >= 0) ::close(childOut);
        child = -1;
        childOut = -1;
        childText.clear();
    }

    void CloseChooser() {
        StopChild();
        if (ui) world.Destroy(ui.get());
        ui = nullptr;
        open.reset();
    }

    // The delivery is queued first because CloseChooser clears open, which holds the caller and
    // the code. With no request open the call does nothing, so a second answer is ignored.
    void Finish(std::optional<std::string> path) {
        if (!open) return;
        due.push_back({open->caller, open->requestCode, std::move(path)});
        CloseChooser();
    }

    bool SpawnDesktop(const std::string& program, const std::string& folder) {
        std::vector<std::string> args;
        std::string name = fs::path(program).filename().string();
        if (name == "kdialog") {
            args = {program, "--title", "Choose a picture", "--getopenfilename", folder, "image/png image/jpeg"};
        } else {
            args = {program, "--file-selection", "--title=Choose a picture", "--filename=" + folder + "/",
                    "--file-filter=Pictures | *.png *.PNG *.jpg *.JPG *.jpeg *.JPEG"};
        }
        // argv points into the strings of args, so it is filled only once args is complete, and
        // args must stay unchanged until the spawn. The closing null ends the list.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int fds[2];
        // With O_CLOEXEC the chooser inherits only the copy made as its standard output. The
        // parent must also close its own write end after the spawn, or read would not report the
        // end of the output.
        if (::pipe2(fds, O_CLOEXEC) != 0) return false;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&fa, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        pid_t pid = -1;
        // Returns the error code itself instead of setting errno, hence strerror(rc) below.
        int rc = posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        ::close(fds[1]);
        if (rc != 0) {
            ::close(fds[0]);
            world.log.Warning("Image picker: " + program + " could not be started: " + std::strerror(rc));
            return false;
        }
        ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
        child = pid;
        childOut = fds[0];
        return true;
    }

    // Reads what the chooser printed; at its end, its answer: the chosen file or nothing.
    void PollChild(bool wait) {
        // With wait false this must not hold up the frame: the pipe is non-blocking and waitpid
        // gets WNOHANG.
        if (child <= 0) return;
        char buf[4096];
        for (;;) {
            ssize_t n = ::read(childOut, buf, sizeof buf);
            if (n > 0) {
                childText.append(buf, static_cast<size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            // A caller prepared to wait switches the pipe to blocking, so the next read sleeps
            // until output or the end arrives instead of spinning.
            if (n < 0 && errno == EAGAIN && wait) {
                int flags = ::fcntl(childOut, F_GETFL);
                ::fcntl(childOut, F_SETFL, flags & ~O_NONBLOCK);
                continue;
            }
            break;
        }
        int status = 0;
        pid_t r = ::waitpid(child, &status, wait ? 0 : WNOHANG);
        // The chooser is still running; childText keeps what has come so far for the next call.
        if (r == 0) return;
        ::close(childOut);
        // Cleared before Finish, whose StopChild would otherwise signal and wait for a process
        // already reaped.
        child = -1;
        childOut = -1;
        std::string path;
        for (char c : childText) {
            if (c == '\n') break;
            path += c;
        }
        childText.clear();
        // Needs a normal exit with status 0 and a non-empty first line. Anything else, including a
        // cancelled dialog or a crash, counts as dismissed.
        if (r > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 && !path.empty()) Finish(path);
        else Finish(std::nullopt);
    }

    // ---- the in-game browser ----

    GameObject* Element(const std::string& name, GameObject* parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pos, Vec2 size) {
        GameObject* go = world.CreateGameObject(name, &parent->transform);
        go->SetLayer(LAYER_UI);
        auto* rt = go->AddComponent<RectTransform>();
        rt->anchorMin = anchorMin;
        rt->anchorMax = anchorMax;
        rt->anchoredPosition = pos;
        rt->sizeDelta = size;
        return go;
    }
    Text* Label(GameObject* parent, const std::string& name, const std::string& text, int size, Vec2 pos, Vec2 box,
                TextAnchor align = TextAnchor::MiddleCenter) {
        GameObject* go = Element(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, pos, box);
        auto* t = go->AddComponent<Text>();
        t->text = text;
        t->fontSize = size;
        t->alignment = align;
        t->color = Color::White();
        return t;
    }
    Button* MakeButton(GameObject* parent, const std::string& name, const std::string& caption, Vec2 pos, Vec2 size) {
        GameObject* go = Element(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, pos, size);
        auto* img = go->AddComponent<Image>();
        img->color = {0.25f, 0.3f, 0.38f, 1};
        img->cornerRadius = 8;
        auto* b = go->AddComponent<Button>();
        if (!caption.empty()) Label(go, "Label", caption, 20, {0, 0}, size);
        return b;
    }

    // Lists the folder once per opening; turning pages works on this list and does not read the
    // folder again.
    void BuildBrowser() {
        std::string folder = Storage::PicturesFolder();
        listing.clear();
        for (const std::string& f : Storage::ListFiles(folder, ""))
            if (IsPictureName(f)) listing.push_back(f);
        page = 0;
        world.log.Info("Image picker: the in-game picture browser stands in for the phone's gallery (" +
                       std::to_string(listing.size()) + " pictures in " + folder + ")");
        ShowPage();
    }

    // Rebuilds the whole browser for the current page, replacing the previous one. Thumbnails are
    // decoded here, at most PAGE_SIZE of them, so each page turn repeats that work.
    void ShowPage() {
        if (ui) world.Destroy(ui.get());
        std::string folder = Storage::PicturesFolder();
        GameObject* root = world.CreateGameObject("ImagePicker");
        root->SetLayer(LAYER_UI);
        auto* canvas = root->AddComponent<Canvas>();
        canvas->sortingOrder = 1000;
        ui = root;
        GameObject* shade = Element("Shade", root, {0, 0}, {1, 1}, {0, 0}, {0, 0});
        shade->AddComponent<Image>()->color = {0, 0, 0, 0.7f};
        GameObject* panel = Element("Panel", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1000, 640});
        auto* bg = panel->AddComponent<Image>();
        bg->color = {0.12f, 0.14f, 0.18f, 0.97f};
        bg->cornerRadius = 14;
        Label(panel, "Title", "Choose a picture", 30, {0, 285}, {960, 44});
        Label(panel, "Notice", "In-game picture browser — stands in for the phone's gallery", 16, {0, 252}, {960, 24})->color =
            {1, 0.85f, 0.4f, 1};
        Label(panel, "Folder", folder, 14, {0, 228}, {960, 22})->color = {0.75f, 0.8f, 0.85f, 1};
        // Rounds up: 17 pictures make (17 + 7) / 8 = 3 pages, and an empty list still has one. The
        // clamp lets the Previous and Next buttons change page without checking the ends.
        int pages = std::max(1, static_cast<int>((listing.size() + PAGE_SIZE - 1) / PAGE_SIZE));
        page = std::clamp(page, 0, pages - 1);
        if (listing.empty()) Label(panel, "Empty", "No PNG or JPEG pictures in this folder", 22, {0, 20}, {900, 40});
        for (int i = 0; i < PAGE_SIZE; ++i) {
            size_t index = static_cast<size_t>(page * PAGE_SIZE + i);
            if (index >= listing.size()) break;
            const std::string path = listing[index];
            int col = i % 4, row = i / 4;
            // Four columns at x = -345, -115, 115 and 345, and two rows at y = 95 and -130, which
            // leaves small gaps between cells of 220×210.
            Vec2 pos{-345.0f + col * 230.0f, 95.0f - row * 225.0f};
            Button* cell = MakeButton(panel, "Picture " + std::to_string(i), "", pos, {220, 210});
            GameObject* thumbObj = Element("Thumbnail", cell->gameObject(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 18}, {THUMB_W, THUMB_H});
            auto* raw = thumbObj->AddComponent<RawImage>();
            // Lets clicks on the thumbnail reach the button underneath.
            raw->raycastTarget = false;
            if (auto t = Thumbnail(path)) {
                raw->texture = t;
                // Unlike Thumbnail, this may enlarge: a 50×50 texture gets the factor min(4, 2.8)
                // and is shown at 140×140.
                float s = std::min(static_cast<float>(THUMB_W) / t->width(), static_cast<float>(THUMB_H) / t->height());
                thumbObj->GetComponent<RectTransform>()->sizeDelta = {t->width() * s, t->height() * s};
            } else {
                // A picture that cannot be decoded gets a reddish box but can still be chosen.
                raw->color = {0.4f, 0.2f, 0.2f, 1};
            }
            Label(cell->gameObject(), "Name", fs::path(path).filename().string(), 14, {0, -80}, {210, 36});
            // The path is captured by value because the listener runs long after this loop has
            // ended.
            cell->onClick.AddListener([this, path] { Finish(path); });
        }
        Label(panel, "Page", std::to_string(page + 1) + " / " + std::to_string(pages), 18, {0, -285}, {200, 40});
        MakeButton(panel, "Previous", "◀ Previous", {-300, -285}, {180, 50})->onClick.AddListener([this] {
            --page;
            ShowPage();
        });
        MakeButton(panel, "Next", "Next ▶", {-100, -285}, {180, 50})->onClick.AddListener([this] {
            ++page;
            ShowPage();
        });
        MakeButton(panel, "Cancel", "Cancel", {360, -285}, {180, 50})->onClick.AddListener([this] { Finish(std::nullopt); });
    }
};

std::unique_ptr<ImagePicker> ImagePicker::CreateService(World& w) { return std::make_unique<ImagePicker>(w); }

ImagePicker::ImagePicker(World& w) : impl_(std::make_unique<Impl>(w)) {
    // Created before this service, so it outlives it.
    RenderService& render = w.GetService<RenderService>();
    impl_->dropListener = render.AddEventListener([this](const void* ev) {
        const auto* e = static_cast<const SDL_Event*>(ev);
        if (e->type != SDL_DROPFILE || !e->drop.file) return;
        // SDL hands over the string with the event, so it is copied and then released with
        // SDL_free.
        std::string path = e->drop.file;
        SDL_free(e->drop.file);
        Drop(path);
    });
}

ImagePicker::~ImagePicker() {
    // Ends a running chooser, then removes the listener, which holds a pointer to this object and
    // must not be called after it is gone.
    impl_->StopChild();
    if (auto* r = impl_->world.FindService<RenderService>()) r->RemoveEventListener(impl_->dropListener);
}

// Searches all of PATH for zenity before trying kdialog, so zenity wins wherever it is. For
// "/usr/bin:/bin" the pieces start at 0 and 9; then start becomes 14, past the length of 13, and
// the search ends. Returns an empty string when neither is found.
std::string ImagePicker::FindDesktopChooser() {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (const char* program : {"zenity", "kdialog"}) {
        size_t start = 0;
        while (start <= dirs.size()) {
            size_t end = dirs.find(':', start);
            if (end == std::string::npos) end = dirs.size();
            std::string dir = dirs.substr(start, end - start);
            if (!dir.empty()) {
                std::string full = (fs::path(dir) / program).string();
                if (::access(full.c_str(), X_OK) == 0) return full;
            }
            start = end + 1;
        }
    }
    return {};
}

// Only one request can be open. A new one closes the earlier chooser through CloseChooser and not
// Finish, so the earlier caller gets no result.
void ImagePicker::StartActivityForResult(Component* caller, const Intent& intent, int requestCode) {
    Impl& m = *impl_;
    if (intent.action != Intent::ACTION_PICK) {
        m.world.log.Warning("Image picker: only " + std::string(Intent::ACTION_PICK) + " is understood, not " + intent.action);
        return;
    }
    m.CloseChooser();
    m.open = Impl::Request{caller, requestCode, {}};
    m.lastCaller = caller;
    m.lastRequestCode = requestCode;
    RenderService* render = m.world.FindService<RenderService>();
    // Auto picks the desktop program only when there is a visible window. A missing program or a
    // failed start falls through to the in-game browser, even when Desktop was asked for.
    bool desktop = chooser == Chooser::Desktop ||
                   (chooser == Chooser::Auto && render && render->hasWindow() && !render->isOffscreen());
    if (desktop) {
        std::string program = FindDesktopChooser();
        if (!program.empty() && m.SpawnDesktop(program, Storage::PicturesFolder())) {
            m.open->chooser = fs::path(program).filename().string();
            m.world.log.Info("Image picker: " + m.open->chooser + " is choosing a picture");
            return;
        }
    }
    m.open->chooser = "in-game";
    m.BuildBrowser();
}

bool ImagePicker::isOpen() const { return impl_->open.has_value(); }
std::string ImagePicker::openChooser() const { return impl_->open ? impl_->open->chooser : std::string(); }
// The list from the last time the browser was built; closing the chooser does not empty it.
std::vector<std::string> ImagePicker::InGameListing() const { return impl_->listing; }

// Takes the path as given, without checking that the file exists. True means the answer was
// queued, not that the caller has received it.
bool ImagePicker::Answer(const std::string& path) {
    if (!impl_->open) return false;
    impl_->Finish(path);
    return true;
}

bool ImagePicker::Dismiss() {
    if (!impl_->open) return false;
    impl_->Finish(std::nullopt);
    return true;
}

// Answers the open chooser if there is one. Otherwise the picture goes to the last caller, or
// failing that to the first active component that can receive results, with request code 1 if
// nobody has asked before.
void ImagePicker::Drop(const std::string& path) {
    Impl& m = *impl_;
    m.world.log.Info("Picture dropped onto the window: " + path);
    if (m.open) {
        m.Finish(path);
        return;
    }
    Ref<Component> to = m.lastCaller;
    if (!to) {
        for (Component* c : m.world.AllComponents())
            if (!c->IsDestroying() && c->isActiveAndEnabled() && dynamic_cast<IActivityResultReceiver*>(c)) {
                to = c;
                break;
            }
    }
    if (!to) {
        m.world.log.Warning("Picture dropped onto the window, but nothing in this scene takes pictures");
        return;
    }
    m.due.push_back({to, m.lastRequestCode, path});
}

// Blocks until the desktop program ends and queues its answer; BeginFrame still has to deliver it.
// Returns at once when no such program is running.
void ImagePicker::WaitForDesktopChooser() { impl_->PollChild(true); }

bool ImagePicker::CheckSelfPermission(const std::string&) const { return false; }

void ImagePicker::RequestPermissions(const std::vector<std::string>& permissions) {
    for (const std::string& p : permissions)
        impl_->world.log.Info("Permission " + p +
                              " has no desktop counterpart: pictures are read with the player's own file rights");
}

void ImagePicker::BeginFrame() {
    Impl& m = *impl_;
    // Polled first, so an answer found now is delivered in this same frame.
    m.PollChild(false);
    // The in-game browser went away with its scene: nobody is choosing any more.
    if (m.open && m.open->chooser == "in-game" && !m.ui) m.Finish(std::nullopt);
    // Works on a list of its own, because a receiver may open a new chooser or cause another
    // delivery while the loop runs. Such additions wait for the next frame.
    auto due = std::move(m.due);
    m.due.clear();
    for (Impl::Delivery& d : due) {
        Component* c = d.to.get();
        auto* receiver = dynamic_cast<IActivityResultReceiver*>(c);
        // A component that has gone gives a null pointer, and dynamic_cast of null is null, so the
        // first test protects the second.
        if (!receiver || c->IsDestroying()) continue;
        m.world.RunHook(c, "OnActivityResult", [&] {
            if (d.path) {
                Intent answer{Intent::ACTION_PICK, "image/*", FileUri(fs::absolute(*d.path).lexically_normal().string())};
                receiver->OnActivityResult(d.requestCode, RESULT_OK, &answer);
            } else {
                receiver->OnActivityResult(d.requestCode, RESULT_CANCELED, nullptr);
            }
        });
    }
}

// ---- script actions ----------------------------------------------------------------------------

namespace {

// pick-image PATH | pick-image cancel: answers the open chooser as the player would.
void ActionPickImage(ScriptEnv& env, const ScriptLine& l) {
    if (l.args.empty()) throw ScriptError("pick-image: missing argument 1 (a picture's path, or cancel)");
    std::string arg = l.args[0];
    // Dropped before the argument is used, or it would spoil both the comparison with cancel and
    // the file name.
    if (!arg.empty() && arg[0] == '\x01') arg = arg.substr(1);
    ImagePicker& picker = env.world.GetService<ImagePicker>();
    // Stops the script with an error, where Answer and Dismiss alone would just return false.
    if (!picker.isOpen()) throw ScriptError("pick-image: no picture chooser is open");
    if (arg == "cancel") {
        env.world.log.Info("pick-image: the script dismisses the picture chooser");
        picker.Dismiss();
        return;
    }
    fs::path p(arg);
    // Relative paths count from the script's base folder: "a.png" with base "tests" becomes
    // "tests/a.png".
    if (p.is_relative() && !env.baseDir.empty()) p = fs::path(env.baseDir) / p;
    env.world.log.Info("pick-image: the script answers the picture chooser with " + p.string());
    picker.Answer(p.string());
}

}  // namespace

// Registers the action while static objects are set up, so no other code has to call
// ActionPickImage by name.
static const bool ct_script_action_pick_image [[maybe_unused]] = ScriptActions::Get().Register("pick-image", ActionPickImage);

}  // namespace ct
