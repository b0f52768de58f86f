/*
 * Keeps finished pictures in the browser's IndexedDB and reads, prunes and exports them. The work
 * is asynchronous: a C++ method takes an id and calls a JavaScript function, which later answers
 * through an exported sb_pictures_ function that finds the store by its instance pointer and the
 * request by its id. New pictures wait in unwritten until the database confirms them, then move to
 * kept, the list that Prune trims and publishes. Text buffers are freed by the JavaScript that
 * made them, while pixel buffers pass to the C++ side, which frees them.
 */
#include "platform/web/main/WebPictureStore.h"
#include "engine/core/Log.h"
#include "engine/render/Texture2D.h"
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <emscripten/emscripten.h>

namespace {

// The exported callbacks carry no object pointer, so they reach the store through this one.
WebPictureStore* instance = nullptr;

} // namespace

// --- the page's side -------------------------------------------------------
// Module.sbPictures keeps the open database and the names known (for the
// end-to-end test: window.sbPictures()).

EM_JS(void, sb_pictures_open, (), {
    var P = Module.sbPictures = { db: null, names: [], waiting: [] };
    window.sbPictures = function() { return P.names.slice(); };
    var report = function(lines) {
        // The text lives on the heap only for the length of the call; the receiver must copy what
        // it keeps.
        var size = lengthBytesUTF8(lines) + 1;
        var ptr = _malloc(size);
        stringToUTF8(lines, ptr, size);
        _sb_pictures_listed(ptr);
        _free(ptr);
    };
    var fail = function(why) {
        // A null waiting list means that opening is over, well or badly. The puts queued until
        // then run now and, with no database, each reports its own failure.
        var w = P.waiting; P.waiting = null;
        // The leading exclamation mark tells Listed that this is an error and not a list of names.
        report("!" + why);
        w.forEach(function(f) { f(); });
    };
    if (!window.indexedDB) return fail("no browser storage for pictures");
    var request;
    try { request = indexedDB.open("sketchbloom-pictures", 1); } catch (e) { return fail(e.name); }
    request.onupgradeneeded = function() { request.result.createObjectStore("pictures", { keyPath: "name" }); };
    request.onerror = function() { fail(request.error ? request.error.name : "cannot open"); };
    request.onsuccess = function() {
        P.db = request.result;
        var lines = [];
        var tx = P.db.transaction("pictures", "readonly");
        tx.objectStore("pictures").openCursor().onsuccess = function(e) {
            var c = e.target.result;
            if (!c) return;
            var r = c.value;
            // A record counts as whole only with a name and two non-empty blobs. Others are still
            // listed, marked with a question mark, so that Listed can log them.
            var whole = r && typeof r.name === "string" && r.picture instanceof Blob && r.thumb instanceof Blob &&
                        r.picture.size > 0 && r.thumb.size > 0;
            lines.push((whole ? "" : "?") + String(c.key));
            c.continue();
        };
        tx.oncomplete = function() {
            P.names = lines.filter(function(l) { return l[0] !== "?"; });
            // Reported before the queued puts run. Listed replaces the kept names, so a picture
            // added earlier than this would be dropped from them.
            report(lines.join("\n"));
            var w = P.waiting; P.waiting = null;
            w.forEach(function(f) { f(); });
        };
    };
});

// Pixels are RGBA rows bottom-up; copied at once (the buffers go when the call returns).
EM_JS(void, sb_pictures_put, (int id, const char* namePtr, int level, const uint8_t* rgba, int w, int h,
                              const uint8_t* thumb, int tw, int th), {
    var P = Module.sbPictures;
    var name = UTF8ToString(namePtr);
    var image = function(ptr, w, h) {
        var data = new ImageData(w, h);
        var row = w * 4;
        // ImageData rows run top-down, so the rows are flipped: with h = 3, output row 0 comes
        // from input row 2 and output row 2 from input row 0.
        for (var y = 0; y < h; ++y) data.data.set(HEAPU8.subarray(ptr + (h - 1 - y) * row, ptr + (h - y) * row), y * row);
        return data;
    };
    var blob = function(data) {
        return new Promise(function(resolve, reject) {
            var canvas = document.createElement("canvas");
            canvas.width = data.width;
            canvas.height = data.height;
            canvas.getContext("2d").putImageData(data, 0, 0);
            // toBlob gives null when the image cannot be encoded; the rejection turns that into a
            // failed write.
            canvas.toBlob(function(b) { b ? resolve(b) : reject(new Error("cannot encode")); }, "image/png");
        });
    };
    var done = function(ok, message) {
        var size = lengthBytesUTF8(message) + 1;
        var ptr = _malloc(size);
        stringToUTF8(message, ptr, size);
        _sb_pictures_added(id, ok ? 1 : 0, ptr);
        _free(ptr);
    };
    var full = image(rgba, w, h), small = image(thumb, tw, th);
    var put = function() {
        if (!P.db) return done(false, "no browser storage for pictures");
        // Both images are encoded before the transaction is opened. An IndexedDB transaction ends
        // by itself once it has no request pending, so it would not survive the wait for the
        // encoding.
        Promise.all([blob(full), blob(small)]).then(function(b) {
            var tx = P.db.transaction("pictures", "readwrite");
            tx.objectStore("pictures").put({ name: name, level: level, picture: b[0], thumb: b[1] });
            // Success is reported on the transaction's completion, not on the put request's,
            // because the transaction can still abort after the request succeeds.
            tx.oncomplete = function() {
                // A repeated write uses the same name and replaces the record, so the name may be
                // listed already.
                if (P.names.indexOf(name) < 0) P.names.push(name);
                done(true, "");
            };
            tx.onabort = function() { done(false, tx.error ? tx.error.name + ": " + tx.error.message : "aborted"); };
        }, function(e) { done(false, String(e)); });
    };
    if (P.waiting) P.waiting.push(put); else put();
});

// The name leaves the page's list only when the deletion has completed. Nothing is reported back
// to the store.
EM_JS(void, sb_pictures_delete, (const char* namePtr), {
    var P = Module.sbPictures;
    var name = UTF8ToString(namePtr);
    if (!P.db) return;
    var tx = P.db.transaction("pictures", "readwrite");
    tx.objectStore("pictures").delete(name);
    tx.oncomplete = function() { P.names = P.names.filter(function(n) { return n !== name; }); };
});

// Answers through sb_pictures_loaded, with a null buffer on failure. Unlike a put, a load does not
// wait for the database to open: without one it fails at once.
EM_JS(void, sb_pictures_load, (int id, const char* namePtr, int thumbnail, int maxSide), {
    var P = Module.sbPictures;
    var name = UTF8ToString(namePtr);
    var fail = function() { _sb_pictures_loaded(id, 0, 0, 0); };
    if (!P.db) return fail();
    var get = P.db.transaction("pictures", "readonly").objectStore("pictures").get(name);
    get.onerror = fail;
    get.onsuccess = function() {
        var r = get.result;
        var b = r && (thumbnail ? r.thumb : r.picture);
        if (!(b instanceof Blob)) return fail();
        createImageBitmap(b).then(function(bitmap) {
            if (!(bitmap.width > 0 && bitmap.height > 0 && bitmap.width <= maxSide && bitmap.height <= maxSide)) {
                // Sends the real size without pixels, so that Loaded can log that the picture is
                // too large and how large it is.
                _sb_pictures_loaded(id, 0, bitmap.width, bitmap.height);
                if (bitmap.close) bitmap.close();
                return;
            }
            var canvas = document.createElement("canvas");
            canvas.width = bitmap.width;
            canvas.height = bitmap.height;
            var ctx = canvas.getContext("2d");
            ctx.drawImage(bitmap, 0, 0);
            var data = ctx.getImageData(0, 0, bitmap.width, bitmap.height).data;
            var row = bitmap.width * 4, h = bitmap.height;
            // Not freed here: the buffer passes to sb_pictures_loaded, and the C++ side frees it.
            var ptr = _malloc(row * h);
            if (!ptr) return fail();
            // The canvas gives rows top-down; they are flipped back to the bottom-up order that
            // sb_pictures_put took.
            for (var y = 0; y < h; ++y) HEAPU8.set(data.subarray(y * row, (y + 1) * row), ptr + (h - 1 - y) * row);
            _sb_pictures_loaded(id, ptr, bitmap.width, h);
        }, fail);
    };
});

// Offers the stored PNG to the browser's share sheet where files can be shared, and otherwise
// downloads it.
EM_JS(void, sb_pictures_export, (int id, const char* namePtr), {
    var P = Module.sbPictures;
    var name = UTF8ToString(namePtr);
    var done = function(ok, where) {
        var size = lengthBytesUTF8(where) + 1;
        var ptr = _malloc(size);
        stringToUTF8(where, ptr, size);
        _sb_pictures_exported(id, ok ? 1 : 0, ptr);
        _free(ptr);
    };
    if (!P.db) return done(false, "no browser storage for pictures");
    var get = P.db.transaction("pictures", "readonly").objectStore("pictures").get(name);
    get.onerror = function() { done(false, "the picture cannot be read"); };
    get.onsuccess = function() {
        var r = get.result;
        if (!r || !(r.picture instanceof Blob)) return done(false, "the picture cannot be read");
        var file = new File([r.picture], "sketchbloom-" + name, { type: "image/png" });
        var download = function() {
            var a = document.createElement("a");
            a.href = URL.createObjectURL(file);
            a.download = file.name;
            document.body.appendChild(a);
            a.click();
            a.remove();
            // The click only starts the download, so the URL is kept for a minute; revoking it at
            // once could cut the download off.
            setTimeout(function() { URL.revokeObjectURL(a.href); }, 60000);
            done(true, "Saved to your downloads");
        };
        var canShare = false;
        try { canShare = !!(navigator.share && navigator.canShare && navigator.canShare({ files: [file] })); } catch (e) {}
        if (!canShare) return download();
        // An AbortError means that the player closed the share sheet, so nothing is downloaded
        // behind their back. Another failure falls back to the download.
        navigator.share({ files: [file], title: "My picture" }).then(function() { done(true, "Shared"); }, function(e) {
            if (e && e.name === "AbortError") done(false, "not shared");
            else download();
        });
    };
});

extern "C" {
EMSCRIPTEN_KEEPALIVE void sb_pictures_listed(const char* lines) {
    if (WebPictureStore* s = WebPictureStore::Instance()) s->Listed(lines);
}
EMSCRIPTEN_KEEPALIVE void sb_pictures_added(int id, int ok, const char* message) {
    if (WebPictureStore* s = WebPictureStore::Instance()) s->Added(id, ok != 0, message);
}
// Owns rgba from here on: Loaded frees it, or this function does when no store is left.
EMSCRIPTEN_KEEPALIVE void sb_pictures_loaded(int id, uint8_t* rgba, int width, int height) {
    if (WebPictureStore* s = WebPictureStore::Instance()) s->Loaded(id, rgba, width, height);
    else std::free(rgba);
}
EMSCRIPTEN_KEEPALIVE void sb_pictures_exported(int id, int ok, const char* where) {
    if (WebPictureStore* s = WebPictureStore::Instance()) s->Exported(id, ok != 0, where);
}
}

// --- the game's side -------------------------------------------------------

WebPictureStore* WebPictureStore::Instance() { return instance; }

WebPictureStore::WebPictureStore() {
    // Set before opening, because without IndexedDB the failure is reported from inside
    // sb_pictures_open and must already find the store.
    instance = this;
    sb_pictures_open();
}

WebPictureStore::~WebPictureStore() {
    // A newer store may have taken the pointer already; destroying the older one must not clear
    // it.
    if (instance == this) instance = nullptr;
}

// Takes one name per line. For "ab\n?cd" the first pass reads "ab" and moves start to 3; the
// second finds no line break, reads up to the end at 6, and strips the question mark to get the
// key "cd".
void WebPictureStore::Listed(const std::string& lines) {
    // Set for a failure too: it says that the answer has come, not that there are pictures.
    listed = true;
    if (!lines.empty() && lines.front() == '!') {
        eng::Log::Error("Pictures: " + lines.substr(1) + "; finished pictures are not kept");
        return;
    }
    kept.clear();
    size_t start = 0;
    while (start < lines.size()) {
        size_t end = lines.find('\n', start);
        if (end == std::string::npos) end = lines.size();
        const std::string line = lines.substr(start, end - start);
        start = end + 1;
        if (line.empty()) continue;
        const bool whole = line.front() != '?';
        const std::string key = whole ? line : line.substr(1);
        const std::optional<PictureName> name = PictureName::Parse(key);
        if (!name) eng::Log::Warning("Pictures: skipped " + key + " in browser storage: not a picture of this game");
        else if (!whole) eng::Log::Warning("Pictures: skipped " + key + " in browser storage: not a whole picture");
        else kept.push_back(*name);
    }
    Prune();
}

// Looks at the waiting pictures as well as the kept ones. The name is the database key, so a
// second picture with the same name would overwrite the first.
bool WebPictureStore::Taken(const PictureName& name) const {
    if (std::find(kept.begin(), kept.end(), name) != kept.end()) return true;
    return std::any_of(unwritten.begin(), unwritten.end(), [&](const Unwritten& u) { return u.name == name; });
}

void WebPictureStore::Add(int level, Pixels picture, Pixels thumbnail) {
    PictureName name = PictureName::At(level, std::time(nullptr));
    while (Taken(name)) ++name.serial;
    unwritten.push_back({nextId++, name, std::move(picture), std::move(thumbnail)});
    // The list grows by one per call, so dropping the single oldest entry is enough to hold the
    // limit, and with it the memory that the pixels take.
    if (unwritten.size() > kMaxUnwritten) {
        eng::Log::Warning("Pictures: gave up on " + unwritten.front().name.FileName() + " after failed writes");
        unwritten.erase(unwritten.begin());
    }
    // Earlier ones that failed go first, in order.
    for (Unwritten& u : unwritten) Put(u);
}

void WebPictureStore::Put(Unwritten& u) {
    // Each try gets a new id, so a late answer to an earlier try matches no entry. It is set
    // before the call because a failure can be answered from inside it.
    u.id = nextId++;
    sb_pictures_put(u.id, u.name.FileName().c_str(), u.name.level, u.picture.rgba.data(), u.picture.width,
                    u.picture.height, u.thumbnail.rgba.data(), u.thumbnail.width, u.thumbnail.height);
}

void WebPictureStore::Added(int id, bool ok, const std::string& message) {
    const auto it = std::find_if(unwritten.begin(), unwritten.end(), [id](const Unwritten& u) { return u.id == id; });
    if (it == unwritten.end()) return;
    // The entry stays for the next Add to try again. It must not be erased here: without a
    // database this runs inside sb_pictures_put, while Add is still walking the list.
    if (!ok) {
        eng::Log::Error("Pictures: cannot keep " + it->name.FileName() + " in browser storage: " + message +
                        " (tried again at the next win)");
        return;
    }
    // The name is copied before the erase, which destroys the entry it comes from.
    kept.push_back(it->name);
    unwritten.erase(it);
    Prune();
}

// Sorts the newest first, so the oldest is at the back and is removed from there until kKeep
// remain. The list is published even when nothing was removed, since callers have just changed it.
void WebPictureStore::Prune() {
    std::sort(kept.begin(), kept.end(), [](const PictureName& a, const PictureName& b) { return a > b; });
    while (kept.size() > kKeep) {
        sb_pictures_delete(kept.back().FileName().c_str());
        eng::Log::Info("Pictures: removed the oldest, " + kept.back().FileName() + " (the newest " +
                       std::to_string(kKeep) + " are kept)");
        kept.pop_back();
    }
    SetEntries(kept);
}

void WebPictureStore::LoadThumbnail(const PictureName& name, ImageDone done) {
    const int id = nextId++;
    // Stored before the call, because without a database Loaded runs before sb_pictures_load
    // returns.
    loads[id] = {name.FileName() + " (thumbnail)", std::move(done)};
    sb_pictures_load(id, name.FileName().c_str(), 1, kMaxReadSide);
}

void WebPictureStore::LoadPicture(const PictureName& name, ImageDone done) {
    const int id = nextId++;
    loads[id] = {name.FileName(), std::move(done)};
    sb_pictures_load(id, name.FileName().c_str(), 0, kMaxReadSide);
}

// Turns the pixels into a texture and hands it to the waiting caller, or hands over null after
// logging why.
void WebPictureStore::Loaded(int id, uint8_t* rgba, int width, int height) {
    const auto it = loads.find(id);
    // Moved out and erased before the callback runs, so the callback may start another load
    // without disturbing this one. An unknown id gives an empty Load, and the buffer is still
    // freed.
    Load load = it == loads.end() ? Load() : std::move(it->second);
    if (it != loads.end()) loads.erase(it);
    std::shared_ptr<eng::Texture2D> texture;
    if (rgba && width > 0 && height > 0 && width <= kMaxReadSide && height <= kMaxReadSide) {
        texture = std::make_shared<eng::Texture2D>(width, height);
        // Four bytes a pixel: a 256 x 256 picture copies 262144 bytes. The sides are widened to
        // size_t before they are multiplied.
        std::copy(rgba, rgba + static_cast<size_t>(width) * static_cast<size_t>(height) * 4u, texture->Pixels().begin());
        texture->Apply();
    } else if (width > kMaxReadSide || height > kMaxReadSide) {
        eng::Log::Warning("Pictures: cannot read " + load.name + " in browser storage: it is " + std::to_string(width) +
                          " x " + std::to_string(height) + " pixels, more than " + std::to_string(kMaxReadSide) +
                          " a side");
    } else {
        eng::Log::Warning("Pictures: cannot read " + load.name + " in browser storage");
    }
    // The texture has its own copy by now, and freeing a null pointer does nothing.
    std::free(rgba);
    if (load.done) load.done(std::move(texture));
}

void WebPictureStore::Export(const PictureName& name, ExportDone done) {
    const int id = nextId++;
    // Stored first, for the same reason as a load: the answer can come before the call returns.
    exports[id] = std::move(done);
    sb_pictures_export(id, name.FileName().c_str());
}

void WebPictureStore::Exported(int id, bool ok, const std::string& where) {
    const auto it = exports.find(id);
    if (it == exports.end()) return;
    // Taken out of the map before it is called, so it runs at most once and may itself start
    // another export.
    ExportDone done = std::move(it->second);
    exports.erase(it);
    if (done) done(ok, where);
}
