#pragma once
#include "engine/store/DurableFile.h"
#include "engine/store/PreferenceBackend.h"
#include <string>

namespace eng {

// Keeps the store in one file. A write goes to "<path>.tmp" in the same folder,
// is synced, renamed over the file and the folder synced, so a crash at any
// moment leaves the previous or the new file whole. A leftover temp file is
// never read: it is removed when the backend opens.
class FilePreferenceBackend final : public PreferenceBackend {
public:
    explicit FilePreferenceBackend(std::string path);

    // A store is a few kilobytes: anything above this is not a store and is
    // refused (kept aside) rather than read into memory.
    static constexpr long long kMaxBytes = 8LL * 1024 * 1024;

    // Failed (with a log line) for a path that is not a regular file (a FIFO,
    // a device, a folder; a symlink counts by its target) or is larger than kMaxBytes.

    ReadStatus Read(std::string& text) override;
    bool Write(const std::string& text) override;
    // Renames the file to "<path>.corrupt-<UTC yyyyMMdd-HHmmss>[-n]".
    std::optional<std::string> KeepAside() override;
    std::string Describe() const override { return path; }

    const std::string& Path() const { return path; }
    std::string TempPath() const { return DurableFile::TempPath(path); }

private:
    std::string path;
};

} // namespace eng
