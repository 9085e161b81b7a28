/*
 * Connects the world to a window or an off-screen picture: it opens the backend, passes on window
 * events, draws frames and takes screenshots. A frame runs BeginFrame, Render, EndFrame: the first
 * clears drawnThisFrame_, DrawFrame sets it, and the last shows the picture. That flag and
 * inFrame_ decide whether a screenshot is written at once or waits in pendingCaptures_. The
 * backend's context is made current before GL work, so calls can come between those of other
 * contexts. RunWindowLoop polls events, steps the world and holds the pace.
 */
#include <algorithm>
#include <chrono>
#include <set>
#include <cstdio>
#include <fstream>

#include "GLBackend.h"
#include "platform/prefs.h"

namespace ct {

namespace {
WindowOptions OffscreenOptions() {
    WindowOptions o;
    o.offscreen = true;
    return o;
}

// An off-screen picture for screenshots when no window was opened.
bool EnsureCaptureTarget(RenderService& rs) {
    if (rs.hasWindow()) return true;
    if (!rs.OpenWindow(OffscreenOptions())) return false;
    // Render then skips frames without a waiting screenshot, so a run that opened no window does
    // not draw each frame for nothing.
    rs.backend()->onDemand = true;
    return true;
}
}  // namespace

RenderService::RenderService(World& w) : world_(w) {}

RenderService::~RenderService() { CloseWindow(); }

std::unique_ptr<RenderService> RenderService::CreateService(World& w) { return std::make_unique<RenderService>(w); }

bool RenderService::OpenWindow(const WindowOptions& options) {
    // A backend that a screenshot had opened is kept, whatever the options say, and from now on
    // draws each frame.
    if (backend_) {
        backend_->onDemand = false;
        return true;
    }
    auto b = std::make_unique<Backend>();
    b->world = &world_;
    b->level = quality_;
    b->autoQuality = !qualityChosen_;
    if (!b->Init(options, world_.log)) return false;
    // Stored after Init succeeded, so a failure leaves the service without a window and OpenWindow
    // can be tried again.
    backend_ = std::move(b);
    // Init may have picked another level when none was chosen, so it is read back.
    quality_ = backend_->level;
    ++contextGeneration_;
    // The level picked for this machine is kept, so that the next start begins with it.
    if (qualityInPrefs_ && !qualitySaved_ && !qualityChosen_) SaveQuality();
    return true;
}

void RenderService::CloseWindow() {
    if (!backend_) return;
    backend_->Shutdown();
    backend_.reset();
}

bool RenderService::hasWindow() const { return backend_ != nullptr; }
bool RenderService::softwareRenderer() const { return backend_ && backend_->software; }

void RenderService::SetQuality(QualityLevel level, bool remember) {
    quality_ = level;
    qualityChosen_ = true;
    if (remember) SaveQuality();
    if (!backend_) return;
    backend_->MakeCurrent();
    backend_->level = level;
    backend_->quality = QualitySettings::For(level);
    backend_->ApplyQuality();
}

void RenderService::RememberQualityInPrefs() {
    // To be called before OpenWindow if the saved level is to count from the start; SaveQuality
    // does nothing until this has been called.
    qualityInPrefs_ = true;
    Prefs& prefs = world_.GetService<Prefs>();
    if (!prefs.HasKey(QUALITY_PREF)) return;
    std::string saved = prefs.GetString(QUALITY_PREF);
    auto names = EnumNames(QualityLevel{});
    // The position in the name list is taken as the enum's value, so the two must keep one order.
    auto it = std::find(names.begin(), names.end(), saved);
    if (it == names.end()) {
        world_.log.Warning("Preferences: " + std::string(QUALITY_PREF) + " '" + saved +
                           "' is not Low, Medium or High; the level is picked from the renderer");
        return;
    }
    qualitySaved_ = true;
    SetQuality(static_cast<QualityLevel>(it - names.begin()));
}

void RenderService::SaveQuality() {
    if (!qualityInPrefs_) return;
    Prefs& prefs = world_.GetService<Prefs>();
    prefs.SetString(QUALITY_PREF, EnumNames(QualityLevel{})[static_cast<size_t>(quality_)]);
    // A failed save leaves this false, so a later OpenWindow may try again.
    qualitySaved_ = prefs.Save();
}

void RenderService::FinishBatchBuilds() {
    if (!backend_) return;
    backend_->MakeCurrent();
    backend_->batcher.FinishBuilds(0.5f);
}
bool RenderService::isOffscreen() const { return backend_ && backend_->offscreen; }
int RenderService::width() const { return backend_ ? backend_->width : 1280; }
int RenderService::height() const { return backend_ ? backend_->height : 720; }

bool RenderService::isFullscreen() const {
    // The mask shares a bit with SDL's plain full-screen flag, so either kind counts.
    return backend_ && !backend_->offscreen && (SDL_GetWindowFlags(backend_->window) & SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void RenderService::SetFullscreen(bool on) {
    if (!backend_ || backend_->offscreen) return;
    SDL_SetWindowFullscreen(backend_->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    backend_->UpdateSize();
}

bool RenderService::PollEvents() {
    if (backend_) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            // Not cleared here, so once a quit has been asked for PollEvents keeps returning
            // false.
            if (e.type == SDL_QUIT) quitRequested_ = true;
            // F11 is the desktop's full-screen key in every program; the game has no other use for it.
            if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F11 && !e.key.repeat) SetFullscreen(!isFullscreen());
            if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) quitRequested_ = true;
            if (e.type == SDL_WINDOWEVENT &&
                (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED))
                backend_->UpdateSize();
            // Copy the list: a listener may add or remove listeners.
            auto listeners = eventListeners_;
            // A listener removed during this event may still be called for it, as the copy holds
            // it. The pointer is good just during the call.
            for (auto& [id, fn] : listeners) fn(&e);
        }
    }
    return !quitRequested_;
}

int RenderService::AddEventListener(std::function<void(const void*)> listener) {
    // Listeners and overlays draw ids from one counter, so an id from one list does not match in
    // the other.
    int id = nextId_++;
    eventListeners_.emplace_back(id, std::move(listener));
    return id;
}

void RenderService::RemoveEventListener(int id) {
    std::erase_if(eventListeners_, [id](auto& p) { return p.first == id; });
}

int RenderService::AddOverlayPass(std::function<void(int, int)> pass) {
    int id = nextId_++;
    overlays_.emplace_back(id, std::move(pass));
    return id;
}

void RenderService::RemoveOverlayPass(int id) {
    std::erase_if(overlays_, [id](auto& p) { return p.first == id; });
}

unsigned RenderService::TextureId(const std::shared_ptr<Texture2D>& t) {
    if (!backend_) return 0;
    backend_->MakeCurrent();
    return backend_->Upload(t);
}

// Spreads uploads over several calls: the first call for a set of roots lists the work, each call
// does jobs until the deadline, and true means all are done. While that work is under way the list
// is not rebuilt for the same roots, so objects added under them meanwhile are not picked up.
bool RenderService::PrepareScene(const std::vector<GameObject*>& roots, std::chrono::steady_clock::time_point deadline) {
    if (!backend_) return true;
    if (preparing_ != roots) {
        preparing_ = roots;
        uploads_.clear();
        uploadsDone_ = 0;
        Backend* b = backend_.get();
        // One set of addresses covers meshes, materials, textures and terrain, so something shared
        // by many objects is queued once.
        std::set<const void*> seen;
        for (GameObject* root : roots) {
            for (MeshFilter* mf : root->GetComponentsInChildren<MeshFilter>(true))
                if (mf->sharedMesh && seen.insert(mf->sharedMesh.get()).second)
                    uploads_.push_back([b, m = mf->sharedMesh] { b->Upload(m); });
            for (Renderer* r : root->GetComponentsInChildren<Renderer>(true))
                for (auto& mat : r->sharedMaterials) {
                    if (!mat || !seen.insert(mat.get()).second) continue;
                    for (const std::string& prop : mat->PropertyNames())
                        if (auto t = mat->GetTexture(prop); t && seen.insert(t.get()).second)
                            uploads_.push_back([b, t] { b->Upload(t); });
                }
            for (Terrain* t : root->GetComponentsInChildren<Terrain>(true))
                if (t->terrainData && seen.insert(t->terrainData.get()).second)
                    uploads_.push_back([b, d = t->terrainData] { b->PrepareTerrain(d); });
        }
    }
    backend_->MakeCurrent();
    while (uploadsDone_ < uploads_.size()) {
        // The clock is looked at after a job, so a call with work left does at least one even when
        // the deadline has passed, and repeated calls get to the end.
        uploads_[uploadsDone_++]();
        if (std::chrono::steady_clock::now() >= deadline) break;
    }
    if (uploadsDone_ < uploads_.size()) return false;
    preparing_.clear();
    uploads_.clear();
    return true;
}

void RenderService::DrawFrame() {
    if (!backend_) return;
    Backend& b = *backend_;
    b.MakeCurrent();
    b.path = drawPath_;
    uint64_t now = SDL_GetPerformanceCounter();
    if (b.lastDraw) {
        stats_.frameMilliseconds =
            static_cast<float>(static_cast<double>(now - b.lastDraw) * 1000.0 / static_cast<double>(SDL_GetPerformanceFrequency()));
        if (frameHistory_.size() < FRAME_HISTORY) frameHistory_.push_back(stats_.frameMilliseconds);
        else frameHistory_[frameHistoryAt_] = stats_.frameMilliseconds;
        // Moves on during filling as well, and is back at 0, the oldest entry, at the moment the
        // ring is full.
        frameHistoryAt_ = (frameHistoryAt_ + 1) % FRAME_HISTORY;
    }
    b.lastDraw = now;
    b.DrawScene(stats_);
    // Overlays (the interface) on top of the resolved scene.
    glBindFramebuffer(GL_FRAMEBUFFER, b.finalFbo);
    glViewport(0, 0, b.width, b.height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    auto overlays = overlays_;
    for (auto& [id, fn] : overlays) {
        fn(b.width, b.height);
        // A pass may have bound a framebuffer of its own; the next must draw to the final one.
        glBindFramebuffer(GL_FRAMEBUFFER, b.finalFbo);
    }
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glBindVertexArray(0);
    glUseProgram(0);
    // Said once per window: a driver that rejects a call keeps rejecting it every frame.
    if (GLenum e = glGetError(); e != GL_NO_ERROR && !b.glErrorLogged) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%04X", e);
        world_.log.Warning(std::string("OpenGL error ") + code + " while drawing");
        b.glErrorLogged = true;
    }
    ++stats_.framesDrawn;
    drawnThisFrame_ = true;
}

RenderService::FrameRate RenderService::RecentFrameRate(int frames) const {
    FrameRate r;
    size_t n = std::min(frameHistory_.size(), static_cast<size_t>(std::max(frames, 0)));
    if (n == 0) return r;
    std::vector<float> last;
    last.reserve(n);
    // The newest entry sits just before frameHistoryAt_ once the ring is full, at the end before.
    size_t size = frameHistory_.size(), newest = size < FRAME_HISTORY ? size : frameHistoryAt_;
    // Walks back from the newest: in a full ring of 4 with frameHistoryAt_ at 1, the slots are 0,
    // 3, 2, 1.
    for (size_t i = 0; i < n; ++i) last.push_back(frameHistory_[(newest + size - 1 - i) % size]);
    double total = 0;
    for (float ms : last) total += ms;
    std::sort(last.begin(), last.end());
    r.frames = static_cast<int>(n);
    // Frames divided by total time, so slow frames weigh in: 10, 10 and 40 ms give 50 fps with a
    // median of 10 ms. For an even count the median is the upper of the middle two.
    r.fps = total > 0 ? 1000.0 * static_cast<double>(n) / total : 0;
    r.medianMs = last[n / 2];
    r.slowestMs = last.back();
    return r;
}

std::string RenderService::FrameRateText(int frames) const {
    FrameRate r = RecentFrameRate(frames);
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "Frame rate: %.1f fps over the last %d frames (median %.1f ms, slowest %.1f ms), scene at %.2f, %d draw calls, %d triangles",
                  r.fps, r.frames, r.medianMs, r.slowestMs, static_cast<double>(stats_.renderScale), stats_.drawCalls, stats_.triangles);
    return buf;
}

std::shared_ptr<Texture2D> RenderService::ReadPixels() {
    if (!EnsureCaptureTarget(*this)) return nullptr;
    // Called before this frame is drawn, it draws the frame now; afterwards it reads the picture
    // already there.
    if (!drawnThisFrame_) DrawFrame();
    backend_->MakeCurrent();
    auto t = std::make_shared<Texture2D>();
    t->Reinitialize(backend_->width, backend_->height);
    backend_->ReadFinal(t->rawData());
    // What is on screen is opaque, whatever alpha the last blend left in the buffer.
    auto& px = t->rawData();
    for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;
    t->Apply();
    return t;
}

namespace {
bool WritePng(World& w, const std::shared_ptr<Texture2D>& t, const std::string& path) {
    std::vector<uint8_t> png = t ? t->EncodeToPNG() : std::vector<uint8_t>{};
    if (png.empty()) {
        w.log.Warning("Screenshot not taken: nothing was drawn");
        return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()))) {
        w.log.Warning("Screenshot not written to " + path);
        return false;
    }
    return true;
}
}  // namespace

bool RenderService::RequestCapture(const std::string& path) {
    // Inside a frame whose picture does not exist yet, the path is queued for Render or EndFrame,
    // and true then means queued, not written. Otherwise the file is written at once, between
    // frames with the last frame's picture if there is one.
    if (drawnThisFrame_ || !inFrame_) return WritePng(world_, ReadPixels(), path);
    pendingCaptures_.push_back(path);
    return true;
}

void RenderService::BeginFrame() {
    inFrame_ = true;
    drawnThisFrame_ = false;
    if (backend_) backend_->frameStart = SDL_GetPerformanceCounter();
}

void RenderService::Render() {
    if (!backend_ || (backend_->onDemand && pendingCaptures_.empty())) return;
    DrawFrame();
    if (!pendingCaptures_.empty()) {
        // One read serves all waiting paths, including those asked for by an overlay during
        // DrawFrame.
        auto shot = ReadPixels();
        for (auto& p : pendingCaptures_) WritePng(world_, shot, p);
        pendingCaptures_.clear();
    }
}

void RenderService::EndFrame() {
    inFrame_ = false;
    if (!backend_) return;
    backend_->MakeCurrent();
    // Catches requests made in a frame that Render did not draw; ReadPixels draws it here.
    if (!pendingCaptures_.empty()) {
        auto shot = ReadPixels();
        for (auto& p : pendingCaptures_) WritePng(world_, shot, p);
        pendingCaptures_.clear();
    }
    if (!backend_->offscreen) {
        backend_->PresentFinal();
        uint64_t now = SDL_GetPerformanceCounter();
        if (backend_->frameStart)
            backend_->AdaptScale(static_cast<double>(now - backend_->frameStart) / static_cast<double>(SDL_GetPerformanceFrequency()));
    }
    backend_->Collect();
}

// ---- screen capture -------------------------------------------------------------------------

bool ScreenCapture::CaptureScreenshot(World& w, const std::string& path) {
    RenderService& rs = w.GetService<RenderService>();
    // The target is opened before queuing, so that failure is reported to the caller now and not
    // at the end of the frame.
    if (!EnsureCaptureTarget(rs)) {
        w.log.Warning("Screenshot not taken: no drawing available");
        return false;
    }
    return rs.RequestCapture(path);
}

std::shared_ptr<Texture2D> ScreenCapture::CaptureScreenshotAsTexture(World& w) {
    return w.GetService<RenderService>().ReadPixels();
}

// ---- the program's loop ---------------------------------------------------------------------

int64_t RunWindowLoop(World& w, const WindowLoopOptions& o) {
    using Clock = std::chrono::steady_clock;
    RenderService& rs = w.GetService<RenderService>();
    const double frame = 1.0 / 60.0;
    // Off-screen runs take fixed steps of 1/60 s without waiting, so the machine's speed does not
    // enter dt; a real window follows the clock.
    bool realTime = rs.hasWindow() && !rs.isOffscreen();
    auto last = Clock::now();
    auto next = last;
    int64_t frames = 0;
    while (o.maxFrames < 0 || frames < o.maxFrames) {
        if (!rs.PollEvents()) break;
        if (o.perFrame && !o.perFrame()) break;
        float dt = static_cast<float>(frame);
        if (realTime) {
            auto now = Clock::now();
            // The first frame has nothing to measure from and keeps 1/60 s. The cap keeps a long
            // stall from reaching the world as one huge step.
            if (frames > 0) dt = std::min(std::chrono::duration<float>(now - last).count(), o.maxFrameTime);
            last = now;
        }
        w.Step(dt);
        ++frames;
        if (rs.quitRequested() || w.quitRequested()) break;
        if (realTime) {
            // Vsync holds the pace where the display has it; where it does not (a virtual X
            // server), wait out the rest of the 1/60 s.
            next += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(frame));
            // next is a fixed timetable, not a wait after each frame, so a frame 5 ms late is made
            // up by shorter waits. When more than 100 ms behind, the timetable restarts from now,
            // or the loop would rush on without waiting until it had caught up.
            auto now = Clock::now();
            if (next > now) SDL_Delay(static_cast<Uint32>(std::chrono::duration<double, std::milli>(next - now).count()));
            else if (now - next > std::chrono::milliseconds(100)) next = now;
        }
    }
    // The first frame has no interval before it, hence one less.
    if (realTime && frames > 1) w.log.Info(rs.FrameRateText(static_cast<int>(std::min<int64_t>(frames - 1, 600))));
    return frames;
}

}  // namespace ct
