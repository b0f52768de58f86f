#pragma once
#include "engine/store/PreferenceBackend.h"
#include <string>
#include <vector>

// A store backend holding its text in memory, so a reader can be fed any
// bytes as "what was on disk" without touching the file system.
class MemoryPreferenceBackend final : public eng::PreferenceBackend {
public:
    explicit MemoryPreferenceBackend(std::string stored, ReadStatus status = ReadStatus::Found)
        : text(std::move(stored)), status(status) {}

    ReadStatus Read(std::string& out) override;
    bool Write(const std::string& out) override;
    std::optional<std::string> KeepAside() override;
    std::string Describe() const override { return "memory"; }

    std::string text;
    ReadStatus status;
    std::vector<std::string> keptAside; // texts moved out of the way, oldest first
    int writes = 0;
};
