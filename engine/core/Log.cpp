/*
 * Routes log lines to one process-wide sink or, while that sink is empty, to stderr. The level
 * helpers all go through Write, and a LogCapture puts its own sink in place while it lives, then
 * hands the previous one back.
 */
#include "engine/core/Log.h"
#include <cstdio>

namespace eng {

namespace {
// A local static is built on first use, so logging works even from another file's static
// initializers.
Log::Sink& CurrentSink() {
    static Log::Sink sink;
    return sink;
}
bool& Quiet() {
    static bool quiet = false;
    return quiet;
}
const char* Prefix(LogLevel level) {
    switch (level) {
    case LogLevel::Warning: return "[warning] ";
    case LogLevel::Error: return "[error] ";
    default: return "";
    }
}
} // namespace

void Log::Info(std::string_view line) { Write(LogLevel::Info, line); }
void Log::Warning(std::string_view line) { Write(LogLevel::Warning, line); }
void Log::Error(std::string_view line) { Write(LogLevel::Error, line); }

void Log::Write(LogLevel level, std::string_view line) {
    if (auto& sink = CurrentSink()) {
        sink(level, line);
        return;
    }
    // Quiet drops Info lines on stderr only; a sink has already received them above.
    if (Quiet() && level == LogLevel::Info) return;
    // A string_view need not end in a zero byte, so its length is passed along.
    std::fprintf(stderr, "%s%.*s\n", Prefix(level), static_cast<int>(line.size()), line.data());
}

Log::Sink Log::SetSink(Sink sink) {
    Sink old = std::move(CurrentSink());
    CurrentSink() = std::move(sink);
    return old;
}

void Log::SetQuiet(bool quiet) { Quiet() = quiet; }

LogCapture::LogCapture() {
    // The sink holds this object's address. Nested captures must end in reverse order, or an older
    // sink comes back too early.
    previous = Log::SetSink([this](LogLevel, std::string_view line) { lines.emplace_back(line); });
}

LogCapture::~LogCapture() { Log::SetSink(std::move(previous)); }

bool LogCapture::Contains(std::string_view fragment) const { return Count(fragment) > 0; }

// Counts lines, not occurrences: a line holding the fragment twice adds one.
int LogCapture::Count(std::string_view fragment) const {
    int n = 0;
    for (const auto& l : lines)
        if (l.find(fragment) != std::string::npos) ++n;
    return n;
}

} // namespace eng
