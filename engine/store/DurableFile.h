#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

// Files that survive a crash whole: written to "<path>.tmp" in the same folder,
// synced, renamed over the file and the folder synced, so at any moment the
// previous or the new file is there, never a part of one. Folders made on the
// way and the temp file are private to the user.
class DurableFile {
public:
    enum class Step { Done, MakeFolder, CreateTemp, Write, Sync, Close, Rename };

    // Where a write stopped, and why. A failed write leaves the earlier file
    // as it was and no temp file behind.
    struct Result {
        Step step = Step::Done;
        std::string path;   // what the failing step worked on (the folder, the temp file)
        std::string target; // Rename: the file the temp file was to replace
        int error = 0;      // errno

        bool ok() const { return step == Step::Done; }
        std::string Reason() const; // the errno text
        // "cannot create folder /a/b: Not a directory"; empty when ok.
        std::string Message() const;
    };

    static Result WriteAtomically(const std::string& path, std::string_view bytes);
    static Result WriteAtomically(const std::string& path, const std::vector<uint8_t>& bytes);
    // Only the first half: the bytes to a new (or truncated) file at `path`,
    // synced and closed; on failure the file is removed.
    static Result WriteSynced(const std::string& path, std::string_view bytes);
    static Result WriteSynced(const std::string& path, const std::vector<uint8_t>& bytes);

    static std::string TempPath(const std::string& path) { return path + ".tmp"; }
    // The folder a path lies in: "." for a bare name, "/" at the root.
    static std::string FolderOf(const std::string& path);
    // mkdir -p with mode 0700. False (errno set) when a part is not a folder or cannot be made.
    static bool MakeFolders(const std::string& folder);
    // A rename is only durable once the folder entry itself reaches the disk.
    static void SyncFolder(const std::string& folder);
};

} // namespace eng
