/*
 * Wraps the JSON library so that a fault comes back as one short message instead of an exception.
 * Parse limits nesting while the text is being read, before a deep value is built. Describe and
 * Key turn values and keys into message text, sharing Put, which writes compact JSON and stops
 * early on large input.
 */
#include "game/level/JsonText.h"
#include <algorithm>

using nlohmann::json;

namespace {

// Not derived from the library's exceptions, so Parse can tell its own limit from a syntax error.
struct TooDeep {};

// Drops the library's tag in front; a message without a position is kept whole.
std::string StripParseError(const std::string& what) {
    // "[json.exception.parse_error.101] parse error at line 3, column 5: syntax error ..."
    const size_t at = what.find("at line");
    return at == std::string::npos ? what : what.substr(at);
}

// With the default handler, dumping a string that is not UTF-8 would throw; here the bad bytes are
// replaced.
std::string Dump(const json& scalar) { return scalar.dump(-1, ' ', false, json::error_handler_t::replace); }

// Stops as soon as `out` is longer than `budget`, so neither the depth of the
// recursion nor the text built ever exceeds it.
void Put(const json& v, std::string& out, size_t budget) {
    if (out.size() > budget) return;
    if (v.is_array()) {
        out += '[';
        bool first = true;
        for (const json& e : v) {
            if (out.size() > budget) return;
            if (!first) out += ',';
            first = false;
            Put(e, out, budget);
        }
        out += ']';
    } else if (v.is_object()) {
        out += '{';
        bool first = true;
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (out.size() > budget) return;
            if (!first) out += ',';
            first = false;
            out += Dump(json(it.key().substr(0, budget)));
            out += ':';
            Put(it.value(), out, budget);
        }
        out += '}';
    } else if (v.is_string()) {
        // Cut before quoting, so a huge string is not escaped whole. With a budget of 60, a string
        // of 100 plain characters becomes 62 with its quotes, still over the budget, so Describe
        // knows to mark the cut.
        out += Dump(json(v.get_ref<const std::string&>().substr(0, budget)));
    } else {
        out += Dump(v);
    }
}

} // namespace

json JsonText::Parse(std::string_view text, std::string& error, int maxDepth) {
    error.clear();
    try {
        return json::parse(text.begin(), text.end(), [maxDepth](int depth, json::parse_event_t event, json&) {
            // The outermost container is reported at depth 0, so a limit of 2 accepts [[1]] and
            // stops at the third opening bracket.
            if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) &&
                depth >= maxDepth)
                throw TooDeep{};
            return true;
        });
    } catch (const TooDeep&) {
        error = "values nest deeper than " + std::to_string(maxDepth) + " levels";
    } catch (const json::exception& e) { // a syntax error, or a number too large for a double (out_of_range)
        error = "not valid JSON " + StripParseError(e.what());
    }
    return json(json::value_t::discarded);
}

std::string JsonText::Describe(const json& value, size_t maxChars) {
    std::string s;
    Put(value, s, maxChars);
    if (s.size() > maxChars) {
        s.resize(maxChars > 3 ? maxChars - 3 : 0);
        // Never end inside a UTF-8 sequence.
        while (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80) s.pop_back();
        // The loop removed the trailing bytes of the last character; this removes its lead byte. A
        // character that was complete goes too.
        if (!s.empty() && (static_cast<unsigned char>(s.back()) & 0x80)) s.pop_back();
        s += "...";
    }
    return s;
}

std::string JsonText::Key(std::string_view key, size_t maxChars) {
    // Printable ASCII without a double quote passes unchanged; a key with a line break is quoted
    // and the break escaped.
    const bool plain = key.size() <= maxChars && std::all_of(key.begin(), key.end(), [](char c) {
                           const auto u = static_cast<unsigned char>(c);
                           return u >= 0x20 && u < 0x7F && c != '"';
                       });
    return plain ? std::string(key) : Describe(nlohmann::json(std::string(key)), maxChars);
}
