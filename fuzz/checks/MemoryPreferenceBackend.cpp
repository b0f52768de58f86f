/*
 * Keeps the stored text in a string, so that a write or a set-aside changes what the next read
 * reports.
 */
#include "fuzz/checks/MemoryPreferenceBackend.h"

eng::PreferenceBackend::ReadStatus MemoryPreferenceBackend::Read(std::string& out) {
    out = status == ReadStatus::Found ? text : std::string();
    return status;
}

bool MemoryPreferenceBackend::Write(const std::string& out) {
    text = out;
    status = ReadStatus::Found;
    ++writes;
    return true;
}

std::optional<std::string> MemoryPreferenceBackend::KeepAside() {
    keptAside.push_back(text);
    text.clear();
    status = ReadStatus::Missing;
    // Counted after the push, so the first name ends in 1.
    return "memory.corrupt-" + std::to_string(keptAside.size());
}
