#pragma once
#include "player/PictureName.h"
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace eng {
class Texture2D;
}

// Where the player's finished pictures are kept (PNG files on the desktop,
// browser storage on the web): the newest kKeep, each whole or absent. Work
// may finish frames later; every result comes back on the main thread, and a
// failure is logged and reported, never thrown. One process-wide store.
class PictureStore {
public:
    static constexpr size_t kKeep = 200;
    static constexpr int kThumbnailSize = 256; // long side, pixels
    static constexpr int kPictureSize = 1024;  // long side, pixels
    // A stored picture with a longer side is not ours: it is refused unread.
    static constexpr int kMaxReadSide = 4 * kPictureSize;
    // Nor is a stored file longer than this (a 1024-pixel PNG takes at most about 4 MB).
    static constexpr size_t kMaxFileBytes = 32u << 20;

    // RGBA8 rows bottom-up.
    struct Pixels {
        int width = 0;
        int height = 0;
        std::vector<uint8_t> rgba;
    };
    // nullptr when the picture cannot be read.
    using ImageDone = std::function<void(std::shared_ptr<eng::Texture2D>)>;
    // Where the picture went (a path, "shared", "downloaded"), or why it did not.
    using ExportDone = std::function<void(bool ok, const std::string& where)>;

    virtual ~PictureStore() = default;

    // Keeps a finished picture and its thumbnail under a new name.
    virtual void Add(int level, Pixels picture, Pixels thumbnail) = 0;
    // The pictures kept, newest first.
    const std::vector<PictureName>& Entries() const { return entries; }
    // Bumped at every change of Entries.
    uint64_t Version() const { return version; }
    virtual void LoadThumbnail(const PictureName& name, ImageDone done) = 0;
    virtual void LoadPicture(const PictureName& name, ImageDone done) = 0;
    // Hands the full picture to the player: a file in their pictures folder,
    // the system's share sheet or a download.
    virtual void Export(const PictureName& name, ExportDone done) = 0;

    static PictureStore* Current();
    // nullptr: finished pictures are not kept.
    static void Use(std::unique_ptr<PictureStore> store);

    // A picture made smaller: each side divided by factor, each pixel the mean of factor x factor.
    static Pixels Shrink(const Pixels& picture, int factor);

protected:
    // Main thread only: the list as it now stands, newest first.
    void SetEntries(std::vector<PictureName> list);

private:
    std::vector<PictureName> entries;
    uint64_t version = 0;
};
