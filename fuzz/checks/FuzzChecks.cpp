/*
 * Feeds arbitrary bytes to the program's readers and geometry routines and tests rules their
 * results must keep, such as reading back what was written. Each check gives back an empty string
 * when its rules hold and a sentence naming the broken one otherwise. Targets pairs the checks
 * with names and Find looks one up. Several checks work on process-wide state (the preference
 * store, the player record, the remote values) and on fixed file names in one scratch folder, so
 * they must not run at the same time within a process, and each sets up the state it needs first.
 */
#include "fuzz/checks/FuzzChecks.h"
#include "area/ColorArea.h"
#include "area/ColorAreaTemplate.h"
#include "area/Triangulate.h"
#include "engine/app/MainThreadQueue.h"
#include "engine/core/Log.h"
#include "engine/render/PngCodec.h"
#include "engine/physics/LineUtility.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/spline/Spline.h"
#include "engine/store/PreferenceStore.h"
#include "fuzz/checks/MemoryPreferenceBackend.h"
#include "game/level/ColorAreaPoints.h"
#include "game/level/LevelCatalogueReader.h"
#include "game/level/LevelController.h"
#include "game/level/LevelTemplateReader.h"
#include "game/level/OutlineConfig.h"
#include "outline/GameUtility.h"
#include "outline/MasterOutline.h"
#include "outline/SubOutlineFactory.h"
#include "player/PictureName.h"
#include "player/PictureStore.h"
#include "player/UserData.h"
#include "sdk/CollectorDelivery.h"
#include "sdk/ConfigValue.h"
#include "sdk/DeploymentSettings.h"
#include "sdk/HttpRemoteConfig.h"
#include "sdk/WallClock.h"
#include "sdk/LocalRemoteConfig.h"
#include "sdk/Scheduler.h"
#include "sdk/Services.h"
#include "tests/area/TriangulateReference.h"
#include "tools/svgimport/SvgDocument.h"
#include "services/RemoteConfigControl.h"
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <memory>
#include <unistd.h>
#include <vector>

#ifndef SB_SOURCE_DIR
// Used when the build does not define the source folder; the paths to the level content then
// resolve from the working directory.
#define SB_SOURCE_DIR "."
#endif

using eng::PreferenceStore;
using eng::Vec2;

namespace {

// A private folder for checks that need a file, made once per process.
const std::string& ScratchFolder() {
    static const std::string folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/sb-fuzz-XXXXXX";
        // mkdtemp overwrites the six X in place, so it needs the string's own buffer, and pattern
        // then holds the real name. On failure the working directory serves instead.
        if (!::mkdtemp(pattern.data())) return std::string(".");
        return pattern;
    }();
    return folder;
}

void WriteFile(const std::string& path, std::string_view text) {
    // The stream is a temporary, so it is flushed and closed at the end of the statement, before
    // any reader opens the file.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Level geometry as the reader allows it: finite and within ±1e7.
float SaneFloat(const char* bytes) {
    float f = 0.0f;
    // Copied byte by byte because the input has no float alignment. NaN and the infinities become
    // 0, which the sort in HasRepeats relies on, as NaN has no order.
    std::memcpy(&f, bytes, sizeof f);
    if (!std::isfinite(f)) return 0.0f;
    return std::clamp(f, -1e7f, 1e7f);
}

std::vector<Vec2> PointsFrom(std::string_view bytes, size_t maxPoints) {
    std::vector<Vec2> points;
    // Eight bytes make a point, x then y. A shorter tail is ignored: 20 bytes give two points.
    for (size_t i = 0; i + 8 <= bytes.size() && points.size() < maxPoints; i += 8)
        points.push_back({SaneFloat(bytes.data() + i), SaneFloat(bytes.data() + i + 4)});
    return points;
}

float DistanceToSegment(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 ab = b - a;
    const float len2 = ab.SqrMagnitude();
    // A segment of no length would divide by zero below; the distance to its one point is meant
    // then.
    if (len2 <= 0.0f) return (p - a).Magnitude();
    // Clamping keeps the nearest point on the segment, so a point beyond an end is measured to
    // that end and not to the endless line.
    const float t = std::clamp(Vec2::Dot(p - a, ab) / len2, 0.0f, 1.0f);
    return (p - (a + ab * t)).Magnitude();
}

// Positions in `in` of each point of `out`, in order; empty when out is not an
// ordered selection of in's points.
std::vector<size_t> MatchInOrder(const std::vector<Vec2>& in, const std::vector<Vec2>& out) {
    // Takes the earliest match for each point and never steps back, which is enough to prove an
    // order-keeping selection. For in = A B C D and out = A C it gives 0 and 2. An empty out also
    // gives an empty result, so callers compare the sizes.
    std::vector<size_t> at;
    size_t i = 0;
    for (const Vec2& p : out) {
        while (i < in.size() && !(in[i] == p)) ++i;
        if (i == in.size()) return {};
        at.push_back(i++);
    }
    return at;
}

bool HasRepeats(std::vector<Vec2> points) {
    // Works on its own copy, since sorting by x and then y brings equal points side by side, where
    // one pass finds them.
    std::sort(points.begin(), points.end(), [](Vec2 a, Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    return std::adjacent_find(points.begin(), points.end()) != points.end();
}

// Checks the indices from offset on, which are those one Execute call appended; they count from
// the start of the ring, not of the shared list. The offset must not exceed the list's size, or
// the unsigned difference wraps.
std::string CheckTriangles(std::span<const Vec2> ring, const std::vector<int32_t>& indices, size_t offset) {
    const size_t n = ring.size();
    const size_t added = indices.size() - offset;
    if (added % 3 != 0) return "an index count that is not a multiple of three";
    if (n < 3 && added != 0) return "triangles from fewer than three points";
    // Three points are passed through as they come, in either winding, which is why the clockwise
    // test further down leaves them out.
    if (n == 3 && !(added == 3 && indices[offset] == 0 && indices[offset + 1] == 1 && indices[offset + 2] == 2))
        return "three points did not give 0 1 2";
    // A simple ring of n points splits into n - 2 triangles: five points allow at most nine
    // indices. Fewer is accepted.
    if (n > 3 && added > 3 * (n - 2)) return "more than n - 2 triangles";
    for (size_t k = offset; k < indices.size(); k += 3) {
        const int32_t a = indices[k], b = indices[k + 1], c = indices[k + 2];
        // Must come before the winding test, which uses these values to index the ring.
        for (int32_t i : {a, b, c})
            if (i < 0 || static_cast<size_t>(i) >= n) return "an index outside the ring";
        if (a == b || b == c || a == c) return "a triangle with a repeated corner";
        if (n > 3 && !Triangulate::TriangleIsClockwise(ring[static_cast<size_t>(a)], ring[static_cast<size_t>(b)],
                                                       ring[static_cast<size_t>(c)]))
            return "a counter-clockwise triangle";
    }
    return {};
}

// The rating levels, written back as a rating text.
std::string JoinLevels(const std::vector<int32_t>& levels) {
    std::string s;
    // Puts the bar before every level but the first: 3, 8 and 15 become "3|8|15", the form
    // ParseData reads.
    for (size_t i = 0; i < levels.size(); ++i) s += (i ? "|" : "") + std::to_string(levels[i]);
    return s;
}

// Compares representations, so a NaN equals an identical NaN, which == would deny, and 0 differs
// from -0.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

} // namespace

std::string FuzzChecks::StoreText(std::string_view input) {
    eng::LogCapture quiet;
    // The text of a store without values, taken once in the first call before any input is loaded;
    // it is the yardstick for the state after an unreadable text.
    static const std::string emptyStore = [] {
        PreferenceStore::UseMemory();
        return PreferenceStore::Serialize();
    }();
    std::string problem;
    const std::string text(input);

    // As the file read at start-up.
    auto owned = std::make_unique<MemoryPreferenceBackend>(text);
    // The store takes ownership, so this pointer is good only until another backend is installed.
    // The last use of it is the save test below.
    MemoryPreferenceBackend* backend = owned.get();
    PreferenceStore::UseBackend(std::move(owned));
    // An empty list means the store took the text. Its own output must then be a fixed point:
    // reading it back and writing again gives the same characters.
    if (backend->keptAside.empty()) {
        const std::string first = PreferenceStore::Serialize();
        if (!PreferenceStore::Deserialize(first)) problem = "the store refuses its own text";
        else if (PreferenceStore::Serialize() != first) problem = "reading the store's own text changes the values";
    } else {
        // Nothing may be lost when a text can't be read: the backend must have been handed the
        // full original, and the store must be as empty as a new one.
        if (backend->keptAside.back() != text) problem = "an unreadable text was not kept aside whole";
        if (PreferenceStore::Serialize() != emptyStore) problem = "values remain after an unreadable text";
    }
    // The next save reaches the backend whole.
    PreferenceStore::SetInt("fuzz_probe", 7);
    if (problem.empty() && (!PreferenceStore::Save() || backend->text != PreferenceStore::Serialize()))
        problem = "a save did not reach the backend";

    // Read into a store that already holds values: a refused text leaves them alone.
    if (problem.empty()) {
        PreferenceStore::UseMemory();
        PreferenceStore::SetString("kept", "value");
        PreferenceStore::SetFloat("f", 0.5f);
        const std::string before = PreferenceStore::Serialize();
        // Deserialize runs first, and only a refusal demands unchanged values; an accepted text
        // may replace them.
        if (!PreferenceStore::Deserialize(text) && PreferenceStore::Serialize() != before)
            problem = "a refused text changed the values";
    }
    // Drops the test backend, so whatever runs next starts without it.
    PreferenceStore::UseMemory();
    return problem;
}

namespace {
// Whether a text key starting with prefix holds text.
bool KeptAside(std::string_view prefix, std::string_view text) {
    for (const std::string& key : PreferenceStore::Keys())
        if (key.rfind(prefix, 0) == 0 && PreferenceStore::GetString(key) == text) return true;
    return false;
}
} // namespace

std::string FuzzChecks::PlayerRecord(std::string_view input) {
    eng::LogCapture quiet;
    std::string problem;
    // Null when the text is no readable record. The returns in the block below come before any
    // shared state is touched, so they have nothing to restore.
    const std::unique_ptr<UserData> record = UserData::FromJson(input);
    if (record) {
        const std::string once = record->ToJson();
        const std::unique_ptr<UserData> again = UserData::FromJson(once);
        if (!again) return "a record's own text is refused";
        if (again->ToJson() != once) return "a record changes when written and read again";
        std::chrono::system_clock::time_point t, back;
        // Tested only when the record's stamp parses at all; a record with an unreadable stamp is
        // not a failure here.
        if (UserData::ParseDateTime(record->lastActiveTime, t) &&
            (!UserData::ParseDateTime(UserData::FormatDateTime(t), back) || back != t))
            return "a save stamp does not read back as the same moment";
    }

    // Through the store, as at start-up, with a fixed "now".
    const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1700000000));
    UserData::Clock previous = UserData::SetClock([now] { return now; });
    PreferenceStore::UseMemory();
    PreferenceStore::DeleteAll();
    PreferenceStore::SetString(UserData::kStoreKey, std::string(input));
    // Drops any record still in memory, so the load has to take the text just stored.
    UserData::Unload();
    UserData::Load(false);
    if (!UserData::current) {
        problem = "no record after a load";
    } else if (!record && !input.empty() && !KeptAside(UserData::kKeptAsidePrefix, input)) {
        problem = "an unreadable record was not kept";
    } else if (record && (UserData::current->level != record->level || UserData::current->name != record->name)) {
        problem = "the loaded record differs from the stored one";
    } else {
        // A save and a load bring back the same record, one session on.
        UserData::Save();
        const std::string saved = PreferenceStore::GetString(UserData::kStoreKey);
        // A copy, because the load below replaces or changes the current record.
        const UserData before = *UserData::current;
        UserData::Load(true);
        const UserData& after = *UserData::current;
        // One more than before, except at the largest int, where adding would overflow: session 4
        // must become 5, and the maximum must stay as it is.
        const int nextSession = before.session == std::numeric_limits<int>::max() ? before.session : before.session + 1;
        if (after.level != before.level || after.name != before.name || after.rated != before.rated ||
            after.dayActive != before.dayActive || after.session != nextSession ||
            after.adsData.ToJson() != before.adsData.ToJson())
            problem = "a saved record did not load back the same: " + saved;
    }
    // Every failure after the clock was swapped is stored in problem instead of being returned, so
    // that this clean-up always runs.
    UserData::SetClock(std::move(previous));
    UserData::Unload();
    PreferenceStore::DeleteAll();
    return problem;
}

std::string FuzzChecks::RemoteValues(std::string_view input) {
    eng::LogCapture quiet;
    std::string problem;

    // The rating levels text alone.
    RemoteConfigControl::levelRateData = std::string(input);
    RemoteConfigControl::ParseData();
    const std::vector<int32_t> levels = RemoteConfigControl::rateLevels;
    const std::vector<int32_t> fallback{3, 8, 15};
    // One more than the number of bars: "1|2|3" has two bars and three pieces. ParseData must
    // yield a level for each piece or the fallback as a whole, never a part of the text.
    const size_t pieces = static_cast<size_t>(std::count(input.begin(), input.end(), '|')) + 1;
    if (levels != fallback && levels.size() != pieces)
        return "rating levels that match neither the text nor the fallback";
    RemoteConfigControl::levelRateData = JoinLevels(levels);
    RemoteConfigControl::ParseData();
    if (RemoteConfigControl::rateLevels != levels) return "rating levels do not read back from their own text";

    // Any value text converts without failing.
    const sdk::ConfigValue value(std::string(input), sdk::ConfigValue::Source::Remote);
    (void)value.LongValue();
    (void)value.BooleanValue();
    if (!std::isfinite(value.DoubleValue())) return "a value text read as a number that is not finite";

    // The values file, read and fetched through the control.
    const std::string file = ScratchFolder() + "/remote_config.json";
    WriteFile(file, input);
    std::map<std::string, std::string, std::less<>> values;
    // A file the reader refuses is no failure. From an accepted one, each value must convert to a
    // finite number, whatever its text.
    if (sdk::LocalRemoteConfig::ReadValuesFile(file, values))
        for (const auto& [key, text] : values)
            if (!std::isfinite(sdk::ConfigValue(text, sdk::ConfigValue::Source::Remote).DoubleValue()))
                return "the value of \"" + key + "\" read as a number that is not finite";

    // Clears what the rating test above left behind, so the values compared later come from this
    // file or from the defaults.
    RemoteConfigControl::ResetToDefaults();
    PreferenceStore::UseMemory();
    PreferenceStore::DeleteAll();
    {
        // The engine lives only inside this block and is gone before the services are reset.
        eng::Engine engine;
        engine.GetSystem<sdk::Scheduler>();
        sdk::LocalRemoteConfig::Options options;
        options.file = file;
        // With no delay the answer is due at once, so the four frames below are enough for it to
        // arrive.
        options.fetchLatency = 0.0;
        sdk::Services::Install(std::make_unique<sdk::LocalRemoteConfig>(options));
        RemoteConfigControl* control = RemoteConfigControl::Instance();
        int done = 0;
        control->OnFetchDone = [&done] { ++done; };
        control->Initialize();
        for (int i = 0; i < 4; ++i) engine.Frame(1.0f / 60.0f);
        // Exactly one report is wanted: none means the fetch was left hanging, two that a caller
        // would carry on twice.
        if (done != 1) problem = "the fetch reported done " + std::to_string(done) + " times";
        else if (control->isDataFetched) {
            if (RemoteConfigControl::rateLevels.empty()) problem = "no rating levels after a successful fetch";
            // What was cached is what a later start-up reads back.
            const int32_t interval = RemoteConfigControl::interstitialAds_Interval;
            const int32_t minLevel = RemoteConfigControl::minLevelShowForceAds;
            const float threshold = RemoteConfigControl::taichi_Threshold;
            const std::string rate = RemoteConfigControl::levelRateData;
            const std::vector<int32_t> parsed = RemoteConfigControl::rateLevels;
            RemoteConfigControl::ResetToDefaults();
            control->LoadCachedData();
            if (problem.empty() &&
                (RemoteConfigControl::interstitialAds_Interval != interval ||
                 RemoteConfigControl::minLevelShowForceAds != minLevel ||
                 !SameBits(RemoteConfigControl::taichi_Threshold, threshold) ||
                 RemoteConfigControl::levelRateData != rate || RemoteConfigControl::rateLevels != parsed))
                problem = "the cached remote values do not read back as fetched";
        }
    }
    sdk::Services::Reset();
    RemoteConfigControl::ResetToDefaults();
    PreferenceStore::DeleteAll();
    return problem;
}

std::string FuzzChecks::DeploymentSettingsText(std::string_view input) {
    eng::LogCapture quiet;
    const std::string folder = ScratchFolder() + "/config";
    // Parse is given text and a folder and must always produce settings; faults in the text show
    // up in its errors, and the rules below hold whether or not there were any.
    const sdk::DeploymentSettings s = sdk::DeploymentSettings::Parse(input, "deployment.json", folder);

    // Outside text never points the remote values file out of the settings folder.
    const std::filesystem::path file = std::filesystem::path(s.remoteConfig.file).lexically_normal();
    const std::filesystem::path relative = file.lexically_relative(folder);
    // Emptiness is tested first because an empty path has no first part to look at. It stands for
    // two paths that can't be related, which also counts as outside.
    if (relative.empty() || *relative.begin() == ".." || relative.is_absolute())
        return "the remote values file left the settings folder: " + s.remoteConfig.file;

    const auto& a = s.adTestMode;
    // Both comparisons are false for NaN, so a setting that is not a number fails as well.
    const auto inRange = [](double v, double lo, double hi) { return v >= lo && v <= hi; };
    if (!inRange(a.fillRate, 0, 1) || !inRange(a.displayFailureRate, 0, 1) || !inRange(a.initDelay, 0, 3600) ||
        !inRange(a.loadLatency, 0, 3600) || !inRange(a.autoCloseSeconds, 0, 3600) ||
        !inRange(a.bannerRefreshSeconds, 0, 86400) || !inRange(s.analytics.dependencyDelay, 0, 3600) ||
        !inRange(s.remoteConfig.fetchLatency, 0, 3600) || !inRange(s.remoteConfig.throttleSeconds, 0, 7 * 86400))
        return "a setting outside its range was accepted";

    // The SDK key never reaches a log line in the clear: the same settings
    // with the key replaced by a marker that nothing else could produce.
    nlohmann::json doc = nlohmann::json::parse(input.begin(), input.end(), nullptr, false);
    if (doc.is_object() && doc.contains("adMediation") && doc["adMediation"].is_object() &&
        doc["adMediation"].contains("sdkKey") && doc["adMediation"]["sdkKey"].is_string()) {
        // At least nine characters, so that one full round of the marker is present, and otherwise
        // as long as the key, so that handling which depends on length stays the same. A key of 12
        // gives "Qz7xK2vW9Qz7".
        const size_t length = std::max<size_t>(doc["adMediation"]["sdkKey"].get_ref<const std::string&>().size(), 9);
        std::string marker;
        for (size_t i = 0; marker.size() < length; ++i) marker += "Qz7xK2vW9"[i % 9];
        doc["adMediation"]["sdkKey"] = marker;
        // A second capture just for this parse: its lines are the ones searched. A failure message
        // then shows the marker and not the key.
        eng::LogCapture markerLog;
        // The replace handler matters because dump would otherwise throw on text that is not valid
        // UTF-8.
        const sdk::DeploymentSettings m = sdk::DeploymentSettings::Parse(
            doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), "deployment.json", folder);
        for (const std::string& line : markerLog.Lines())
            if (line.find(marker) != std::string::npos) return "the SDK key was logged: " + line;
        for (const std::string& line : m.errors)
            if (line.find(marker) != std::string::npos) return "the SDK key is in a fault line: " + line;
    }
    // Tested as an equality, so it fails both when a malformed identifier passes and when four
    // well-formed ones are turned down.
    if (s.IdentifiersValid() != (sdk::DeploymentSettings::IsSdkKeyForm(s.sdkKey) &&
                                 sdk::DeploymentSettings::IsAdUnitIdForm(s.interstitialAdUnitId) &&
                                 sdk::DeploymentSettings::IsAdUnitIdForm(s.rewardedAdUnitId) &&
                                 sdk::DeploymentSettings::IsAdUnitIdForm(s.bannerAdUnitId)))
        return "the identifiers' validity disagrees with their forms";
    return {};
}

std::string FuzzChecks::LevelTemplate(std::string_view input) {
    eng::LogCapture quiet;
    // The real level folder is passed along, so art that the text names can be found there.
    const std::string levels = std::string(SB_SOURCE_DIR) + "/content/levels";
    const LevelTemplateReader::Result r = LevelTemplateReader::ReadText(input, "fuzz.json", levels);
    // A refusal must come without a template and with a single line that starts with the file name
    // given above, so that faults from many files can be told apart.
    if (!r.ok()) {
        if (r.level) return "a template came with an error";
        if (r.error.rfind("fuzz.json: ", 0) != 0) return "an error that does not name the file: " + r.error;
        if (r.error.find('\n') != std::string::npos) return "an error that spans lines: " + r.error;
        return {};
    }
    if (!r.level) return "no template and no error";

    // Made before the template is instantiated, since the objects and the render system belong to
    // it; the screen gets a fixed size, so runs do not depend on a display.
    eng::Engine engine;
    engine.GetSystem<eng::RenderSystem>().SetScreenSize(720, 1280);
    eng::GameObject* root = r.level.Instantiate();
    auto* level = root ? root->GetComponent<LevelController>() : nullptr;
    if (!level) return "the template has no LevelController at its root";
    if (level->outlineSplines.empty()) return "a level without outlines was accepted";

    // What loading builds from the splines (as the controller does).
    const eng::Template strokes = SubOutlineFactory::CreateTemplate();
    // The closure holds its own copy of the stroke template, so the outline template can be
    // instantiated at any later point.
    const eng::Template outlineTemplate("MasterOutline", [strokes](eng::GameObject& go) {
        go.AddComponent<MasterOutline>()->subOutlineTemplate = strokes;
    });
    const ColorAreaTemplate::Assets assets = ColorAreaTemplate::CreateAssets();
    const eng::Template areaTemplate = ColorAreaTemplate::Create(assets);

    // A copy, because the decor outlines are appended to it and the level's own list must stay as
    // it was.
    auto outlines = level->outlineSplines;
    outlines.insert(outlines.end(), level->decorOutlineSplines.begin(), level->decorOutlineSplines.end());
    for (const auto& ref : outlines) {
        eng::Spline* spline = ref.Get();
        if (!spline) return "an outline reference that does not resolve";
        // The samples are rebuilt before the curves are read from the spline, as is done for the
        // colour splines below.
        spline->RebuildSamples();
        const auto* config = spline->gameObject().GetComponent<OutlineConfig>();
        const std::vector<SplineCurve> curves = GameUtility::ToMultiCurves(*spline, config && config->inverse);
        if (curves.empty()) return "an outline spline gave no curves";
        auto* outline = outlineTemplate.Instantiate()->GetComponent<MasterOutline>();
        outline->Initialize(curves);
        // Stops half-way along the outline first and only then forces the end, so both the partial
        // and the finished stroke are built.
        outline->Draw(outline->TotalLength() * 0.5f);
        outline->ForceCompleted();
    }
    // Shared by all rings and never cleared, so Execute is also tested on a list that already
    // holds indices; the offset tells CheckTriangles where each ring's part begins.
    std::vector<int32_t> indices;
    for (const auto& ref : level->colorSplines) {
        eng::Spline* spline = ref.Get();
        if (!spline) return "a colour reference that does not resolve";
        spline->RebuildSamples();
        // The spline's own samples form the first ring, and each direct child with a spline adds
        // another. Children without one are passed over.
        std::vector<std::vector<Vec2>> rings{GameUtility::GetSampleVector2Positions(*spline, false)};
        for (size_t c = 0; c < spline->gameObject().ChildCount(); ++c)
            if (auto* child = spline->gameObject().GetChild(c)->GetComponent<eng::Spline>()) {
                child->RebuildSamples();
                rings.push_back(GameUtility::GetSampleVector2Positions(*child, false));
            }
        for (const auto& ring : rings) {
            const size_t offset = indices.size();
            Triangulate::Execute(ring, indices);
            if (std::string p = CheckTriangles(ring, indices, offset); !p.empty()) return p;
        }
        auto* area = areaTemplate.Instantiate()->GetComponent<ColorArea>();
        area->Initialize(rings, level->useColorBound);
        if (const auto* data = spline->gameObject().GetComponent<ColorAreaPoints>()) {
            // The points go in before GetRandomAreaPoint draws from the area.
            area->SetAreaPoints(data->points);
            // Consecutive orders land three layers apart: order 2 gives -94 and order 3 gives -91.
            area->SetLayerOrder(data->order * 3 - 100);
            area->Draw(data->startPoint, area->GetRandomAreaPoint());
        }
    }
    // Runs the new outlines and areas through two frames, so their per-frame code meets this
    // geometry too.
    for (int i = 0; i < 2; ++i) engine.Frame(1.0f / 60.0f);
    return {};
}

std::string FuzzChecks::PictureFile(std::string_view input) {
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    // The same bytes serve twice in this check: here as a picture, and further down as a file
    // name.
    if (eng::PngCodec::Decode(bytes, rgba, w, h, PictureStore::kMaxReadSide)) {
        if (w < 1 || h < 1 || w > PictureStore::kMaxReadSide || h > PictureStore::kMaxReadSide)
            return "a picture of " + std::to_string(w) + " x " + std::to_string(h) + " was read";
        // Four bytes to a pixel: 2 x 3 needs 24. The product is formed in size_t so that it can't
        // overflow an int.
        if (rgba.size() != static_cast<size_t>(w) * static_cast<size_t>(h) * 4u)
            return "pixels that do not fill the picture";
        int dw = 0, dh = 0;
        // ReadSize looks at the same bytes on its own, and it must agree with the full decode, or
        // a size taken from the header would not fit the pixels.
        if (!eng::PngCodec::ReadSize(bytes, dw, dh) || dw != w || dh != h)
            return "the header disagrees with the pixels";
        // What the store writes back reads back the same.
        const std::vector<uint8_t> again = eng::PngCodec::Encode(rgba, w, h, true);
        std::vector<uint8_t> back;
        int bw = 0, bh = 0;
        if (!eng::PngCodec::Decode(again, back, bw, bh) || back != rgba) return "a read picture does not round-trip";
    } else if (!rgba.empty() && (w < 1 || h < 1)) {
        return "pixels from a refused file";
    }
    const std::string_view name = input.substr(0, std::min<size_t>(input.size(), 64));
    if (const std::optional<PictureName> n = PictureName::Parse(name)) {
        // A name that parses must be the very one FileName writes, so no two spellings can stand
        // for the same picture.
        if (n->FileName() != name) return "a picture name that does not write back as itself";
        if (n->level < 1 || n->serial < 1) return "a picture name with a level or serial below 1";
    }
    return {};
}

std::string FuzzChecks::CatalogueText(std::string_view input) {
    eng::LogCapture quiet;
    // A folder with two of the game's levels (and the art they name) beside the catalogue.
    static const std::string folder = [] {
        const std::string f = ScratchFolder() + "/catalogue";
        std::filesystem::create_directories(f);
        const std::filesystem::path levels = std::filesystem::path(SB_SOURCE_DIR) / "content" / "levels";
        // Collects errors in place of throwing; a link that can't be made does not end the run.
        std::error_code ec;
        for (const char* name : {"balloon.json", "apple.json", "icons", "sprites"})
            std::filesystem::create_symlink(levels / name, std::filesystem::path(f) / name, ec);
        return f;
    }();
    const std::string path = folder + "/catalogue.json";
    // The same file is overwritten for each input, while the links beside it are made once per
    // process.
    WriteFile(path, input);
    const LevelCatalogueReader::Result r = LevelCatalogueReader::ReadFile(path);
    const std::vector<eng::Template>& levels = r.collection.levelTemplates;
    // The two lists run in parallel, so an index into one must be good for the other.
    if (r.names.size() != levels.size()) return "level names that do not match the levels read";
    if (r.ok() && levels.empty()) return "a catalogue without levels was accepted";
    for (const std::string& file : r.files) {
        // Compared as text without following links, so the linked levels count as lying in this
        // folder, and only a name that climbs out with ".." or an absolute path elsewhere fails.
        const std::filesystem::path relative =
            std::filesystem::path(file).lexically_normal().lexically_relative(folder);
        if (relative.empty() || *relative.begin() == ".." || relative.is_absolute())
            return "a level file outside the catalogue's folder: " + file;
    }
    size_t start = 0;
    while (start < r.error.size()) {
        // The last line has no newline after it, so find gives npos and min turns that into the
        // end of the text. For "a\nbc" the lines are [0, 1) and [2, 4). Without errors the loop
        // does not run.
        const size_t end = std::min(r.error.find('\n', start), r.error.size());
        const std::string line = r.error.substr(start, end - start);
        if (line.rfind(folder + "/", 0) != 0) return "a fault line that names no file: " + line;
        start = end + 1;
    }
    // Whatever level number a save holds, a catalogue with levels plays one.
    if (!levels.empty())
        for (const int32_t level :
             {1, 0, -1, 2, 3, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()})
            if (!r.collection.GetLevelTemplate(level)) return "no level for level number " + std::to_string(level);
    return {};
}

namespace {

// Answers every request with one fixed response, through the main-thread queue as the real clients do.
class FixedAnswerClient final : public sdk::HttpClient {
public:
    explicit FixedAnswerClient(sdk::HttpResponse r) : response(std::move(r)) {}
    // Never calls back from inside Send: the answer waits in the queue until it is drained. The
    // posted closure owns the callback and a copy of the response, so it does not need this client
    // to be alive. sent counts requests, not answers.
    void Send(sdk::HttpRequest request, Done done) override {
        ++sent;
        lastMethod = request.method;
        eng::MainThreadQueue::Post([done = std::move(done), r = response] {
            if (done) done(r);
        });
    }
    sdk::HttpResponse response;
    int sent = 0;
    std::string lastMethod;
};

// Two bytes of status, one of flags, header lines up to an empty one, then the body.
sdk::HttpResponse ResponseFrom(std::string_view input) {
    sdk::HttpResponse r;
    if (input.size() < 3) return r;
    // The two bytes form a number, high byte first, reduced to 0..599: 3 and 32 give 800, hence
    // status 200. Status 0 stands for no answer at all, and only then can the flag byte make it a
    // time-out.
    r.status = (static_cast<uint8_t>(input[0]) << 8 | static_cast<uint8_t>(input[1])) % 600;
    r.timedOut = r.status == 0 && (input[2] & 1);
    if (r.status == 0) r.error = "no answer";
    std::string_view rest = input.substr(3);
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        // Without a newline end is npos, and substr then takes everything that is left.
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        // The empty line has already been cut off, so rest now holds exactly the body.
        if (line.empty()) break;
        const size_t colon = line.find(':');
        std::string name(line.substr(0, colon));
        // Lower case, as the lookup of "retry-after" below expects. The cast matters because
        // tolower is undefined for negative characters.
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // A line without a colon becomes a name with an empty value, and a space after the colon
        // stays in the value.
        r.headers.emplace_back(name, colon == std::string_view::npos ? "" : std::string(line.substr(colon + 1)));
    }
    r.body = std::string(rest);
    return r;
}

} // namespace

std::string FuzzChecks::CollectorReply(std::string_view input) {
    eng::LogCapture quiet;
    const sdk::HttpResponse response = ResponseFrom(input);
    const bool accepted = response.status >= 200 && response.status < 300;
    std::string problem;
    eng::Engine engine;
    // The systems the clients rely on are created before the first request is sent.
    engine.GetSystem<sdk::Scheduler>();
    engine.GetSystem<eng::MainThreadQueue>();

    // The analytics delivery: only a 2xx takes the records; the wait after any other stays within its bounds.
    {
        const std::string queue = ScratchFolder() + "/collector.queue";
        // Records left by an earlier input would spoil the count below, which expects this run's
        // single record.
        std::filesystem::remove(queue);
        sdk::CollectorDelivery::Options o;
        o.name = "Fuzz";
        o.url = "http://127.0.0.1:9/collect";
        o.queueFile = queue;
        // With no flush interval to wait for, the record is due in the first frames.
        o.flushSeconds = 0.0;
        o.sessionId = "0123456789abcdef";
        auto client = std::make_shared<FixedAnswerClient>(response);
        sdk::CollectorDelivery d(o, client);
        d.Push(nlohmann::ordered_json{{"name", "fuzz"}});
        for (int i = 0; i < 4 && client->sent == 0; ++i) engine.Frame(0.1f);
        // These frames take no time: the answer is delivered, but the wait before a retry does not
        // run down, so a refused record is not sent a second time.
        for (int i = 0; i < 4 && d.InFlight(); ++i) engine.Frame(0.0f);
        if (client->sent != 1 || client->lastMethod != "POST") problem = "the record was not posted once";
        else if (d.InFlight()) problem = "the answer never ended the POST";
        else if (accepted != (d.Queue().Count() == 0)) problem = "the records' fate does not follow the status";
        std::optional<double> retryAfter;
        if (const std::string* h = response.Header("retry-after"))
            retryAfter = sdk::HttpRemoteConfig::RetryAfterSeconds(*h, sdk::WallClock::Now());
        // Written as a negated range, so that NaN fails too.
        if (retryAfter && !(*retryAfter >= 0.0 && *retryAfter <= 7.0 * 86400.0))
            problem = "a Retry-After beyond a week or below zero";
        // Asked directly for the wait after a first failure, with the server's wish if it gave a
        // readable one; the result must stay within 1 to 64 seconds whatever that wish was.
        const double wait = sdk::CollectorDelivery::BackoffSeconds(1, retryAfter);
        if (problem.empty() && !(wait >= 1.0 && wait <= sdk::CollectorDelivery::kMaxBackoffSeconds))
            problem = "a wait outside 1..64 s";
    }

    // The remote values: a success only for a 200 with a JSON object; a 429 throttles for at most a week.
    if (problem.empty()) {
        sdk::HttpRemoteConfig::Options o;
        o.url = "http://127.0.0.1:9/values";
        auto client = std::make_shared<FixedAnswerClient>(response);
        sdk::HttpRemoteConfig config(o, client);
        config.SetDefaults({{"interstitialAds_Interval", int64_t{30}}});
        int done = 0;
        config.Fetch(0.0, [&done](const sdk::FetchResult&) { ++done; });
        for (int i = 0; i < 4 && done == 0; ++i) engine.Frame(0.0f);
        const sdk::ConfigInfo info = config.Info();
        // Parsed here a second time, independently of the config, to decide what the outcome
        // should have been. Bad JSON is discarded without an exception and is not an object.
        const nlohmann::json body = nlohmann::json::parse(response.body, nullptr, false);
        const bool good = response.status == 200 && body.is_object();
        if (done != 1) problem = "the fetch ended " + std::to_string(done) + " times";
        else if (good != (info.lastFetchStatus == sdk::LastFetchStatus::Success))
            problem = "the fetch's outcome does not follow the answer";
        else if (info.throttledEndTime > sdk::WallClock::Now() + std::chrono::hours(24 * 7 + 1))
            problem = "throttled for more than a week";
        else if (good && config.Activate())
            for (const auto& [key, value] : body.items())
                if (!std::isfinite(config.GetValue(key).DoubleValue()))
                    problem = "the value of \"" + key + "\" read as a number that is not finite";
    }
    // Callbacks still waiting would otherwise run during a later input, after the locals they
    // refer to are gone.
    eng::MainThreadQueue::Clear();
    return problem;
}

std::string FuzzChecks::SvgDrawing(std::string_view input) {
    SvgDocument doc;
    std::string error;
    if (!SvgDocument::Parse(std::string(input), doc, error)) {
        // A refusal must explain itself and leave no half-read shapes behind that a caller might
        // draw.
        if (error.empty()) return "a refused drawing without a reason";
        if (!doc.shapes.empty()) return "shapes from a refused drawing";
        return {};
    }
    for (const SvgDocument::Shape& shape : doc.shapes) {
        if (!std::isfinite(shape.strokeWidth)) return "a stroke width that is not finite";
        for (const SvgSubpath& sub : shape.subpaths)
            for (const SvgSubpath::Segment& g : sub.segments)
                for (const Vec2 p : {g.p0, g.c1, g.c2, g.p3})
                    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return "a point that is not finite";
    }
    return {};
}

std::string FuzzChecks::TriangulateRing(std::string_view input) {
    const std::vector<Vec2> ring = PointsFrom(input, 512);
    // Three values that can't be indices stand in front, to show that Execute appends to the list
    // and leaves earlier entries alone.
    std::vector<int32_t> indices{-7, -7, -7};
    Triangulate::Execute(ring, indices);
    if (indices[0] != -7 || indices[1] != -7 || indices[2] != -7) return "indices held before were changed";
    const std::vector<int32_t> whole = ReferenceTriangulation(ring);
    // Compares the lengths and the order as well as the triangles, starting after the three
    // placeholders.
    if (!std::equal(indices.begin() + 3, indices.end(), whole.begin(), whole.end()))
        return "the triangles differ from those of an ear search that scans the whole ring";
    // The general rules are tested as well, because a mistake shared with the reference would pass
    // the comparison.
    return CheckTriangles(ring, indices, 3);
}

std::string FuzzChecks::SimplifyLine(std::string_view input) {
    if (input.size() < 4) return {};
    const float raw = SaneFloat(input.data());
    // The first four bytes set the tolerance, with its sign dropped and at most 100: -250 gives
    // 100. The points start after them.
    const float tolerance = std::min(std::fabs(raw), 100.0f);
    const std::vector<Vec2> points = PointsFrom(input.substr(4), 1024);
    // Slack for the distance being worked out in another order here.
    const float slack = tolerance * 1e-4f + 1e-3f;

    std::vector<Vec2> out;
    eng::LineUtility::Simplify(points, tolerance, out);
    if (points.size() <= 2) {
        if (out != points) return "two points or fewer did not come back unchanged";
    } else {
        const std::vector<size_t> at = MatchInOrder(points, out);
        // An empty match list means that some point was invented or moved out of order, as a line
        // of more than two points must keep at least its ends.
        if (at.size() != out.size() || at.empty()) return "the simplified line is not a selection of its points";
        if (!(out.front() == points.front()) || !(out.back() == points.back()) || out.size() < 2)
            return "an end point was dropped";
        // Where a point repeats, which copy was kept is ambiguous: only lines of
        // distinct points get the distance test.
        if (HasRepeats(points)) return {};
        // Each dropped point is measured against the segment between its two kept neighbours. If 0
        // and 4 were kept, points 1 to 3 are tested against the line from 0 to 4.
        for (size_t k = 0; k + 1 < at.size(); ++k)
            for (size_t i = at[k] + 1; i < at[k + 1]; ++i)
                if (DistanceToSegment(points[i], points[at[k]], points[at[k + 1]]) > tolerance + slack)
                    return "a dropped point lies farther than the tolerance from its chord";
    }

    std::vector<Vec2> ring;
    eng::LineUtility::SimplifyClosed(points, tolerance, ring);
    const bool repeated = points.size() > 1 && points.front() == points.back();
    const size_t distinct = repeated ? points.size() - 1 : points.size();
    if (distinct <= 3) {
        if (ring != points) return "a ring of three points or fewer did not come back unchanged";
        return {};
    }
    const size_t kept = repeated ? ring.size() - 1 : ring.size();
    // Fewer than three points enclose no area, so the tolerance has to give way, however large it
    // is.
    if (kept < 3) return "a ring dropped below three points";
    if (repeated && !(ring.back() == ring.front())) return "a ring lost its repeated first point";
    const std::vector<Vec2> body(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(distinct));
    const std::vector<Vec2> keptBody(ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(kept));
    const std::vector<size_t> at = MatchInOrder(body, keptBody);
    // The sizes are compared first, so front is only read from a list that holds something. Index
    // 0 means that the ring still starts at the same point.
    if (at.size() != kept || at.front() != 0)
        return "the simplified ring is not a selection of its points from the first";
    return {};
}

std::span<const FuzzChecks::Target> FuzzChecks::Targets() {
    // Static, so the span stays good after the return. A new check can be found by name once it
    // has a row here.
    static const Target targets[] = {
        {"store", &FuzzChecks::StoreText},
        {"player_record", &FuzzChecks::PlayerRecord},
        {"remote_values", &FuzzChecks::RemoteValues},
        {"deployment", &FuzzChecks::DeploymentSettingsText},
        {"level", &FuzzChecks::LevelTemplate},
        {"picture", &FuzzChecks::PictureFile},
        {"catalogue", &FuzzChecks::CatalogueText},
        {"collector_reply", &FuzzChecks::CollectorReply},
        {"svg", &FuzzChecks::SvgDrawing},
        {"triangulate", &FuzzChecks::TriangulateRing},
        {"simplify", &FuzzChecks::SimplifyLine},
    };
    return targets;
}

// Gives nullptr for an unknown name, which the caller must test before calling the result. Names
// are compared whole and with regard to case.
FuzzChecks::Check FuzzChecks::Find(std::string_view name) {
    for (const Target& t : Targets())
        if (name == t.name) return t.check;
    return nullptr;
}
