#pragma once
#include "player/PictureStore.h"
#include <memory>
#include <string>
#include <thread>

// The desktop's pictures: "<folder>/level-<n>-<stamp>.png" (the full picture)
// and "<folder>/thumbs/<same name>", each written to a temp file, synced and
// renamed, so a crash leaves a picture whole or absent. Files are encoded,
// written, read and decoded on a worker thread; results and log lines reach
// the main thread through the main-thread queue. On start the folder is
// scanned: names this game did not make, truncated files and temp files left
// by a crash are skipped with a log line, a missing thumbnail is made again.
// A write that fails (a full disk) is logged and tried again at the next Add.
class FilePictureStore final : public PictureStore {
public:
    // Pictures kept unwritten after a failed write, oldest dropped first.
    static constexpr size_t kMaxUnwritten = 4;

    // `exportFolder` empty: Export writes to UserPicturesFolder().
    explicit FilePictureStore(std::string folder, std::string exportFolder = "");
    ~FilePictureStore() override; // finishes the writes already asked for

    void Add(int level, Pixels picture, Pixels thumbnail) override;
    void LoadThumbnail(const PictureName& name, ImageDone done) override;
    void LoadPicture(const PictureName& name, ImageDone done) override;
    void Export(const PictureName& name, ExportDone done) override;

    const std::string& Folder() const { return folder; }
    // Blocks until the worker has done everything asked so far (its results
    // still wait in the main-thread queue).
    void WaitIdle();

    // $XDG_PICTURES_DIR, else the XDG_PICTURES_DIR line of the user's
    // user-dirs.dirs, else the home folder; a named folder that does not exist
    // gives the home folder. Empty when no home is known.
    static std::string UserPicturesFolder();

private:
    struct Worker;
    std::string folder;
    std::string exportFolder;
    std::shared_ptr<Worker> worker;
    std::shared_ptr<bool> alive; // posted results run only while the store exists
    std::thread thread;
};
