#pragma once
#include "player/PictureStore.h"
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The page's pictures: one IndexedDB record per picture holding its name, its
// level and both PNG files, put in one transaction, so a picture is whole or
// absent. The browser encodes and decodes the PNGs off the game's frame
// (canvas blobs, image bitmaps). Export shares the file through the Web Share
// API where the browser can share files, else downloads it. A failed put (a
// full quota) is logged and tried again at the next Add.
class WebPictureStore final : public PictureStore {
public:
    static constexpr size_t kMaxUnwritten = 2;

    WebPictureStore(); // opens the database and lists it
    ~WebPictureStore() override;

    void Add(int level, Pixels picture, Pixels thumbnail) override;
    void LoadThumbnail(const PictureName& name, ImageDone done) override;
    void LoadPicture(const PictureName& name, ImageDone done) override;
    void Export(const PictureName& name, ExportDone done) override;

    // From the page's script (through the C entry points).
    void Listed(const std::string& lines);
    void Added(int id, bool ok, const std::string& message);
    void Loaded(int id, uint8_t* rgba, int width, int height);
    void Exported(int id, bool ok, const std::string& where);
    static WebPictureStore* Instance();

private:
    struct Unwritten {
        int id = 0;
        PictureName name;
        Pixels picture;
        Pixels thumbnail;
    };
    void Put(Unwritten& u);
    void Prune();
    bool Taken(const PictureName& name) const;

    std::vector<PictureName> kept;
    std::vector<Unwritten> unwritten; // the one being put last
    struct Load {
        std::string name; // for the log line when it cannot be read
        ImageDone done;
    };
    std::map<int, Load> loads;
    std::map<int, ExportDone> exports;
    int nextId = 1;
    bool listed = false;
};
