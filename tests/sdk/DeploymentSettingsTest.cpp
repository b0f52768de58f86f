/*
 * Feeds deployment documents to DeploymentSettings and checks both the values it reads and what it
 * reports about bad ones. Most tests start from ValidDoc, change part of it, parse the text and
 * compare the result with the log. Faults in the ad identifiers make IdentifiersValid false, while
 * faults in the other sections keep the default value and leave the identifiers valid. The
 * LogCapture has to be created before Load or Parse, since the messages are written during those
 * calls.
 */
#include "engine/core/Log.h"
#include "sdk/DeploymentSettings.h"
#include "tests/sdk/SdkTestSupport.h"
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>

namespace {

using sdk::DeploymentSettings;

// 80 + 6 = 86 characters, the length a key must have. It includes '-' and '_', which are allowed,
// and ends in Zz09, the part that Mask leaves visible.
const std::string kKey = std::string(80, 'k') + "-_Zz09";

// The smallest document without errors: a key and three ad unit ids of 16 lowercase hexadecimal
// digits. The other sections are absent, so their defaults apply until a test adds them. It is
// returned by value, so each test changes its own copy.
nlohmann::json ValidDoc() {
    return {{"adMediation",
             {{"sdkKey", kKey},
              {"interstitialAdUnitId", "0123456789abcdef"},
              {"rewardedAdUnitId", "fedcba9876543210"},
              {"bannerAdUnitId", "00000000000000ff"}}}};
}

// The text may be any part of a line, so callers can check a file and field name without repeating
// the whole message.
bool AnyLineHas(const eng::LogCapture& log, const std::string& text) {
    for (const auto& l : log.Lines())
        if (l.find(text) != std::string::npos) return true;
    return false;
}

TEST(DeploymentSettings, ShippedSampleIsCompleteAndValid) {
    eng::LogCapture log;
    const std::string file = std::string(SB_SOURCE_DIR) + "/content/config/deployment.json";
    DeploymentSettings s = DeploymentSettings::Load(file);
    // gtest builds the message only when the check fails, so front() is not reached while errors
    // is empty.
    EXPECT_TRUE(s.errors.empty()) << s.errors.front();
    EXPECT_TRUE(s.IdentifiersValid());
    EXPECT_EQ(s.source, file);
    // The file name in the settings is taken relative to the folder of the settings file, not the
    // working directory.
    EXPECT_EQ(s.remoteConfig.file, std::string(SB_SOURCE_DIR) + "/content/config/remote_config.json");
    EXPECT_EQ(s.reachability, sdk::ReachabilitySource::Platform);
    EXPECT_TRUE(log.Lines().empty());
}

TEST(DeploymentSettings, ValidTextReadsEverySection) {
    nlohmann::json doc = ValidDoc();
    // Adds a key beside the identifiers; assigning a whole new adMediation object would drop them.
    doc["adMediation"]["testMode"] = {{"seed", 7},
                                      {"fillRate", 0.25},
                                      {"loadLatency", 2},
                                      {"displayFailureRate", 0.5},
                                      {"interstitialRevenue", 0.02},
                                      {"networkName", "Net"},
                                      {"autoCloseSeconds", 1.5}};
    doc["analytics"] = {{"dependencyStatus", "UnavailablePermission"}, {"dependencyDelay", 0.75}};
    doc["remoteConfig"] = {{"file", "sub/values.json"}, {"throttled", true}, {"throttleSeconds", 60}};
    doc["network"] = {{"reachability", "none"}};
    // The second argument is the name used in messages and the third the folder for relative
    // files, so "sub/values.json" becomes "/cfg/sub/values.json" below. Nothing is read from disk
    // under these names.
    DeploymentSettings s = DeploymentSettings::Parse(doc.dump(), "d.json", "/cfg");
    EXPECT_TRUE(s.errors.empty());
    EXPECT_EQ(s.sdkKey, kKey);
    EXPECT_EQ(s.bannerAdUnitId, "00000000000000ff");
    EXPECT_EQ(s.adTestMode.seed, 7u);
    EXPECT_DOUBLE_EQ(s.adTestMode.fillRate, 0.25);
    EXPECT_DOUBLE_EQ(s.adTestMode.loadLatency, 2.0);
    EXPECT_DOUBLE_EQ(s.adTestMode.displayFailureRate, 0.5);
    EXPECT_DOUBLE_EQ(s.adTestMode.interstitialRevenue, 0.02);
    EXPECT_EQ(s.adTestMode.networkName, "Net");
    EXPECT_DOUBLE_EQ(s.adTestMode.autoCloseSeconds, 1.5);
    EXPECT_EQ(s.analytics.dependencyStatus, sdk::DependencyStatus::UnavailablePermission);
    EXPECT_DOUBLE_EQ(s.analytics.dependencyDelay, 0.75);
    EXPECT_EQ(s.remoteConfig.file, "/cfg/sub/values.json");
    EXPECT_TRUE(s.remoteConfig.throttled);
    EXPECT_DOUBLE_EQ(s.remoteConfig.throttleSeconds, 60.0);
    EXPECT_EQ(s.reachability, sdk::ReachabilitySource::NotReachable);
}

// One identifier field, the bad value to put in it and a text the log must then contain. The value
// is JSON and not a string, so a case can also use a number.
struct FieldFault {
    const char* field; // under adMediation
    nlohmann::json value;
    const char* mustMention;
};

// gtest finds this by argument type when it prints a parameter. It shows the field and the
// expected text instead of the raw bytes of the struct.
void PrintTo(const FieldFault& c, std::ostream* os) { *os << c.field << " " << c.mustMention; }

class DeploymentIdentifierFault : public ::testing::TestWithParam<FieldFault> {};

TEST_P(DeploymentIdentifierFault, ErrorNamesFileAndFieldAndNeverShowsTheKey) {
    const FieldFault& f = GetParam();
    nlohmann::json doc = ValidDoc();
    // Replaces one field and leaves the other three valid, so the failure can be traced to that
    // field alone.
    doc["adMediation"][f.field] = f.value;
    eng::LogCapture log;
    DeploymentSettings s = DeploymentSettings::Parse(doc.dump(), "deploy.json", "/cfg");
    EXPECT_FALSE(s.IdentifiersValid());
    ASSERT_FALSE(s.errors.empty());
    EXPECT_TRUE(AnyLineHas(log, std::string("deploy.json: adMediation.") + f.field)) << s.errors.front();
    EXPECT_TRUE(AnyLineHas(log, f.mustMention));
    // The case with a number has no key text to look for, and get<std::string> would throw on it.
    // The ad unit ids are left out because their messages may show the value in full, as the last
    // case of the table expects.
    if (f.value.is_string() && std::string(f.field) == "sdkKey") {
        const std::string key = f.value.get<std::string>();
        // The message may show the masked ending, but the whole key must not occur in any captured
        // line.
        for (const auto& l : log.Lines()) EXPECT_EQ(l.find(key), std::string::npos) << l;
    }
}

// The keys are one character short (84 + 1 = 85), one too long (87), of the right length but with
// a '+' that is not allowed, and not a text at all. The third shows the mask at work: only the
// last four characters, bbb+, are logged. The ids fail through capitals, through having 15 digits,
// and through a 'g', which is no hexadecimal digit.
INSTANTIATE_TEST_SUITE_P(
    Forms, DeploymentIdentifierFault,
    ::testing::Values(FieldFault{"sdkKey", std::string(84, 'a') + "Q", "85 characters"},
                      FieldFault{"sdkKey", std::string(87, 'a'), "87 characters"},
                      FieldFault{"sdkKey", std::string(85, 'b') + "+", "****bbb+"},
                      FieldFault{"sdkKey", 12345, "must be a text"},
                      FieldFault{"interstitialAdUnitId", "0123456789ABCDEF", "16 lowercase hexadecimal"},
                      FieldFault{"rewardedAdUnitId", "0123456789abcde", "16 lowercase hexadecimal"},
                      FieldFault{"bannerAdUnitId", "0123456789abcdeg", "0123456789abcdeg"}));

TEST(DeploymentSettings, MissingFileIsAnErrorNamingItAndLeavesAdsInvalid) {
    eng::LogCapture log;
    DeploymentSettings s = DeploymentSettings::Load("/nonexistent/deployment.json");
    EXPECT_TRUE(log.Contains("/nonexistent/deployment.json: cannot read"));
    EXPECT_FALSE(s.IdentifiersValid());
    // Besides the unreadable file, the key is reported as well: the checks on the identifiers
    // still run when there is no document.
    EXPECT_TRUE(log.Contains("adMediation.sdkKey"));
}

TEST(DeploymentSettings, MalformedTextIsReported) {
    eng::LogCapture log;
    DeploymentSettings s = DeploymentSettings::Parse("{ not json", "broken.json", "/cfg");
    EXPECT_TRUE(log.Contains("broken.json: (whole file) is not a JSON object"));
    EXPECT_FALSE(s.IdentifiersValid());
}

// The field is the start of the expected message after the file name, so it can be a path alone or
// a path with more words, as in the last case.
struct TuningFault {
    nlohmann::json patch; // merged into the document
    const char* field;
};

void PrintTo(const TuningFault& c, std::ostream* os) { *os << c.field; }

class DeploymentTuningFault : public ::testing::TestWithParam<TuningFault> {};

TEST_P(DeploymentTuningFault, KeepsTheDefaultAndNamesTheField) {
    nlohmann::json doc = ValidDoc();
    // A merge patch goes down into nested objects, so adding testMode keeps the identifiers beside
    // it. A value that is not an object replaces the old one, which is how analytics becomes 3.
    doc.merge_patch(GetParam().patch);
    eng::LogCapture log;
    DeploymentSettings s = DeploymentSettings::Parse(doc.dump(), "d.json", "/cfg");
    // Compared with a default-constructed object, so the test need not repeat the default values
    // and stays right if they change.
    const DeploymentSettings defaults;
    // A bad tuning value is reported but must not make the ad identifiers count as invalid.
    EXPECT_TRUE(s.IdentifiersValid());
    EXPECT_TRUE(AnyLineHas(log, std::string("d.json: ") + GetParam().field));
    // All of these fields are compared in every case, so one bad field must not disturb the others
    // either.
    EXPECT_DOUBLE_EQ(s.adTestMode.fillRate, defaults.adTestMode.fillRate);
    EXPECT_DOUBLE_EQ(s.adTestMode.displayFailureRate, defaults.adTestMode.displayFailureRate);
    EXPECT_EQ(s.adTestMode.seed, defaults.adTestMode.seed);
    EXPECT_EQ(s.analytics.dependencyStatus, defaults.analytics.dependencyStatus);
    EXPECT_EQ(s.remoteConfig.throttled, defaults.remoteConfig.throttled);
    EXPECT_EQ(s.reachability, defaults.reachability);
}

// The cases cover a rate above 1, a text where a number belongs, a negative seed, a misspelt field
// name, unknown words for the two named choices, a 1 where true or false is needed, and a section
// that is not an object. The misspelt fillRat has to be reported itself, as it would otherwise
// just leave fillRate at its default.
INSTANTIATE_TEST_SUITE_P(
    Fields, DeploymentTuningFault,
    ::testing::Values(
        TuningFault{{{"adMediation", {{"testMode", {{"fillRate", 1.5}}}}}}, "adMediation.testMode.fillRate"},
        TuningFault{{{"adMediation", {{"testMode", {{"displayFailureRate", "half"}}}}}},
                    "adMediation.testMode.displayFailureRate"},
        TuningFault{{{"adMediation", {{"testMode", {{"seed", -4}}}}}}, "adMediation.testMode.seed"},
        TuningFault{{{"adMediation", {{"testMode", {{"fillRat", 0.5}}}}}}, "adMediation.testMode.fillRat"},
        TuningFault{{{"analytics", {{"dependencyStatus", "Maybe"}}}}, "analytics.dependencyStatus"},
        TuningFault{{{"remoteConfig", {{"throttled", 1}}}}, "remoteConfig.throttled"},
        TuningFault{{{"network", {{"reachability", "wifi"}}}}, "network.reachability"},
        TuningFault{{{"analytics", 3}}, "analytics must be an object"}));

struct FileNameCase {
    const char* name;
    bool accepted;
};

// The quotes keep the empty name visible in the test output.
void PrintTo(const FileNameCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

class DeploymentRemoteFile : public ::testing::TestWithParam<FileNameCase> {};

TEST_P(DeploymentRemoteFile, StaysInsideTheSettingsFolder) {
    nlohmann::json doc = ValidDoc();
    doc["remoteConfig"] = {{"file", GetParam().name}};
    eng::LogCapture log;
    DeploymentSettings s = DeploymentSettings::Parse(doc.dump(), "d.json", "/cfg");
    if (GetParam().accepted) {
        EXPECT_EQ(s.remoteConfig.file, std::string("/cfg/") + GetParam().name);
        EXPECT_TRUE(s.errors.empty());
    } else {
        // A refused name falls back to the default file in the same settings folder.
        EXPECT_EQ(s.remoteConfig.file, "/cfg/remote_config.json");
        EXPECT_TRUE(log.Contains("d.json: remoteConfig.file"));
    }
}

// A subfolder is accepted. "a/../../b.json" is refused although it starts inside: a/.. comes back
// to the folder and the second .. leaves it. An absolute path and an empty name are refused too.
INSTANTIATE_TEST_SUITE_P(Names, DeploymentRemoteFile,
                         ::testing::Values(FileNameCase{"values.json", true}, FileNameCase{"test/values.json", true},
                                           FileNameCase{"../secrets.json", false},
                                           FileNameCase{"a/../../b.json", false}, FileNameCase{"/etc/passwd", false},
                                           FileNameCase{"", false}));

TEST(DeploymentSettings, FormsAndMask) {
    // The keys cover 86 letters, 86 characters made only of '-' and '_' (43 + 43), and 86 spaces,
    // which have the right length but the wrong characters. The ids cover 16, 15 and 17 digits and
    // one with a capital. No text here fits both forms.
    struct {
        std::string text;
        bool key;
        bool unit;
    } cases[] = {
        {std::string(86, 'a'), true, false},  {std::string(43, '-') + std::string(43, '_'), true, false},
        {std::string(86, ' '), false, false}, {"", false, false},
        {"abcdef0123456789", false, true},    {"abcdef012345678", false, false},
        {"abcdef01234567890", false, false},  {"Abcdef0123456789", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DeploymentSettings::IsSdkKeyForm(c.text), c.key) << c.text;
        EXPECT_EQ(DeploymentSettings::IsAdUnitIdForm(c.text), c.unit) << c.text;
    }
    // A long key shows its last four characters. Texts of 5 and 8 characters show none of theirs,
    // as four would give away half or more.
    EXPECT_EQ(DeploymentSettings::Mask(kKey), "****Zz09");
    EXPECT_EQ(DeploymentSettings::Mask("short"), "****");
    EXPECT_EQ(DeploymentSettings::Mask("12345678"), "****");
}

TEST(DeploymentSettings, PathOptionOverridesTheDefault) {
    // The value may follow as the next argument or after '='. An option without a value leaves the
    // default, and so does --deployments=z.json, because the name must match in full and not just
    // at its start. Other options before it are passed over.
    struct {
        std::vector<const char*> args;
        const char* expected;
    } cases[] = {
        {{"game"}, "default.json"},
        {{"game", "--deployment", "other.json"}, "other.json"},
        {{"game", "--deployment=/x/y.json"}, "/x/y.json"},
        {{"game", "--deployment"}, "default.json"},
        {{"game", "--deployments=z.json"}, "default.json"},
        {{"game", "--seed", "3", "--deployment=a.json"}, "a.json"},
    };
    // The vector has no null pointer after its last entry, unlike the argv of main, so the
    // function must go by the count. This matters in the case where --deployment comes last.
    for (const auto& c : cases)
        EXPECT_EQ(DeploymentSettings::PathFromArguments(static_cast<int>(c.args.size()), c.args.data(), "default.json"),
                  c.expected);
}

} // namespace
