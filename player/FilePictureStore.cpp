/*
 * Keeps pictures as PNG files in one folder, with thumbnails in a subfolder, and reads, writes and
 * codes them on one worker thread. Public calls push jobs that run in the order given, after a
 * first scan of the folder; results, the picture list and log lines return through the main thread
 * queue. The worker writes a new picture's thumbnail before the picture itself, and pictures that
 * could not be written wait in memory for the next Add. The destructor lets the remaining jobs
 * finish, but their callbacks are no longer delivered.
 */
#include "player/FilePictureStore.h"
#include "engine/app/MainThreadQueue.h"
#include "engine/core/Log.h"
#include "engine/render/PngCodec.h"
#include "engine/render/Texture2D.h"
#include "engine/store/DurableFile.h"
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kThumbs = "thumbs";
constexpr const char* kTemp = ".tmp";

std::string ErrnoText(int err) { return std::strerror(err); }

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// lstat does not follow links, so a dangling symbolic link still counts as a name in use.
bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Only a regular file of a sane size: a FIFO in a picture's place would block
// the worker for good, a huge file would take all memory.
bool ReadAll(const std::string& path, std::vector<uint8_t>& bytes, std::string& why) {
    bytes.clear();
    // O_NONBLOCK lets the open of a FIFO return at once instead of waiting for a writer. The
    // checks below use the open descriptor, so they judge the same file that is then read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        why = ErrnoText(errno);
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (!ok) why = ErrnoText(errno);
    else if (!S_ISREG(st.st_mode)) ok = false, why = "not a regular file";
    else if (st.st_size > static_cast<off_t>(PictureStore::kMaxFileBytes))
        ok = false, why = std::to_string(st.st_size) + " bytes, more than a picture of this game takes";
    if (ok) {
        bytes.resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            // A read interrupted by a signal has moved no bytes and is simply repeated.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        // A file that shrank while read is cut short: the decoder refuses it.
        bytes.resize(got);
    }
    ::close(fd);
    return ok;
}

// The file's picture, or why not.
bool ReadPng(const std::string& path, PictureStore::Pixels& pixels, std::string& why) {
    std::vector<uint8_t> bytes;
    if (!ReadAll(path, bytes, why)) return false;
    int w = 0, h = 0;
    // Checked before decoding so that the reason can name the declared dimensions; a file whose
    // size cannot be read goes on to Decode and its general message.
    if (eng::PngCodec::ReadSize(bytes, w, h) && (w > PictureStore::kMaxReadSide || h > PictureStore::kMaxReadSide)) {
        why = "it declares " + std::to_string(w) + " x " + std::to_string(h) + " pixels, more than " +
              std::to_string(PictureStore::kMaxReadSide) + " a side";
        return false;
    }
    if (!eng::PngCodec::Decode(bytes, pixels.rgba, pixels.width, pixels.height, PictureStore::kMaxReadSide)) {
        why = bytes.empty() ? "an empty file" : "not a whole PNG file";
        return false;
    }
    return true;
}

// A folder that cannot be opened counts as empty. The names are collected before the caller acts
// on them, so Scan can delete files without disturbing a running readdir, and they are sorted
// because readdir promises no order.
std::vector<std::string> FileNames(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return names;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// The value of XDG_PICTURES_DIR in a user-dirs.dirs text: "$HOME/..." or an absolute path, quoted.
std::string PicturesLine(const std::string& path, const std::string& home) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const size_t start = line.find_first_not_of(" \t");
        // 17 is the length of "XDG_PICTURES_DIR=". A commented-out line starts with # and so fails
        // the comparison.
        if (start == std::string::npos || line.compare(start, 17, "XDG_PICTURES_DIR=") != 0) continue;
        std::string value = line.substr(start + 17);
        if (value.size() < 2 || value.front() != '"') continue;
        const size_t close = value.find('"', 1);
        if (close == std::string::npos) continue;
        value = value.substr(1, close - 1);
        // With home "/home/a", "$HOME/Pictures" becomes "/home/a/Pictures". The look at character
        // 5 keeps a longer variable name such as $HOMEDIR from matching.
        if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/')) return home + value.substr(5);
        if (!value.empty() && value.front() == '/') return value;
    }
    return "";
}

// At least one character stays, so "/" remains the root while "/a//" becomes "/a".
std::string TrimSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

} // namespace

// Everything below runs on the worker thread unless it says otherwise.
struct FilePictureStore::Worker {
    // A picture already encoded, so another attempt only has to write the bytes.
    struct Unwritten {
        PictureName name;
        std::vector<uint8_t> picture;
        std::vector<uint8_t> thumbnail;
    };

    // The folder, alive and store fields are set before the thread starts and not changed
    // afterwards, so reading them needs no lock.
    std::string folder;
    std::weak_ptr<bool> alive;
    FilePictureStore* store = nullptr; // touched only in posted calls, while alive

    // Guards jobs, busy and stopping. The lists kept and unwritten need no lock because only jobs
    // on the worker thread touch them.
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<std::function<void()>> jobs;
    bool busy = false;
    bool stopping = false;

    // The worker's own view of the folder.
    std::vector<PictureName> kept;
    std::vector<Unwritten> unwritten;

    std::string PicturePath(const PictureName& n) const { return folder + "/" + n.FileName(); }
    std::string ThumbPath(const PictureName& n) const { return folder + "/" + kThumbs + "/" + n.FileName(); }

    // Jobs run outside the lock, so Push does not wait for disk work. busy is set under the same
    // lock that takes a job out of the queue; otherwise WaitIdle could see an empty queue while
    // the last job was still running.
    void Run() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex);
                busy = false;
                idle.notify_all();
                wake.wait(lock, [this] { return stopping || !jobs.empty(); });
                if (jobs.empty()) return; // stopping, and every write asked for is done
                job = std::move(jobs.front());
                jobs.pop_front();
                busy = true;
            }
            job();
        }
    }

    void Push(std::function<void()> job) {
        {
            std::lock_guard lock(mutex);
            jobs.push_back(std::move(job));
        }
        wake.notify_one();
    }

    // Runs fn on the main thread while the store lives.
    void Post(std::function<void(FilePictureStore&)> fn) {
        // The lambda holds copies instead of this, because it may run after the Worker is gone.
        // The check and the call both happen on the main thread, so a store destroyed there cannot
        // vanish between them.
        eng::MainThreadQueue::Post([alive = alive, store = store, fn = std::move(fn)] {
            if (alive.lock()) fn(*store);
        });
    }
    // The log is the main thread's.
    void Report(eng::LogLevel level, std::string line) {
        // Not tied to alive, so lines from jobs that finish during destruction are still posted.
        eng::MainThreadQueue::Post([level, line = std::move(line)] { eng::Log::Write(level, line); });
    }
    void Publish() {
        // Sends a copy, since the worker goes on changing kept while the main thread uses the
        // list.
        Post([list = kept](FilePictureStore& s) mutable { s.SetEntries(std::move(list)); });
    }

    // Signature, header and end chunk only: decoding every picture at each
    // start would take seconds. Empty when whole, else why not.
    static std::string WholePngFault(const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) return "not a whole PNG file";
        // 33 bytes are the 8-byte signature plus the chunk's 4 of length, 4 of type, 13 of data
        // and 4 of checksum.
        uint8_t head[33], tail[8]; // the signature and the whole IHDR chunk
        struct stat st {};
        // The 64-byte minimum leaves room for both reads without overlap, as 33 + 8 = 41.
        const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 64 &&
                        ::pread(fd, head, sizeof head, 0) == sizeof head && ::pread(fd, tail, 8, st.st_size - 8) == 8;
        ::close(fd);
        static constexpr uint8_t kEnd[8] = {'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
        // A file cut short is caught by its missing end chunk. Damage in the middle passes here
        // and shows only when the picture is decoded.
        if (!ok || !eng::PngCodec::LooksLikePng(head) || !std::equal(tail, tail + 8, kEnd))
            return "not a whole PNG file";
        int w = 0, h = 0;
        if (!eng::PngCodec::ReadSize(head, w, h)) return "not a whole PNG file";
        if (w > PictureStore::kMaxReadSide || h > PictureStore::kMaxReadSide)
            return "it declares " + std::to_string(w) + " x " + std::to_string(h) + " pixels, more than " +
                   std::to_string(PictureStore::kMaxReadSide) + " a side";
        if (st.st_size > static_cast<off_t>(PictureStore::kMaxFileBytes))
            return std::to_string(st.st_size) + " bytes, more than a picture of this game takes";
        return "";
    }

    // Rebuilds a thumbnail from the full picture, stores it and, if out is set, hands over its
    // pixels. It fails only when the picture cannot be read.
    bool MakeThumbnail(const PictureName& name, PictureStore::Pixels* out, std::string& why) {
        PictureStore::Pixels full;
        if (!ReadPng(PicturePath(name), full, why)) return false;
        const int longSide = std::max(full.width, full.height);
        // Rounds up so that the long side divided by factor does not exceed the limit. If the
        // limit were 256, a side of 1000 would give (1000 + 255) / 256 = 4, hence 250 pixels,
        // where 3 would leave 333. Small pictures keep factor 1.
        const int factor = std::max(1, (longSide + kThumbnailSize - 1) / kThumbnailSize);
        PictureStore::Pixels thumb = PictureStore::Shrink(full, factor);
        const eng::DurableFile::Result written = eng::DurableFile::WriteAtomically(
            ThumbPath(name), eng::PngCodec::Encode(thumb.rgba, thumb.width, thumb.height));
        // A failed write is only a warning, because the pixels are good and can still be shown.
        if (!written.ok())
            Report(eng::LogLevel::Warning,
                   "Pictures: cannot write the thumbnail of " + name.FileName() + ": " + written.Message());
        if (out) *out = std::move(thumb);
        return true;
    }

    // The order matters: unfinished files go first, then kept is filled, and only against the
    // complete list can leftover thumbnails be told apart and missing ones made. Pictures that
    // fail the check are left on disk but not listed.
    void Scan() {
        kept.clear();
        const std::string thumbs = folder + "/" + kThumbs;
        for (const std::string& dir : {folder, thumbs})
            for (const std::string& file : FileNames(dir)) {
                const std::string path = dir + "/" + file;
                // Only a valid picture name followed by the temporary suffix is deleted, so
                // unrelated files in the folder stay.
                if (file.size() > 4 && file.ends_with(kTemp) && PictureName::Parse(file.substr(0, file.size() - 4))) {
                    ::unlink(path.c_str()); // an interrupted write: never acknowledged
                    Report(eng::LogLevel::Info, "Pictures: removed the unfinished " + path);
                }
            }
        for (const std::string& file : FileNames(folder)) {
            const std::string path = folder + "/" + file;
            if (file == kThumbs && IsFolder(path)) continue;
            const std::optional<PictureName> name = PictureName::Parse(file);
            if (!name) {
                Report(eng::LogLevel::Warning, "Pictures: skipped " + path + ": not a picture of this game");
                continue;
            }
            if (const std::string fault = WholePngFault(path); !fault.empty()) {
                Report(eng::LogLevel::Warning, "Pictures: skipped " + path + ": " + fault);
                continue;
            }
            kept.push_back(*name);
        }
        for (const std::string& file : FileNames(thumbs)) {
            const std::optional<PictureName> name = PictureName::Parse(file);
            // This also removes the thumbnail of a picture that was skipped above as damaged.
            if (name && std::find(kept.begin(), kept.end(), *name) == kept.end()) {
                const std::string path = thumbs + "/" + file;
                ::unlink(path.c_str()); // its picture never got written, or went
            }
        }
        // A picture whose thumbnail cannot be made stays listed; Load tries to build it again when
        // it is asked for.
        for (const PictureName& name : kept)
            if (std::string why; !Exists(ThumbPath(name)) && !MakeThumbnail(name, nullptr, why))
                Report(eng::LogLevel::Warning,
                       "Pictures: cannot make the thumbnail of " + PicturePath(name) + ": " + why);
        Prune();
        Publish();
    }

    void Prune() {
        // Sorted in descending order, so the entries to remove are at the back. The reference to
        // the last one is used up before pop_back ends its life.
        std::sort(kept.begin(), kept.end(), [](const PictureName& a, const PictureName& b) { return a > b; });
        while (kept.size() > PictureStore::kKeep) {
            const PictureName& oldest = kept.back();
            ::unlink(PicturePath(oldest).c_str());
            ::unlink(ThumbPath(oldest).c_str());
            Report(eng::LogLevel::Info, "Pictures: removed the oldest, " + oldest.FileName() + " (the newest " +
                                            std::to_string(PictureStore::kKeep) + " are kept)");
            kept.pop_back();
        }
    }

    // The look at the disk matters for files that Scan skipped: they are not in kept, yet their
    // names must not be written over.
    bool Taken(const PictureName& n) const {
        if (std::find(kept.begin(), kept.end(), n) != kept.end()) return true;
        for (const Unwritten& u : unwritten)
            if (u.name == n) return true;
        return Exists(PicturePath(n));
    }

    void Add(int level, std::time_t when, PictureStore::Pixels picture, PictureStore::Pixels thumbnail) {
        // Pictures with the same level and time differ by serial, which is raised until the name
        // is free in kept, in unwritten and on disk.
        PictureName name = PictureName::At(level, when);
        while (Taken(name)) ++name.serial;
        Unwritten u{name, eng::PngCodec::Encode(picture.rgba, picture.width, picture.height),
                    eng::PngCodec::Encode(thumbnail.rgba, thumbnail.width, thumbnail.height)};
        // An empty result means encoding failed; the picture is dropped here and not queued for
        // another attempt.
        if (u.picture.empty() || u.thumbnail.empty()) {
            Report(eng::LogLevel::Error, "Pictures: cannot encode " + name.FileName());
            return;
        }
        unwritten.push_back(std::move(u));
        // Each call appends one entry, so removing the one at the front is enough to return to the
        // limit.
        if (unwritten.size() > kMaxUnwritten) {
            Report(eng::LogLevel::Warning,
                   "Pictures: gave up on " + unwritten.front().name.FileName() + " after failed writes");
            unwritten.erase(unwritten.begin());
        }
        WriteUnwritten();
    }

    void WriteUnwritten() {
        // Counts the entries written from the front. The loop body declares a result with the same
        // name that hides this counter, while the loop's own increment still acts on the counter.
        size_t written = 0;
        for (; written < unwritten.size(); ++written) {
            const Unwritten& u = unwritten[written];
            // The thumbnail first: a picture file is only there once all of it is.
            eng::DurableFile::Result written = eng::DurableFile::WriteAtomically(ThumbPath(u.name), u.thumbnail);
            // The picture is attempted only after its thumbnail succeeded, and a failure of either
            // ends up in the same result.
            if (written.ok()) written = eng::DurableFile::WriteAtomically(PicturePath(u.name), u.picture);
            // The thumbnail is taken away again so that none stays without its picture. The entry
            // remains in unwritten, and stopping here keeps the later ones waiting in order.
            if (!written.ok()) {
                ::unlink(ThumbPath(u.name).c_str());
                Report(eng::LogLevel::Error, "Pictures: cannot keep " + u.name.FileName() + " in " + folder + ": " +
                                                 written.Message() + " (tried again at the next win)");
                break;
            }
            kept.push_back(u.name);
        }
        // Nothing new reached the disk, so the list published earlier still holds.
        if (written == 0) return;
        // Drops just the finished entries: if the first of two succeeds and the second fails, the
        // counter is 1 and the second stays.
        unwritten.erase(unwritten.begin(), unwritten.begin() + static_cast<std::ptrdiff_t>(written));
        Prune();
        Publish();
    }

    // Decoded pixels become a texture on the main thread (textures are the main thread's).
    void Deliver(bool ok, PictureStore::Pixels pixels, PictureStore::ImageDone done) {
        // done is called once, with null on failure. If the store is gone by then, it is not
        // called at all.
        Post([ok, pixels = std::move(pixels), done = std::move(done)](FilePictureStore&) mutable {
            if (!done) return;
            if (!ok) return done(nullptr);
            auto texture = std::make_shared<eng::Texture2D>(pixels.width, pixels.height);
            texture->Pixels() = std::move(pixels.rgba);
            texture->Apply();
            done(std::move(texture));
        });
    }

    void Load(const PictureName& name, bool thumbnail, PictureStore::ImageDone done) {
        PictureStore::Pixels pixels;
        const std::string path = thumbnail ? ThumbPath(name) : PicturePath(name);
        std::string why;
        bool ok = ReadPng(path, pixels, why);
        // A missing or damaged thumbnail is rebuilt from the full picture and written back, so a
        // later load can read the file directly.
        if (!ok && thumbnail) {
            std::string again;
            ok = MakeThumbnail(name, &pixels, again);
        }
        // The reason logged is that of the first attempt, since it belongs to the path named here;
        // the rebuild's own reason is discarded.
        if (!ok) Report(eng::LogLevel::Warning, "Pictures: cannot read " + path + ": " + why);
        Deliver(ok, std::move(pixels), std::move(done));
    }

    // A new file in `target`, never over an existing one.
    void Export(const PictureName& name, const std::string& target, PictureStore::ExportDone done) {
        // Moves done away, so it may be called only once per export, and each path below ends with
        // it. Capturing done by reference works because finish does not outlive this call.
        auto finish = [this, &done](bool ok, std::string where) {
            Post([ok, where = std::move(where), done = std::move(done)](FilePictureStore&) {
                if (done) done(ok, where);
            });
        };
        std::vector<uint8_t> bytes;
        std::string why;
        if (!ReadAll(PicturePath(name), bytes, why)) return finish(false, "the picture cannot be read");
        if (target.empty() || !eng::DurableFile::MakeFolders(target))
            return finish(false, "no pictures folder " + target);
        // Cuts the four characters of the extension so that a counter can go in front of it.
        const std::string stem = target + "/sketchbloom-" + name.FileName().substr(0, name.FileName().size() - 4);
        // Placed in the target folder itself, because neither link nor rename works across file
        // systems.
        const std::string temp = target + "/.sketchbloom-export" + kTemp;
        const eng::DurableFile::Result written = eng::DurableFile::WriteSynced(temp, bytes);
        if (!written.ok()) return finish(false, "cannot write in " + target + ": " + written.Reason());
        std::string error;
        // Tries the plain name, then -2, -3 and so on up to -999. If all are taken, error stays
        // empty and the message below carries no reason.
        for (int n = 1; n < 1000; ++n) {
            const std::string path = stem + (n == 1 ? "" : "-" + std::to_string(n)) + ".png";
            // link() refuses an existing name, so a file of the player's is never replaced.
            if (::link(temp.c_str(), path.c_str()) == 0) {
                ::unlink(temp.c_str());
                eng::DurableFile::SyncFolder(target);
                return finish(true, path);
            }
            if (errno == EEXIST) continue;
            // Folders without hard links (some removable media): check, then rename.
            if (Exists(path)) continue;
            // rename would replace an existing file, hence the look just before it. It also uses
            // up the temporary name, so there is nothing left to unlink here, whereas after link
            // both names exist.
            if (::rename(temp.c_str(), path.c_str()) == 0) {
                eng::DurableFile::SyncFolder(target);
                return finish(true, path);
            }
            error = ErrnoText(errno);
            break;
        }
        ::unlink(temp.c_str());
        finish(false, "cannot write in " + target + (error.empty() ? "" : ": " + error));
    }
};

FilePictureStore::FilePictureStore(std::string folderPath, std::string exportTo)
    : folder(TrimSlash(std::move(folderPath))), exportFolder(TrimSlash(std::move(exportTo))),
      worker(std::make_shared<Worker>()), alive(std::make_shared<bool>(true)) {
    worker->folder = folder;
    worker->alive = alive;
    worker->store = this;
    // Queued before the thread starts, so the scan is the first job and kept is filled before any
    // Add chooses a name.
    worker->Push([w = worker.get()] { w->Scan(); });
    // The thread shares ownership of the Worker until Run returns. The jobs hold plain pointers
    // instead, as a shared one stored in the Worker's own queue would form a cycle.
    thread = std::thread([w = worker] { w->Run(); });
}

FilePictureStore::~FilePictureStore() {
    // Ends delivery first, so calls already posted no longer reach this store. The join then waits
    // until the queued jobs, writes included, are done.
    alive.reset();
    {
        std::lock_guard lock(worker->mutex);
        // Set under the lock so that the worker cannot miss the wake-up between testing its
        // condition and going to sleep.
        worker->stopping = true;
    }
    worker->wake.notify_one();
    if (thread.joinable()) thread.join();
}

// Waits for the worker's jobs only; what they posted to the main thread may not have run yet when
// this returns.
void FilePictureStore::WaitIdle() {
    std::unique_lock lock(worker->mutex);
    worker->idle.wait(lock, [this] { return worker->jobs.empty() && !worker->busy; });
}

void FilePictureStore::Add(int level, Pixels picture, Pixels thumbnail) {
    // Taken on the calling thread, so the name carries the time of the call even if the job waits
    // behind others.
    const std::time_t now = std::time(nullptr);
    worker->Push([w = worker.get(), level, now, p = std::move(picture), t = std::move(thumbnail)]() mutable {
        w->Add(level, now, std::move(p), std::move(t));
    });
}

void FilePictureStore::LoadThumbnail(const PictureName& name, ImageDone done) {
    worker->Push([w = worker.get(), name, done = std::move(done)]() mutable { w->Load(name, true, std::move(done)); });
}

void FilePictureStore::LoadPicture(const PictureName& name, ImageDone done) {
    worker->Push([w = worker.get(), name, done = std::move(done)]() mutable { w->Load(name, false, std::move(done)); });
}

void FilePictureStore::Export(const PictureName& name, ExportDone done) {
    // Without a fixed export folder the place is worked out afresh for each export, so a changed
    // setting takes effect at once.
    const std::string target = exportFolder.empty() ? UserPicturesFolder() : exportFolder;
    worker->Push([w = worker.get(), name, target, done = std::move(done)]() mutable {
        w->Export(name, target, std::move(done));
    });
}

// Asks the environment first, then the user-dirs.dirs file, and falls back to the home folder. The
// result is empty when HOME is unset and no pictures folder is found, which Export reports as a
// failure.
std::string FilePictureStore::UserPicturesFolder() {
    const std::string home = TrimSlash(Env("HOME"));
    std::string named = Env("XDG_PICTURES_DIR");
    // Only an absolute path counts; a relative value is treated as if the variable were unset.
    if (named.empty() || named.front() != '/') {
        std::string config = Env("XDG_CONFIG_HOME");
        if (config.empty() || config.front() != '/') config = home.empty() ? "" : home + "/.config";
        named = config.empty() ? "" : PicturesLine(config + "/user-dirs.dirs", home);
    }
    named = TrimSlash(named);
    // A configured folder that does not exist is passed over in favour of home.
    if (!named.empty() && IsFolder(named)) return named;
    return home;
}
