/*
 * Writes an HSV colour as text that looks the same under a locale with a decimal comma.
 */
#include "widgets/HSVColor.h"
#include <cstdio>

namespace {

// Separators go in as '|' so that a locale's decimal comma can be told apart.
constexpr const char* kFormat = "{%.2f|%.2f|%.2f}";

// One pass handles both marks, so a new comma is not changed again: "{210,50|1,00|0,75}" becomes
// "{210.50,1.00,0.75}".
void Punctuate(char* text, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        if (text[i] == ',') text[i] = '.';
        else if (text[i] == '|') text[i] = ',';
    }
}

} // namespace

size_t HSVColor::Format(char* buffer, size_t size) const {
    const int n = std::snprintf(buffer, size, kFormat, H, S, V);
    if (n < 0) {
        if (size > 0) buffer[0] = '\0';
        return 0;
    }
    const size_t whole = static_cast<size_t>(n);
    // snprintf returns the full length even when it cut the text, so only the characters really in
    // the buffer are touched.
    if (size > 0) Punctuate(buffer, whole < size ? whole : size - 1);
    return whole;
}

std::string HSVColor::ToString() const {
    char small[64];
    const size_t n = Format(small, sizeof small);
    if (n < sizeof small) return std::string(small, n);
    // One more than the text, for the terminator that snprintf writes; it is dropped again below.
    std::string text(n + 1, '\0');
    Format(text.data(), text.size());
    text.pop_back();
    return text;
}
