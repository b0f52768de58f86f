#pragma once
#include <compare>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

// The file name of a kept picture: "level-<n>-<UTC yyyyMMddTHHmmssZ>.png",
// with "-<k>" before ".png" for the k-th picture of the same level within one
// second. Names order by time, then k; the level does not enter the order.
class PictureName {
public:
    int level = 0;
    std::string stamp; // yyyyMMddTHHmmssZ
    int serial = 1;

    static PictureName At(int level, std::time_t utc, int serial = 1);
    // Nothing for any name this game did not make.
    static std::optional<PictureName> Parse(std::string_view fileName);
    std::string FileName() const;
    // "12/25/2026 10:15" style text of the stamp, for labels.
    std::string DateText() const;

    std::strong_ordering operator<=>(const PictureName& other) const;
    bool operator==(const PictureName& other) const = default;
};
