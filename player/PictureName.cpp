/*
 * Converts between a picture's level, UTC time and serial and the text of its file name, and
 * orders such names by age. At fills the fields from a clock value, FileName writes them out, and
 * Parse accepts only that same shape, so a parsed name written out again gives the text it came
 * from. Stamps can be compared as text because their fields have fixed widths with the largest
 * unit first.
 */
#include "player/PictureName.h"
#include <charconv>

namespace {

bool Digits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// A positive decimal without leading zeros, in int range.
std::optional<int> Positive(std::string_view s) {
    // More than ten digits cannot fit an int. Ten may, so from_chars still has to report a value
    // such as 9999999999 as out of range.
    if (!Digits(s) || s.front() == '0' || s.size() > 10) return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (error != std::errc{} || end != s.data() + s.size() || value < 1) return std::nullopt;
    return value;
}

} // namespace

PictureName PictureName::At(int level, std::time_t utc, int serial) {
    std::tm t{};
    gmtime_r(&utc, &t);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &t);
    return PictureName{level, text, serial};
}

std::optional<PictureName> PictureName::Parse(std::string_view name) {
    constexpr std::string_view kPrefix = "level-", kSuffix = ".png";
    if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) return std::nullopt;
    name.remove_prefix(kPrefix.size());
    name.remove_suffix(kSuffix.size());
    // For level-12-20261225T101500Z-3.png this sees 12-20261225T101500Z-3: the first dash ends the
    // level, a second one starts the serial.
    const size_t dash = name.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    const std::optional<int> level = Positive(name.substr(0, dash));
    std::string_view rest = name.substr(dash + 1);
    std::string_view stamp = rest;
    int serial = 1;
    if (const size_t more = rest.find('-'); more != std::string_view::npos) {
        stamp = rest.substr(0, more);
        const std::optional<int> k = Positive(rest.substr(more + 1));
        if (!k || *k < 2) return std::nullopt; // the first one of a second has no number
        serial = *k;
    }
    if (!level || stamp.size() != 16 || !Digits(stamp.substr(0, 8)) || stamp[8] != 'T' || !Digits(stamp.substr(9, 6)) ||
        stamp[15] != 'Z')
        return std::nullopt;
    return PictureName{*level, std::string(stamp), serial};
}

std::string PictureName::FileName() const {
    std::string name = "level-" + std::to_string(level) + "-" + stamp;
    if (serial > 1) name += "-" + std::to_string(serial);
    return name + ".png";
}

std::string PictureName::DateText() const {
    // The cuts below need all 16 characters, so a stamp of another length is returned unchanged.
    if (stamp.size() != 16) return stamp;
    auto part = [this](size_t at, size_t n) { return stamp.substr(at, n); };
    return part(4, 2) + "/" + part(6, 2) + "/" + part(0, 4) + " " + part(9, 2) + ":" + part(11, 2);
}

std::strong_ordering PictureName::operator<=>(const PictureName& other) const {
    // libc++ 13 has no <=> for strings.
    if (const int c = stamp.compare(other.stamp); c != 0)
        return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
    if (const auto c = serial <=> other.serial; c != 0) return c;
    // Level breaks the last tie, so names compare as equal here only when == agrees.
    return level <=> other.level;
}
