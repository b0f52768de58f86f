#include "sdk/JsonLineWriter.h"
#include "engine/core/Log.h"
#include <filesystem>
#include <system_error>

namespace sdk {

JsonLineWriter::JsonLineWriter(std::string path) : path(std::move(path)) {}

bool JsonLineWriter::Open() {
    if (out.is_open()) return true;
    if (failed) return false;
    std::error_code ec;
    const std::filesystem::path file(path);
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    // A process that died mid-line left the file without its last newline;
    // the next record must start a line of its own, not finish the torn one.
    bool torn = false;
    {
        std::ifstream in(path, std::ios::binary | std::ios::ate);
        if (in && in.tellg() > 0) {
            in.seekg(-1, std::ios::end);
            char last = '\n';
            torn = in.get(last) && last != '\n';
        }
    }
    out.open(path, std::ios::out | std::ios::app | std::ios::binary);
    if (!out.is_open()) {
        failed = true;
        eng::Log::Error("Cannot open " + path + " for writing; its records are dropped");
        return false;
    }
    if (torn) out << '\n';
    return true;
}

bool JsonLineWriter::Append(const nlohmann::ordered_json& record) {
    if (!Open()) return false;
    // Replace invalid UTF-8 instead of throwing: a bad name must not cost the record.
    out << record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
    out.flush();
    if (!out) {
        eng::Log::Error("Writing " + path + " failed; its records are dropped");
        out.close();
        failed = true;
        return false;
    }
    return true;
}

} // namespace sdk
