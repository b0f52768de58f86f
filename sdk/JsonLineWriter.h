#pragma once
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

namespace sdk {

// Appends one JSON object per line to a file, flushed line by line so the file
// shows what was sent even after a crash. A file that cannot be opened is
// reported once and the records are dropped. A file whose last line was torn
// (no final newline) gets the newline first, so only that line is lost.
class JsonLineWriter {
public:
    explicit JsonLineWriter(std::string path);

    bool Append(const nlohmann::ordered_json& record);
    const std::string& Path() const { return path; }

private:
    bool Open();

    std::string path;
    std::ofstream out;
    bool failed = false;
};

} // namespace sdk
