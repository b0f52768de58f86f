/*
 * Compares header names and checks or shortens URLs as plain text, without resolving or decoding
 * anything. The two URL tests share one character check, so a space or control character rules out
 * both forms.
 */
#include "sdk/HttpClient.h"

namespace sdk {

namespace {

// Changes ASCII letters only, so the result does not depend on the locale.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// Spaces and control characters have no place in a URL (and could smuggle a header line).
bool HasOnlyUrlCharacters(std::string_view url) {
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    return true;
}

} // namespace

const std::string* HttpResponse::Header(std::string_view name) const {
    for (const auto& [key, value] : headers)
        if (EqualsNoCase(key, name)) return &value;
    return nullptr;
}

bool HttpClient::IsAbsoluteHttpUrl(std::string_view url) {
    if (!HasOnlyUrlCharacters(url)) return false;
    size_t rest = 0;
    // A size above 7 (or 8) ensures that a character follows the scheme for url[rest] to read.
    if (url.size() > 7 && EqualsNoCase(url.substr(0, 7), "http://")) rest = 7;
    else if (url.size() > 8 && EqualsNoCase(url.substr(0, 8), "https://")) rest = 8;
    else return false;
    const char first = url[rest];
    return first != '/' && first != '?' && first != '#' && first != ':' && first != '@';
}

bool HttpClient::IsRelativeUrl(std::string_view url) {
    if (url.empty() || !HasOnlyUrlCharacters(url)) return false;
    if (url.substr(0, 2) == "//") return false; // another host
    // A colon before the first slash, question mark or hash would end a scheme: "a:b" is refused,
    // "a/b:c" accepted.
    const size_t end = url.find_first_of("/?#");
    return url.substr(0, end).find(':') == std::string_view::npos;
}

std::string HttpClient::LoggedUrl(std::string_view url) {
    url = url.substr(0, url.find_first_of("?#"));
    const size_t scheme = url.find("://");
    const size_t hostStart = scheme == std::string_view::npos ? 0 : scheme + 3;
    const size_t hostEnd = url.find('/', hostStart);
    const size_t at = url.substr(0, hostEnd).find('@', hostStart);
    if (at == std::string_view::npos) return std::string(url);
    return std::string(url.substr(0, hostStart)) + std::string(url.substr(at + 1));
}

} // namespace sdk
