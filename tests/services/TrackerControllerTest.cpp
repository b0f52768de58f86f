/*
 * Checks how records and named events passed to Tracker and TrackerController become lines in the
 * analytics file, and when they are dropped instead. Most tests start the local services, add a
 * controller, run frames until the dependency check has answered, make their calls and read the
 * file back. Calls made before readiness, after a failed check or with no controller must leave no
 * event behind. Handlers for the ready announcement are plain functions that write to a journal
 * owned by the fixture.
 */
#include "services/Feature_AD_STATUS.h"
#include "services/Feature_LEVEL_STATUS.h"
#include "services/ML_EVENT_TYPE.h"
#include "services/USER_PROPERTIES.h"
#include "sdk/DeviceIdentifier.h"
#include "tests/services/ServicesTestSupport.h"

namespace {

using namespace servicestest;
using Analytics::Feature_AD_STATUS;
using Analytics::Feature_LEVEL_STATUS;

// The handlers below can't capture anything, so they reach the running test's journal through this
// pointer. It is null between tests, and a handler called then would dereference null.
std::vector<std::string>* readyJournal = nullptr;
void ReadyA() { readyJournal->push_back("A"); }
void ReadyB() { readyJournal->push_back("B"); }
void ReadyLate() { readyJournal->push_back("late"); }

class TrackerControllerTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        readyJournal = &ready;
    }
    void TearDown() override {
        // The handler list is process-wide: leave nothing behind for the next test.
        size_t before = 0;
        // Repeats until a whole pass removes nothing, which also covers a handler subscribed more
        // than once. With one ReadyLate left over, the first pass takes the count from 1 to 0 and
        // the second finds 0 and stops.
        do {
            before = Tracker::SubscriberCount();
            for (auto h : {&ReadyA, &ReadyB, &ReadyLate}) Tracker::Unsubscribe(h);
        } while (Tracker::SubscriberCount() < before);
        // Cleared only after the handlers are unsubscribed, so none of them can run with a null
        // journal.
        readyJournal = nullptr;
        ServicesTest::TearDown();
    }

    // Uses EXPECT because the fatal ASSERT macros need a function returning void. The default
    // dependency delay is 0.1 s, so the limit of 1 s leaves ample room.
    TrackerController* StartReady() {
        StartServices();
        TrackerController* t = AddTracker();
        EXPECT_TRUE(RunUntil([] { return Tracker::IsReady(); }, 1.0));
        return t;
    }

    std::vector<std::string> ready;
};

// The position is optional so that a case can tell a missing text from an empty one; the two are
// treated differently when the event is written.
Feature_AD_STATUS AdStatus(Feature_AD_STATUS::ACTION_NAME action, std::optional<std::string> position,
                           Feature_AD_STATUS::RESULT result, Feature_AD_STATUS::INTERNET internet) {
    Feature_AD_STATUS r;
    r.action_name = action;
    r.status_Ad_position = std::move(position);
    r.status_result = result;
    r.status_internet = internet;
    return r;
}

struct AdStatusCase {
    const char* name;
    Feature_AD_STATUS record;
    std::vector<std::string> params;
};

// GoogleTest picks this up through the argument's namespace and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const AdStatusCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds the parameter to a fixture that already derives from ::testing::Test;
// TestWithParam would bring in a second Test base.
class TrackerAdStatus : public TrackerControllerTest, public ::testing::WithParamInterface<AdStatusCase> {};

TEST_P(TrackerAdStatus, RecordBecomesAnEventOfItsSetProperties) {
    StartReady();
    Tracker::LogEvent(GetParam().record);
    const auto events = Events("ad_status");
    // Holds for the AllNone case as well: a record with nothing set is still sent as one event,
    // with no parameters.
    ASSERT_EQ(events.size(), 1u);
    // The comparison includes order, so the parameters have to follow the declaration order of the
    // record.
    EXPECT_EQ(Params(events[0]), GetParam().params);
    for (const auto& [k, v] : events[0]["parameters"].items()) EXPECT_TRUE(v.is_string()) << k;
}

using A = Feature_AD_STATUS::ACTION_NAME;
using Res = Feature_AD_STATUS::RESULT;
using Net = Feature_AD_STATUS::INTERNET;

// NONE is left out both as an enum member and as the text "NONE", and so is an absent text, while
// an empty text stays as status_Ad_position= with nothing after it. The member named _ is an
// ordinary value and is sent. The lambda turns each case name into the test's suffix, so the names
// must be unique and made of characters GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(
    Records, TrackerAdStatus,
    ::testing::Values(
        AdStatusCase{
            "AllSet",
            AdStatus(A::_force_ads, "next_level", Res::_fail, Net::_no),
            {"action_name=_force_ads", "status_Ad_position=next_level", "status_result=_fail", "status_internet=_no"}},
        AdStatusCase{
            "Reward",
            AdStatus(A::_ads_reward, "shop", Res::_succeed, Net::_yes),
            {"action_name=_ads_reward", "status_Ad_position=shop", "status_result=_succeed", "status_internet=_yes"}},
        AdStatusCase{"UnderscoreMember",
                     AdStatus(A::_, "x", Res::_succeed, Net::_yes),
                     {"action_name=_", "status_Ad_position=x", "status_result=_succeed", "status_internet=_yes"}},
        AdStatusCase{"NoneLeftOut",
                     AdStatus(A::NONE, "next_level", Res::NONE, Net::_yes),
                     {"status_Ad_position=next_level", "status_internet=_yes"}},
        AdStatusCase{"NoneTextLeftOut",
                     AdStatus(A::_force_ads, "NONE", Res::_fail, Net::NONE),
                     {"action_name=_force_ads", "status_result=_fail"}},
        AdStatusCase{"AbsentLeftOut",
                     AdStatus(A::_force_ads, std::nullopt, Res::_fail, Net::_no),
                     {"action_name=_force_ads", "status_result=_fail", "status_internet=_no"}},
        AdStatusCase{"EmptyTextKept",
                     AdStatus(A::_force_ads, "", Res::_fail, Net::_no),
                     {"action_name=_force_ads", "status_Ad_position=", "status_result=_fail", "status_internet=_no"}},
        AdStatusCase{"AllNone", AdStatus(A::NONE, std::nullopt, Res::NONE, Net::NONE), {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TrackerControllerTest, LevelStatusRecordKeepsDeclarationOrder) {
    StartReady();
    Feature_LEVEL_STATUS r;
    r.action_name = Feature_LEVEL_STATUS::ACTION_NAME::_finish;
    r.level = "7";
    // Level and duration are text in this record, so 95.5 arrives exactly as given, without number
    // formatting.
    r.duration = "95.5";
    Tracker::LogEvent(r);
    const auto events = Events("level_status");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(Params(events[0]), (std::vector<std::string>{"action_name=_finish", "level=7", "duration=95.5"}));
}

TEST_F(TrackerControllerTest, PropertyListIsTheDeclarationOrder) {
    // Reads only the names, so the test fixes the order of the property table independently of any
    // values set.
    auto names = [](std::span<const Analytics::RecordProperty> props) {
        std::vector<std::string> out;
        for (const auto& p : props) out.emplace_back(p.name);
        return out;
    };
    // The table starts with eventName, which doesn't appear among the parameters of a written
    // event in the tests above.
    EXPECT_EQ(names(Feature_AD_STATUS::Properties()),
              (std::vector<std::string>{"eventName", "action_name", "status_Ad_position", "status_result",
                                        "status_internet"}));
    EXPECT_EQ(names(Feature_LEVEL_STATUS::Properties()),
              (std::vector<std::string>{"eventName", "action_name", "level", "duration"}));
    EXPECT_EQ(names(Analytics::USER_PROPERTIES::Properties()), (std::vector<std::string>{"user_properties", "value"}));
}

TEST_F(TrackerControllerTest, UserPropertyRecordSetsTheNamedProperty) {
    StartReady();
    const struct {
        Analytics::USER_PROPERTIES_TYPE type;
        std::optional<std::string> value;
        const char* name;
    } cases[] = {
        {Analytics::USER_PROPERTIES_TYPE::unlock_level, "1", "unlock_level"},
        {Analytics::USER_PROPERTIES_TYPE::time_play, "30", "time_play"},
        {Analytics::USER_PROPERTIES_TYPE::status_remove_ads, "false", "status_remove_ads"},
        {Analytics::USER_PROPERTIES_TYPE::last_force_ads, std::nullopt, "last_force_ads"},
    };
    // The records are sent in the order of the cases, and the checks below rely on line i
    // belonging to case i.
    for (const auto& c : cases) {
        Analytics::USER_PROPERTIES r;
        r.user_properties = c.type;
        r.value = c.value;
        Tracker::SetUserProperties(r);
    }
    std::vector<Json> props;
    for (const auto& l : AnalyticsLines())
        if (l["kind"] == "user_property") props.push_back(l);
    ASSERT_EQ(props.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(props[i]["name"], cases[i].name);
        if (cases[i].value) {
            EXPECT_EQ(props[i]["parameters"]["value"], *cases[i].value);
        } else {
            // A missing value is written as null under the property's name. That differs from an
            // event record, where an unset property is left out altogether.
            EXPECT_TRUE(props[i]["parameters"]["value"].is_null());
        }
    }
}

TEST_F(TrackerControllerTest, NamedAndRevenueEvents) {
    StartReady();
    Tracker::LogEventML("fs_forced_ads_3");
    Tracker::LogEventML(Analytics::ML_EVENT_TYPE::session1_rewardads_6);
    // Instance can be used without a null check here because StartReady has added a controller.
    TrackerController::Instance()->LogEventAdsRevenue("rev_event", 0.25);
    TrackerController::Instance()->LogEventFirstSessionFlow("tutorial");
    EXPECT_EQ(EventNames(),
              (std::vector<std::string>{"fs_forced_ads_3", "session1_rewardads_6", "rev_event", "first_session_flow"}));
    const auto rev = Events("rev_event");
    ASSERT_EQ(rev.size(), 1u);
    EXPECT_EQ(rev[0]["parameters"]["currency"], "usd");
    // Revenue stays a JSON number, unlike the record properties, which are all written as strings.
    EXPECT_TRUE(rev[0]["parameters"]["value"].is_number());
    EXPECT_DOUBLE_EQ(rev[0]["parameters"]["value"].get<double>(), 0.25);
    EXPECT_EQ(Params(Events("first_session_flow")[0]), std::vector<std::string>{"position=tutorial"});
}

TEST(MlEventType, MemberNamesAreTheEventNames) {
    const char* expected[] = {"fs_total_session_1",     "fs_total_session_2",    "fs_total_session_4",
                              "fs_total_session_6",     "fs_force_ad_success_5", "fs_force_ad_success_9",
                              "fs_force_ad_success_12", "fs_level_win_5",        "fs_level_win_10",
                              "fs_level_win_15",        "fs_level_win_20",       "session1_rewardads_2",
                              "session1_rewardads_4",   "session1_rewardads_6"};
    // The members must run from 0 to 13 without gaps and in this order, since each number is cast
    // and compared with the text at the same index. Inserting a member in the middle shifts the
    // rest and fails the loop.
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(Analytics::ML_EVENT_TYPE_Text(static_cast<Analytics::ML_EVENT_TYPE>(i)), expected[i]);
    // One past the last member has no name, so its number comes back as text.
    EXPECT_EQ(Analytics::ML_EVENT_TYPE_Text(static_cast<Analytics::ML_EVENT_TYPE>(14)), "14");
}

TEST_F(TrackerControllerTest, CallsBeforeReadinessAreDroppedNotQueued) {
    // Raised from 0.1 s so that a single frame of 0.05 s is far from enough to become ready. It
    // has to be set before StartServices, which hands the settings over.
    settings.analytics.dependencyDelay = 1.0;
    StartServices();
    AddTracker();
    Step();
    // Makes five calls, but only four event names are expected below: the user property is written
    // under another kind, which EventNames skips.
    auto sendAll = [] {
        Tracker::LogEvent(AdStatus(A::_force_ads, "next_level", Res::_fail, Net::_no));
        Analytics::USER_PROPERTIES p;
        p.value = "1";
        Tracker::SetUserProperties(p);
        Tracker::LogEventML("early_event");
        TrackerController::Instance()->LogEventAdsRevenue("rev", 1.0);
        TrackerController::Instance()->LogEventFirstSessionFlow("x");
    };
    sendAll();
    ASSERT_FALSE(Tracker::IsReady());
    ASSERT_TRUE(RunUntil([] { return Tracker::IsReady(); }, 2.0));
    // Checked after readiness, because a queue would have been flushed by now. The second round
    // then shows that the same calls do get through.
    EXPECT_TRUE(EventNames().empty());
    sendAll();
    EXPECT_EQ(EventNames(), (std::vector<std::string>{"ad_status", "early_event", "rev", "first_session_flow"}));
}

TEST_F(TrackerControllerTest, ReadinessIsAnnouncedOnceInSubscriptionOrder) {
    StartServices();
    AddTracker();
    Tracker::Subscribe(&ReadyB);
    Tracker::Subscribe(&ReadyA);
    Tracker::Subscribe(&ReadyLate);
    // Removed before the announcement, so its absence from the journal shows that unsubscribing
    // works; the order B, A shows that handlers run as subscribed and not by name.
    Tracker::Unsubscribe(&ReadyLate);
    Step();
    EXPECT_TRUE(ready.empty()) << "the dependency check answers later";
    ASSERT_TRUE(RunUntil([] { return Tracker::IsReady(); }, 1.0));
    EXPECT_EQ(ready, (std::vector<std::string>{"B", "A"}));
    // The list is emptied by the announcement, which is why a handler can't be called twice.
    EXPECT_EQ(Tracker::SubscriberCount(), 0u);
    // This one stays subscribed to the end of the test, and the loop in TearDown removes it.
    Tracker::Subscribe(&ReadyLate);
    RunSeconds(2.0);
    EXPECT_EQ(ready, (std::vector<std::string>{"B", "A"})) << "a handler added after readiness never runs";
}

TEST_F(TrackerControllerTest, FailedDependencyCheckLeavesTheDispatchSilent) {
    settings.analytics.dependencyStatus = sdk::DependencyStatus::UnavailableUpdateRequired;
    // Capturing starts before the services do, so messages from the whole start are included.
    eng::LogCapture log;
    StartServices();
    AddTracker();
    Tracker::Subscribe(&ReadyA);
    // Waits out a fixed time because the test looks for something that must not happen; 2 s is
    // twenty times the dependency delay of 0.1 s.
    RunSeconds(2.0);
    EXPECT_FALSE(Tracker::IsReady());
    EXPECT_TRUE(ready.empty());
    EXPECT_TRUE(log.Contains("Could not resolve all analytics dependencies: UnavailableUpdateRequired"));
    EXPECT_TRUE(log.Contains("Analytics service failed"));
    Tracker::LogEvent(AdStatus(A::_force_ads, "next_level", Res::_fail, Net::_no));
    Tracker::LogEventML("x");
    EXPECT_TRUE(EventNames().empty());
}

TEST_F(TrackerControllerTest, WithoutAControllerEverythingIsDropped) {
    StartServices();
    // Asking for the controller doesn't create one: the result is null until a component has been
    // added to the scene.
    EXPECT_EQ(TrackerController::Instance(), nullptr);
    EXPECT_FALSE(Tracker::IsReady());
    Tracker::LogEvent(AdStatus(A::_force_ads, "next_level", Res::_fail, Net::_no));
    Tracker::LogEventML("x");
    Step();
    EXPECT_TRUE(EventNames().empty());
}

TEST_F(TrackerControllerTest, SetsTheDeviceIdentifierAndSurvivesSceneLoads) {
    StartServices();
    TrackerController* t = AddTracker();
    // Read without running a frame, so the user id must be written while the component is being
    // added, ahead of any other line.
    const auto lines = AnalyticsLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0]["kind"], "user_id");
    // The id in the file has to match the one in the preference store, where it is kept under its
    // own key.
    EXPECT_EQ(lines[0]["name"], eng::PreferenceStore::GetString(sdk::DeviceIdentifier::kStoreKey));
    EXPECT_TRUE(sdk::DeviceIdentifier::IsWellFormed(lines[0]["name"].get<std::string>()));
    EXPECT_TRUE(t->gameObject().SurvivesSceneLoad());
}

TEST_F(TrackerControllerTest, SecondControllerRemovesItself) {
    StartServices();
    TrackerController* first = AddTracker();
    eng::GameObject* other = eng::GameObject::Create("Other");
    eng::Ref<eng::GameObject> otherRef(other);
    other->AddComponent<TrackerController>();
    // Gives the removal a frame to take effect. The whole object Other goes, not just its
    // component, so the Ref tests false.
    Step();
    EXPECT_FALSE(otherRef);
    EXPECT_EQ(TrackerController::Instance(), first);
    // The remaining controller still becomes ready, so removing the second one hasn't disturbed
    // its dependency check.
    ASSERT_TRUE(RunUntil([] { return Tracker::IsReady(); }, 1.0));
}

} // namespace
