/*
 * Turns level JSON into UTF-8 text and puts that text on disk. Text first passes the value through
 * Convert, because dump throws on strings that are not valid UTF-8. Write takes finished text and
 * does no conversion itself; it goes through a temporary file, so a failed write leaves the
 * existing target as it was.
 */
#include "tools/svgimport/LevelFileWriter.h"
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Length of the UTF-8 sequence at s[i], or 0 when it is not one (overlong
// forms, surrogates and code points above U+10FFFF included).
size_t SequenceAt(const std::string& s, size_t i) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    if (c < 0x80) return 1;
    size_t n;
    uint32_t cp;
    // Lead bytes C0 and C1 could only begin overlong forms, and those from F5 up would pass
    // U+10FFFF, so neither is accepted.
    if (c >= 0xC2 && c <= 0xDF) n = 2, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) n = 3, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4) n = 4, cp = c & 0x07;
    else return 0;
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    if ((n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
        return 0;
    return n;
}

// Rebuilds the value with both keys and strings converted. Strings are handled before the depth
// test, so past the limit only arrays and objects are returned unconverted.
json Convert(const json& v, int depth) {
    if (v.is_string()) return LevelFileWriter::ToUtf8(v.get_ref<const std::string&>());
    if (depth > 256) return v; // the builder's own output is a few levels deep
    if (v.is_array()) {
        json out = json::array();
        for (const json& e : v) out.push_back(Convert(e, depth + 1));
        return out;
    }
    if (v.is_object()) {
        json out = json::object();
        for (auto it = v.begin(); it != v.end(); ++it)
            out[LevelFileWriter::ToUtf8(it.key())] = Convert(it.value(), depth + 1);
        return out;
    }
    return v;
}

} // namespace

bool LevelFileWriter::IsUtf8(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const size_t n = SequenceAt(text, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string LevelFileWriter::ToUtf8(const std::string& text) {
    if (IsUtf8(text)) return text;
    // Not UTF-8 as a whole: the whole text is Latin-1, byte for byte.
    std::string out;
    out.reserve(text.size() * 2);
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) out += ch;
        else {
            // The byte's top two bits go into the lead byte and the low six into the next, so E9
            // becomes C3 A9. No byte needs more than two, which is why twice the size is reserved.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

json LevelFileWriter::WithUtf8Text(const json& value) { return Convert(value, 0); }

std::string LevelFileWriter::Text(const json& level) { return WithUtf8Text(level).dump(1) + "\n"; }

bool LevelFileWriter::Write(const std::string& path, const std::string& text, std::string& error) {
    const fs::path target(path);
    std::random_device seed;
    // Placed beside the target so that the rename stays within one file system.
    const fs::path temp =
        target.parent_path() / ("." + target.filename().string() + ".tmp" + std::to_string(seed() % 1000000));
    {
        std::ofstream o(temp, std::ios::binary | std::ios::trunc);
        if (!o) {
            error = "cannot write " + temp.string();
            return false;
        }
        o << text;
        // Pushes buffered text out now, so that a write error shows in the test below and not
        // after the rename.
        o.flush();
        if (!o) {
            error = "cannot write " + temp.string() + " (disk full?)";
            o.close();
            std::error_code ignored;
            // The overload with an error code does not throw, so a failed clean-up still lets the
            // caller get the first error.
            fs::remove(temp, ignored);
            return false;
        }
    }
    std::error_code ec;
    // The stream was closed at the end of its block, so the complete file is what takes the
    // target's name.
    fs::rename(temp, target, ec);
    if (ec) {
        error = "cannot replace " + path + ": " + ec.message();
        std::error_code ignored;
        fs::remove(temp, ignored);
        return false;
    }
    return true;
}
