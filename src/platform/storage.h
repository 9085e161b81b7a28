// Files and pictures: the player's data folder, the packaged folder and its textures, PNG and
// JPEG decoding, PNG encoding, and the picture picker.
//
// Pictures from outside the game are hostile input. Decoding reads the header first and refuses,
// before anything is allocated for the pixels, a picture wider or taller than 8192 pixels, one of
// more than 32 megapixels, and a file of more than 64 MB; a truncated or damaged file (checksum
// errors included) is an error with a message, never a half-filled picture.
//
// Threading: the decoder and the file helpers may be called from any thread; the picker is a
// frame-thread service.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core.h"

namespace ct {

class Texture2D;  // render.h

// ---- images -----------------------------------------------------------------------------------

struct ImageLimits {
    uint32_t maxSide = 8192;
    uint64_t maxPixels = 32ull * 1024 * 1024;
    uint64_t maxFileBytes = 64ull * 1024 * 1024;
};

enum class ImageFormat { Unknown, Png, Jpeg };

// RGBA, 4 bytes a pixel, bottom row first (as Texture2D keeps its pixels).
struct DecodedImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

class ImageCodec {
public:
    // Told by the first bytes, whatever the file is called.
    static ImageFormat DetectFormat(const uint8_t* bytes, size_t size);
    // Width and height from the header alone; false (with `error`) when the header is broken or
    // the picture is over the limits.
    static bool ReadSize(const uint8_t* bytes, size_t size, int& width, int& height, std::string& error,
                         const ImageLimits& limits = {});
    // The whole picture. On failure returns false, says why in `error` and leaves `out` as it was.
    static bool Decode(const uint8_t* bytes, size_t size, DecodedImage& out, std::string& error,
                       const ImageLimits& limits = {});
    static bool Decode(const std::vector<uint8_t>& bytes, DecodedImage& out, std::string& error,
                       const ImageLimits& limits = {}) {
        return Decode(bytes.data(), bytes.size(), out, error, limits);
    }
    // A file: its size is checked before it is read.
    static bool DecodeFile(const std::string& path, DecodedImage& out, std::string& error, const ImageLimits& limits = {});
    // 8-bit RGBA PNG of pixels kept bottom row first; empty on failure.
    static std::vector<uint8_t> EncodePng(int width, int height, const std::vector<uint8_t>& rgbaBottomUp);

    // The most bytes the decoder held at once for pixels and the PNG library's own buffers
    // during the last Decode on this thread: what a hostile header could make it ask for.
    static uint64_t LastDecodePeakBytes();
};

// ---- files ------------------------------------------------------------------------------------

class Storage {
public:
    // The player's private data folder (preferences, saved textures): --data-dir when given,
    // else $XDG_DATA_HOME/cratertown, else ~/.local/share/cratertown. Not created here.
    static std::string DataFolder(const World& w);
    // The user's pictures: XDG_PICTURES_DIR (from the environment or ~/.config/user-dirs.dirs),
    // else ~/Pictures.
    static std::string PicturesFolder();

    // Reads a whole file, refusing one larger than maxBytes before reading it.
    static bool ReadFile(const std::string& path, std::vector<uint8_t>& out, std::string& error,
                         uint64_t maxBytes = ImageLimits{}.maxFileBytes);
    // Writes a temporary file beside `path`, flushes it to the disk and renames it over `path`:
    // after a crash there is the old file or the new one, never a part of one. The folder must
    // exist.
    static bool WriteFileAtomic(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);
    // Regular files directly in `folder` (not in sub-folders) whose names end in `suffix`
    // (case-insensitive), sorted by name; empty when the folder does not exist.
    static std::vector<std::string> ListFiles(const std::string& folder, const std::string& suffix);

    // The packaged texture store: every picture under assets/textures, as asset paths
    // ("textures/brick.png"), sorted by path so that every machine offers them in one order.
    static std::vector<std::string> PackagedTexturePaths(const World& w);
    // Those textures, loaded through the asset cache (so a material using one holds the same
    // texture); a file that does not decode is logged and skipped.
    static std::vector<std::shared_ptr<Texture2D>> LoadPackagedTextures(World& w);
};

// ---- the picture picker -----------------------------------------------------------------------

// What the picker is asked with and answers with, in the form a phone's activity uses.
struct Intent {
    static constexpr const char* ACTION_PICK = "android.intent.action.PICK";
    std::string action;
    std::string type;
    std::string data;  // the answer's URI: "file:///home/ana/Pictures/cat.png"
    const std::string& getData() const { return data; }
};

constexpr int RESULT_OK = -1;
constexpr int RESULT_CANCELED = 0;

// Implemented by components that start the picker: the answer arrives here, on the frame thread.
class IActivityResultReceiver {
public:
    virtual ~IActivityResultReceiver() = default;
    // `data` is null when the player dismissed the chooser.
    virtual void OnActivityResult(int requestCode, int resultCode, const Intent* data) = 0;
};

// Turns a picked URI into a file path: the "_data" column of a picture. A "file://" URI is
// decoded (percent escapes); a plain absolute path is taken as it is; anything else gives "".
class ContentResolver {
public:
    static std::string QueryDataColumn(const std::string& uri);
};

// The chooser behind startActivityForResult. On a desktop it is the desktop's own file chooser
// (zenity or kdialog, run with an argument vector, never through a shell), else an in-game
// browser of the pictures folder with thumbnails; a picture file dropped onto the window answers
// the same way. In scripted runs the `pick-image PATH` and `pick-image cancel` actions answer.
//
// Answers are delivered at the start of a frame to the component that asked, if it still
// exists: OnActivityResult(requestCode, RESULT_OK, intent with the file URI), or (requestCode,
// RESULT_CANCELED, null) when dismissed.
class ImagePicker : public Service {
public:
    enum class Chooser { Auto, Desktop, InGame };

    static std::unique_ptr<ImagePicker> CreateService(World& w);
    explicit ImagePicker(World& w);
    ~ImagePicker() override;

    // Auto: the desktop chooser when the game has a window and one is installed, else in-game.
    Chooser chooser = Chooser::Auto;

    // Opens the chooser for `intent` (ACTION_PICK, a "image/*" type). A request while another is
    // open replaces it; the earlier caller hears nothing.
    void StartActivityForResult(Component* caller, const Intent& intent, int requestCode);
    bool isOpen() const;
    // Which chooser the open request uses: "zenity", "kdialog", "in-game", or "" when none.
    std::string openChooser() const;
    // Answers the open request as a chooser would: a picture's path, or dismissed. False when no
    // request is open.
    bool Answer(const std::string& path);
    bool Dismiss();
    // A file dropped onto the window: answers the open request, else goes to the last component
    // that asked for a picture, else to the first receiver present in the scene.
    void Drop(const std::string& path);
    // Waits for a running desktop chooser to end (for tests; the frame loop never waits).
    void WaitForDesktopChooser();
    // The desktop program that would be run, found on PATH ("" when none).
    static std::string FindDesktopChooser();
    // The in-game browser's page of pictures (full paths), for tests and the inspector.
    std::vector<std::string> InGameListing() const;

    // The storage permission of a phone has no desktop counterpart: granted, with a line in the log.
    bool CheckSelfPermission(const std::string& permission) const;
    void RequestPermissions(const std::vector<std::string>& permissions);

    void BeginFrame() override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ct
