/*
 * Keeps typed values in one in-process map and exchanges them with a backend as a JSON text of
 * three sections, one per type. Setters go through Put, which marks the state dirty only on a real
 * change, and typed getters go through Find. Save writes Serialize's text when the state is dirty,
 * while choosing a backend runs LoadFromBackend, which empties the map and refills it through
 * Deserialize. Pieces that cannot be read become ordinary text entries through KeepAside, so the
 * next save carries them along. The shared state has no lock.
 */
#include "engine/store/PreferenceStore.h"
#include "engine/core/Log.h"
#include "engine/store/FilePreferenceBackend.h"
#include "engine/store/UtcStamp.h"
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <unistd.h>
#include <variant>
#if !defined(__EMSCRIPTEN__)
#include <pwd.h>
#endif

namespace eng {

namespace {

using Value = std::variant<int, float, std::string>;
using ValueMap = std::map<std::string, Value, std::less<>>;

// The single state behind the static methods. LoadFromBackend resets everything here except the
// backend, so neither flag carries over from one backend to the next.
struct State {
    ValueMap values;
    std::unique_ptr<PreferenceBackend> backend; // null: memory only
    // True while memory may differ from the stored text. A successful write or a fresh load clears
    // it.
    bool dirty = false;
    // The stored text could be neither read nor moved aside: never overwrite it.
    bool writeBlocked = false;
};

// Built on first use, so a call made during another file's static initialisation still finds a
// constructed state.
State& S() {
    static State state;
    return state;
}

bool Same(int a, int b) { return a == b; }
bool Same(const std::string& a, const std::string& b) { return a == b; }
// Bitwise, so -0 replaces 0 and a NaN is not rewritten on every set.
bool Same(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// V must be one of the variant's three types. A key that holds another type is replaced even when
// the numbers agree: after SetInt("a", 1), SetFloat("a", 1) makes it a float and marks the state
// dirty, because get_if returns null for the old int.
template <class V>
void Put(std::string_view key, V value) {
    State& s = S();
    auto it = s.values.find(key);
    if (it == s.values.end()) {
        s.values.emplace(std::string(key), Value(std::move(value)));
        s.dirty = true;
        return;
    }
    if (const V* old = std::get_if<V>(&it->second); old && Same(*old, value)) return;
    it->second = Value(std::move(value));
    s.dirty = true;
}

// Null means either no such key or a value of another type, and the getters answer both with their
// default. The pointer leads into the map, so it must not be kept across a change to that entry.
template <class V>
const V* Find(std::string_view key) {
    State& s = S();
    auto it = s.values.find(key);
    return it == s.values.end() ? nullptr : std::get_if<V>(&it->second);
}

// Shortest decimal that reads back as the same float, so files stay legible.
double ShortestDecimal(float f) {
    char buf[32];
    // Nine significant digits are enough to restore any finite float, so the last pass needs no
    // fallback. For 0.1f the first pass prints "0.1", which reads back as the same float, and the
    // loop stops there.
    for (int precision = 6; precision <= 9; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, static_cast<double>(f));
        if (std::strtof(buf, nullptr) == f) break;
    }
    // The decimal is read as a double, not a float: the JSON writer then prints 0.1, where
    // widening the float directly would print 0.10000000149011612.
    return std::strtod(buf, nullptr);
}

// JSON has no number for NaN or the infinities, and the library would write null for them, so they
// become texts. Deserialize does not load those texts back as floats; it keeps them aside.
nlohmann::json FloatToJson(float f) {
    if (std::isnan(f)) return "nan";
    if (std::isinf(f)) return f > 0 ? "inf" : "-inf";
    return ShortestDecimal(f);
}

bool FloatFromJson(const nlohmann::json& j, float& out) {
    if (j.is_number()) {
        const double d = j.get<double>();
        const double largest = static_cast<double>(std::numeric_limits<float>::max());
        // The largest float itself comes back this way: ShortestDecimal writes it as 3.4028235e38,
        // a little above its exact value of about 3.40282347e38. Without this branch a value the
        // store wrote itself would be refused.
        if (std::fabs(d) > largest) {
            // Up to half a step above the largest float still rounds to it.
            if (std::fabs(d) >= largest + std::ldexp(1.0, 103)) return false;
            out = std::copysign(std::numeric_limits<float>::max(), static_cast<float>(std::signbit(d) ? -1 : 1));
            return true;
        }
        out = static_cast<float>(d);
        return true;
    }
    if (!j.is_string()) return false;
    const auto& text = j.get_ref<const std::string&>();
    if (text == "nan") out = std::numeric_limits<float>::quiet_NaN();
    else if (text == "inf") out = std::numeric_limits<float>::infinity();
    else if (text == "-inf") out = -std::numeric_limits<float>::infinity();
    else return false;
    return true;
}

// Accepts whole numbers within the int range and leaves out untouched on failure. The unsigned
// test comes first because is_number_integer is also true for unsigned numbers, and a huge one
// read as int64_t would change its value.
bool IntFromJson(const nlohmann::json& j, int& out) {
    if (j.is_number_unsigned()) {
        const auto u = j.get<uint64_t>();
        if (u > static_cast<uint64_t>(std::numeric_limits<int>::max())) return false;
        out = static_cast<int>(u);
        return true;
    }
    if (j.is_number_float()) {
        // A whole number written as 2.0 by another writer is still that number.
        const double d = j.get<double>();
        // The range is tested before the cast, since converting a double that does not fit an int
        // is undefined. Written as a negated "inside" test, it also turns NaN away. 2.0 passes,
        // 2.5 fails the floor comparison.
        if (!(d >= std::numeric_limits<int>::min() && d <= std::numeric_limits<int>::max()) || d != std::floor(d))
            return false;
        out = static_cast<int>(d);
        return true;
    }
    if (!j.is_number_integer()) return false;
    const auto v = j.get<int64_t>();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
    out = static_cast<int>(v);
    return true;
}

// The raw members of a JSON object in text that is already known to be valid
// JSON, so that what is kept aside is the stored bytes, not a re-rendering.
size_t SkipSpace(std::string_view t, size_t p) {
    while (p < t.size() && (t[p] == ' ' || t[p] == '\t' || t[p] == '\n' || t[p] == '\r')) ++p;
    return p;
}

// Expects p at the opening quote and returns the position after the closing one. The character
// after a backslash is passed over, so an escaped quote does not end the string. The result is
// clamped because that extra step can run beyond the end.
size_t SkipString(std::string_view t, size_t p) {
    for (++p; p < t.size() && t[p] != '"'; ++p)
        if (t[p] == '\\') ++p;
    return std::min(p + 1, t.size());
}

// Returns the position just after the value that starts at p. Containers are followed by depth
// alone, without matching bracket kinds, which is enough for valid JSON. Strings are skipped
// whole: in ["]"] the quoted bracket does not count and the depth reaches 0 at the last character.
size_t SkipValue(std::string_view t, size_t p) {
    if (p >= t.size()) return p;
    if (t[p] == '"') return SkipString(t, p);
    if (t[p] == '{' || t[p] == '[') {
        int depth = 0;
        while (p < t.size()) {
            const char c = t[p];
            if (c == '"') {
                p = SkipString(t, p);
                continue;
            }
            if (c == '{' || c == '[') ++depth;
            else if ((c == '}' || c == ']') && --depth == 0) return p + 1;
            ++p;
        }
        return p;
    }
    while (p < t.size() && std::string_view(",}] \t\r\n").find(t[p]) == std::string_view::npos) ++p;
    return p;
}

using RawMembers = std::map<std::string, std::string, std::less<>>;

// Maps each decoded key to the exact text of its value, one level deep. Text that does not start
// an object gives an empty map, and RawOr then falls back to the parsed value.
RawMembers Members(std::string_view t) {
    RawMembers out;
    // The JSON parser accepts a leading UTF-8 byte order mark, so it has to be dropped here too or
    // the test for the opening brace would fail.
    if (t.substr(0, 3) == "\xEF\xBB\xBF") t.remove_prefix(3);
    size_t p = SkipSpace(t, 0);
    if (p >= t.size() || t[p] != '{') return out;
    p = SkipSpace(t, p + 1);
    while (p < t.size() && t[p] == '"') {
        const size_t keyEnd = SkipString(t, p);
        // Keys are decoded by the parser so that they match the parsed object's keys, even when
        // the stored text spells a letter as an escape.
        const nlohmann::json key = nlohmann::json::parse(t.begin() + p, t.begin() + keyEnd, nullptr, false);
        p = SkipSpace(t, keyEnd);
        if (p >= t.size() || t[p] != ':') break;
        p = SkipSpace(t, p + 1);
        const size_t end = SkipValue(t, p);
        // Assignment lets the last of several equal keys win, as it does in the parsed object, so
        // raw text and parsed value belong together.
        if (key.is_string()) out[key.get<std::string>()] = std::string(t.substr(p, end - p));
        p = SkipSpace(t, end);
        if (p < t.size() && t[p] == ',') p = SkipSpace(t, p + 1);
    }
    return out;
}

std::string RawOr(const RawMembers& raw, const std::string& key, const nlohmann::json& parsed) {
    auto it = raw.find(key);
    return it != raw.end() ? it->second : parsed.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void LoadFromBackend() {
    State& s = S();
    // Values not yet saved are dropped here. Call Save before switching backends if they matter.
    s.values.clear();
    s.dirty = false;
    s.writeBlocked = false;
    if (!s.backend) return;

    std::string text;
    const PreferenceBackend::ReadStatus status = s.backend->Read(text);
    if (status == PreferenceBackend::ReadStatus::Missing) return;
    // Deserialize also returns true when single entries were bad, so the whole text is moved aside
    // only when it is not a JSON object at all.
    if (status == PreferenceBackend::ReadStatus::Found && PreferenceStore::Deserialize(text)) return;

    const std::string where = s.backend->Describe();
    const char* why = status == PreferenceBackend::ReadStatus::Failed ? "could not be read" : "is not a store text";
    // Once the old text has a new name, its former place is free and later saves may write there.
    if (std::optional<std::string> aside = s.backend->KeepAside()) {
        Log::Error("PreferenceStore: " + where + " " + why + "; kept as " + *aside + ", starting empty");
    } else {
        // Stays set until the next backend is chosen. Until then Save refuses to write, while
        // setters and getters go on working in memory.
        s.writeBlocked = true;
        Log::Error("PreferenceStore: " + where + " " + why +
                   " and could not be moved aside; starting empty and leaving it untouched");
    }
}

// Lets a name add exactly one level to a path: no separators, no "." or "..", no control
// characters. The cast matters where char is signed, since the bytes of non-ASCII UTF-8 letters
// would otherwise be negative and count as below 0x20.
bool IsPlainFolderName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name)
        if (c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    return true;
}

std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
#if !defined(__EMSCRIPTEN__)
    struct passwd pw {};
    struct passwd* result = nullptr;
    char buf[4096];
    // A return of 0 with a null result means that the user has no entry, hence both tests. pw_dir
    // points into buf, so it is copied into the returned string before buf goes away.
    if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &result) == 0 && result && result->pw_dir && *result->pw_dir)
        return result->pw_dir;
#endif
    return {};
}

} // namespace

void PreferenceStore::SetInt(std::string_view key, int value) { Put<int>(key, value); }
void PreferenceStore::SetFloat(std::string_view key, float value) { Put<float>(key, value); }
void PreferenceStore::SetString(std::string_view key, std::string value) { Put<std::string>(key, std::move(value)); }

int PreferenceStore::GetInt(std::string_view key, int defaultValue) {
    const int* v = Find<int>(key);
    return v ? *v : defaultValue;
}

float PreferenceStore::GetFloat(std::string_view key, float defaultValue) {
    const float* v = Find<float>(key);
    return v ? *v : defaultValue;
}

std::string PreferenceStore::GetString(std::string_view key, std::string defaultValue) {
    const std::string* v = Find<std::string>(key);
    return v ? *v : defaultValue;
}

bool PreferenceStore::HasKey(std::string_view key) { return S().values.find(key) != S().values.end(); }

// Removing an absent key leaves the dirty flag alone, so it causes no write.
void PreferenceStore::DeleteKey(std::string_view key) {
    State& s = S();
    auto it = s.values.find(key);
    if (it == s.values.end()) return;
    s.values.erase(it);
    s.dirty = true;
}

void PreferenceStore::DeleteAll() {
    State& s = S();
    if (s.values.empty()) return;
    s.values.clear();
    s.dirty = true;
}

bool PreferenceStore::Save() {
    State& s = S();
    // With no backend or no change there is nothing to do, which counts as success. This comes
    // before the blocked test, so an untouched store reports true even when its text could not be
    // moved aside.
    if (!s.backend || !s.dirty) return true;
    if (s.writeBlocked) {
        Log::Error("PreferenceStore: not saving over unreadable " + s.backend->Describe() +
                   "; values kept in memory only");
        return false;
    }
    // On failure dirty stays true, and that alone makes the next Save try again.
    if (!s.backend->Write(Serialize())) {
        Log::Error("PreferenceStore: saving to " + s.backend->Describe() + " failed; will try again at the next save");
        return false;
    }
    s.dirty = false;
    return true;
}

// Clears the values too: with no backend, LoadFromBackend stops right after the reset.
void PreferenceStore::UseMemory() {
    S().backend.reset();
    LoadFromBackend();
}

void PreferenceStore::UseFile(const std::string& path) { UseBackend(std::make_unique<FilePreferenceBackend>(path)); }

void PreferenceStore::UseDefaultFile(std::string_view org, std::string_view app) {
    const std::string folder = DataFolder(org, app);
    if (folder.empty()) {
        Log::Warning("PreferenceStore: no user data folder; preferences are kept in memory only");
        UseMemory();
        return;
    }
    UseFile(folder + "prefs.json");
}

// Takes ownership and destroys the previous backend without saving to it. A pointer obtained
// earlier from Backend() is dangling afterwards.
void PreferenceStore::UseBackend(std::unique_ptr<PreferenceBackend> backend) {
    S().backend = std::move(backend);
    LoadFromBackend();
}

const PreferenceBackend* PreferenceStore::Backend() { return S().backend.get(); }

std::string PreferenceStore::DataFolder(std::string_view org, std::string_view app) {
    if (!IsPlainFolderName(app) || (!org.empty() && !IsPlainFolderName(org))) return {};
    std::string base;
    // Relative XDG paths are invalid by the XDG rules and are ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const std::string home = HomeFolder();
        if (home.empty()) return {};
        base = home + "/.local/share";
    }
    // base is not empty on either path, so back() is valid. With HOME=/home/u, org "acme" and app
    // "game" the result is /home/u/.local/share/acme/game/.
    if (base.back() != '/') base += '/';
    if (!org.empty()) base.append(org).append("/");
    base.append(app).append("/");
    return base;
}

// Writes all three sections, even empty ones. Objects are sorted by key, so equal values give
// equal text whatever order they were set in.
std::string PreferenceStore::Serialize() {
    nlohmann::json ints = nlohmann::json::object();
    nlohmann::json floats = nlohmann::json::object();
    nlohmann::json strings = nlohmann::json::object();
    for (const auto& [key, value] : S().values) {
        if (const int* i = std::get_if<int>(&value)) ints[key] = *i;
        else if (const float* f = std::get_if<float>(&value)) floats[key] = FloatToJson(*f);
        else strings[key] = std::get<std::string>(value);
    }
    nlohmann::json root = {{"int", std::move(ints)}, {"float", std::move(floats)}, {"string", std::move(strings)}};
    // Text that is not valid UTF-8 is written with replacement characters rather than failing the save.
    return root.dump(1, '\t', false, nlohmann::json::error_handler_t::replace) + "\n";
}

bool PreferenceStore::Deserialize(const std::string& text) {
    // With exceptions switched off, a syntax error yields a discarded value instead of a throw.
    const nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) return false;

    // What cannot be read is kept aside one piece at a time, so one bad entry
    // costs nothing but itself.
    struct Unreadable {
        std::string name, text, problem;
    };
    std::vector<Unreadable> unreadable;
    // Filled separately and moved into the state only at the end, so a refused text leaves the
    // current values as they were.
    ValueMap values;
    const RawMembers sections = Members(text);
    for (const auto& [section, body] : root.items()) {
        const std::string rawSection = RawOr(sections, section, body);
        if (section != "int" && section != "float" && section != "string") {
            unreadable.push_back({section, rawSection, "is not a section of the store"});
            continue;
        }
        if (!body.is_object()) {
            unreadable.push_back({section, rawSection, "is not an object of entries"});
            continue;
        }
        const RawMembers entries = Members(rawSection);
        // A key found in several sections ends with the value read last. Sections come in sorted
        // order, so int beats float and string beats both: "a" under float and int loads as the
        // int.
        for (const auto& [key, j] : body.items()) {
            const char* problem = nullptr;
            if (section == "int") {
                int v = 0;
                if (IntFromJson(j, v)) values[key] = v;
                else problem = "is not a whole number in the int range";
            } else if (section == "float") {
                float v = 0;
                if (FloatFromJson(j, v) && std::isfinite(v)) values[key] = v;
                else problem = "is not a finite number";
            } else if (j.is_string()) {
                values[key] = j.get<std::string>();
            } else {
                problem = "is not a text";
            }
            // For {"int": {"score": 1.5}} this records the name int.score with the text 1.5, which
            // KeepAside stores under a key starting with int.score.unreadable-.
            if (problem) unreadable.push_back({section + "." + key, RawOr(entries, key, j), problem});
        }
    }
    State& s = S();
    s.values = std::move(values);
    // Must come before the KeepAside calls below. They search and extend the new map, and set
    // dirty again when they add a copy that the backend does not have yet.
    s.dirty = false;
    const std::string where = s.backend ? " in " + s.backend->Describe() : "";
    for (Unreadable& u : unreadable) {
        const std::string name = u.name;
        const std::string kept = KeepAside(name, std::move(u.text));
        Log::Warning("PreferenceStore: \"" + name + "\"" + where + " " + u.problem + "; kept as \"" + kept +
                     "\", the other entries are read");
    }
    return true;
}

std::vector<std::string> PreferenceStore::Keys() {
    std::vector<std::string> keys;
    keys.reserve(S().values.size());
    for (const auto& entry : S().values) keys.push_back(entry.first);
    return keys;
}

std::string PreferenceStore::KeepAside(std::string_view name, std::string text) {
    State& s = S();
    const std::string prefix = std::string(name) + ".unreadable-";
    // Keys are sorted, so those with this prefix sit together from lower_bound on. Reusing an
    // equal copy keeps repeated loads of the same damaged text from piling up entries.
    for (auto it = s.values.lower_bound(prefix);
         it != s.values.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it)
        if (const auto* kept = std::get_if<std::string>(&it->second); kept && *kept == text) return it->first;
    const std::string base = prefix + UtcStamp();
    std::string key = base;
    // Counts up without a limit until a key is free, so an existing entry of any type is never
    // replaced.
    for (int n = 1; s.values.find(key) != s.values.end(); ++n) key = base + "-" + std::to_string(n);
    s.values.emplace(key, Value(std::move(text)));
    s.dirty = true;
    return key;
}

} // namespace eng
