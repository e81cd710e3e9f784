// The player profile record: its byte layout as the one routine writes it, round trips through
// a saver and a loader, mission completions, plane unlocks and rewards, press builds, the
// locale's distance unit and damaged streams.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Input/SignalManager/CTL_InputConfig.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "Metagame/State/ME_RewardManager.h"
#include "Metagame/State/ME_StatisticsCollector.h"
#include "TW_TestSupport.h"
#include "UTL_Serializer.h"

namespace mePlayerProfileTest
{
// Runs the same Serialise twice: the sizer counts the bytes, then the saver writes into a buffer
// of exactly that size. The check of GetUsed against the buffer size shows that both passes visit
// the same fields. The profile is not const because this one routine also reads.
std::vector<uint8_t> Save(mePlayerProfile& profile)
{
    utlSerialSizer sizer;
    EXPECT_TRUE(profile.Serialise(sizer));
    std::vector<uint8_t> bytes(sizer.GetSize());
    utlSerialSaver saver(bytes.data(), uint32_t(bytes.size()));
    EXPECT_TRUE(profile.Serialise(saver));
    EXPECT_FALSE(saver.HasFailed());
    EXPECT_EQ(saver.GetUsed(), bytes.size());
    return bytes;
}

// Loads into a profile the way a load does (a fresh one, then cleared); false when it fails.
bool Load(mePlayerProfile& profile, const std::vector<uint8_t>& bytes)
{
    // Clear leaves the saved settings alone; it is the load itself that replaces those.
    profile.Clear();
    utlSerialLoader loader(bytes.data(), uint32_t(bytes.size()));
    return profile.Serialise(loader);
}

// Measures the key configuration instead of fixing a number, so the layout test below does not
// depend on how the input signals are stored.
uint32_t SizeOfEmptyKeyConfiguration()
{
    ctlInputSignals signals;
    utlSerialSizer sizer;
    signals.Serialise(sizer);
    return sizer.GetSize();
}

// Gives each statistic its own value, so that a shifted or swapped one shows: base 3 gives 3, 4, 5
// and so on, and base -1 starts with -1, 0, 1, which brings in a negative and a zero.
meStatisticsRecord Statistics(float base)
{
    meStatisticsRecord record;
    for (size_t id = 0; id < record.values.size(); ++id)
        record.values[id] = base + float(id);
    return record;
}

// Compares the saved bytes first and then the fields through their accessors, so a mismatch is
// reported by field as well as by bytes. An ASSERT in here leaves this helper but not the calling
// test, which carries on.
void ExpectSame(mePlayerProfile& a, mePlayerProfile& b)
{
    EXPECT_EQ(Save(a), Save(b));
    EXPECT_EQ(a.GetMissionRecords().size(), b.GetMissionRecords().size());
    // The size check above does not stop the function, so the loop runs to the shorter list to
    // stay inside both.
    for (size_t i = 0; i < std::min(a.GetMissionRecords().size(), b.GetMissionRecords().size()); ++i)
    {
        EXPECT_EQ(a.GetMissionRecords()[i].name, b.GetMissionRecords()[i].name);
        EXPECT_EQ(a.GetMissionRecords()[i].completed, b.GetMissionRecords()[i].completed);
        EXPECT_EQ(a.GetMissionRecords()[i].statistics, b.GetMissionRecords()[i].statistics);
    }
    EXPECT_EQ(a.GetUnlockedPlanes(), b.GetUnlockedPlanes());
    EXPECT_EQ(a.GetAceKilledAircraft(), b.GetAceKilledAircraft());
    EXPECT_EQ(a.GetRewardedPlanes(), b.GetRewardedPlanes());
    EXPECT_EQ(a.GetCareerStatistics(), b.GetCareerStatistics());
    ASSERT_EQ(a.GetKeyedStatistics().size(), b.GetKeyedStatistics().size());
    for (size_t i = 0; i < a.GetKeyedStatistics().size(); ++i)
    {
        EXPECT_EQ(a.GetKeyedStatistics()[i].name, b.GetKeyedStatistics()[i].name);
        EXPECT_EQ(a.GetKeyedStatistics()[i].key, b.GetKeyedStatistics()[i].key);
        EXPECT_EQ(a.GetKeyedStatistics()[i].values, b.GetKeyedStatistics()[i].values);
    }
    ASSERT_EQ(a.GetSavedSettings().size(), b.GetSavedSettings().size());
    for (size_t i = 0; i < a.GetSavedSettings().size(); ++i)
    {
        EXPECT_EQ(a.GetSavedSettings()[i].key, b.GetSavedSettings()[i].key);
        EXPECT_EQ(a.GetSavedSettings()[i].value, b.GetSavedSettings()[i].value);
    }
    EXPECT_TRUE(a.GetInputSignals() == b.GetInputSignals());
    EXPECT_EQ(a.StoredAccountName, b.StoredAccountName);
    EXPECT_EQ(a.StoredAccountPassword, b.StoredAccountPassword);
    EXPECT_EQ(a.RemainSignedIn, b.RemainSignedIn);
    EXPECT_EQ(a.GetDifficulty(), b.GetDifficulty());
    EXPECT_EQ(a.GetFlightControls(), b.GetFlightControls());
}

// Picks values away from the defaults, so that a field which is not restored or not reset shows
// up; the distance unit may match, since its default follows the locale. The damaged-stream test
// counts bytes from these names: two keyed records with five-letter names, then "bridges" as the
// first mission. Changing them moves its offsets.
void Fill(mePlayerProfile& profile)
{
    profile.SetYAxisInverted(true);
    profile.SoundVolume = 0.25f;
    profile.MusicVolume = 0.5f;
    profile.SpeechVolume = 1.0f;
    profile.Vibration = 0;
    profile.ShowHints = 0;
    profile.Subtitles = 1;
    profile.SetFlightControls(2);
    profile.SetDifficulty(2);
    profile.ShowTargetInfo = 0;
    profile.DistanceUnit = 1;
    profile.rudderOption = 0;
    profile.LeadIndicator = 0;
    const meStatisticsRecord run = Statistics(3.0f);
    profile.AddCareerStatistics(run);
    profile.AddKeyedStatistics(4, "Dover", run);
    profile.AddKeyedStatistics(1, "Malta", Statistics(-1.0f));
    profile.SetMissionCompleted("bridges", &run, 1, 0);
    // Two completions of one mission share a record, here with difficulties 0 and 2 marked, so
    // Fill leaves two mission records and not three.
    profile.SetMissionCompleted("convoy", nullptr, 0, 0);
    profile.SetMissionCompleted("convoy", nullptr, 2, 0);
    profile.UnlockPlane("Spitfire");
    profile.UnlockPlane("Hurricane");
    // A plane that is not among the unlocked ones, because rewarding an unlocked plane adds
    // nothing.
    profile.RewardPlane("Mosquito");
    profile.AddAceKilledAircraft("BF109");
    ctlInputConfigSignal fire("Fire", InputConfigSignal_Logical, "ctlOrInputs", 0.5f, true);
    fire.AddSource(crString("key_space"));
    profile.GetInputSignals().Append(fire);
    profile.StoredAccountName = "pilot";
    profile.StoredAccountPassword = "tally ho";
    profile.RemainSignedIn = 1;
}

TEST(mePlayerProfile, AFreshProfileTakesTheSingleFieldsStatisticsCountsKeysAndAccount)
{
    mePlayerProfile profile;
    const std::vector<uint8_t> bytes = Save(profile);
    const uint32_t keys = SizeOfEmptyKeyConfiguration();
    // 31 bytes of single fields, 248 of career statistics, five 4-byte counts, the key
    // configuration, two 4-byte lengths for the empty account name and password, and one byte for
    // staying signed in.
    EXPECT_EQ(bytes.size(), 31u + 248u + 20u + keys + 4u + 4u + 1u);

    // The single fields in their order: invert Y, three volumes, vibration, the hints flag,
    // subtitles, flight controls, difficulty, target info, target units, the rudder flag, lead.
    const auto word = [&](size_t at) {
        uint32_t value;
        // Copied byte by byte because the fields are packed without padding: the difficulty starts
        // at 17, which is no 4-byte boundary.
        std::memcpy(&value, bytes.data() + at, 4);
        return value;
    };
    const auto real = [&](size_t at) {
        float value;
        std::memcpy(&value, bytes.data() + at, 4);
        return value;
    };
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(real(1), 0.8f);
    EXPECT_EQ(real(5), 0.8f);
    EXPECT_EQ(real(9), 0.8f);
    EXPECT_EQ(bytes[13], 1);
    EXPECT_EQ(bytes[14], 1);
    EXPECT_EQ(bytes[15], 0);
    EXPECT_EQ(bytes[16], 0);
    // Intermediate.
    EXPECT_EQ(word(17), 1u);
    EXPECT_EQ(bytes[21], 1);
    // Compared with the profile's own value, since the default unit depends on the locale of the
    // machine.
    EXPECT_EQ(word(22), uint32_t(profile.DistanceUnit));
    EXPECT_EQ(bytes[26], 1);
    EXPECT_EQ(word(27), 2u);
    // The career statistics and the five list counts are zero throughout, from byte 31 up to byte
    // 298.
    for (size_t at = 31; at < 31 + 248 + 20; ++at)
        EXPECT_EQ(bytes[at], 0) << at;
    // Counted from the end, because the key configuration in between has a size of its own. The
    // last nine bytes are the two account lengths and the flag.
    EXPECT_EQ(word(bytes.size() - 9), 0u);
    EXPECT_EQ(word(bytes.size() - 5), 0u);
    EXPECT_EQ(bytes.back(), 0);
}

TEST(mePlayerProfile, TheCountsFollowTheListsInTheirOrder)
{
    mePlayerProfile profile;
    Fill(profile);
    const std::vector<uint8_t> bytes = Save(profile);
    uint32_t counts[5];
    // Fill stores no saved settings, so the counts start at 31 + 248 = 279. Saved settings would
    // push them further back.
    std::memcpy(counts, bytes.data() + 31 + 248, sizeof(counts));
    // Keyed statistics, missions, unlocked planes, ace kills, rewarded planes.
    EXPECT_EQ(counts[0], 2u);
    EXPECT_EQ(counts[1], 2u);
    EXPECT_EQ(counts[2], 2u);
    EXPECT_EQ(counts[3], 1u);
    EXPECT_EQ(counts[4], 1u);
}

TEST(mePlayerProfile, RoundTripsRestoreEveryList)
{
    struct Case
    {
        const char* name;
        // A plain function pointer, so the lambdas in the table must not capture anything.
        void (*fill)(mePlayerProfile&);
    };
    const Case cases[] = {
        {"fresh", [](mePlayerProfile&) {}},
        {"full lists", &Fill},
        {"saved settings",
         [](mePlayerProfile& profile) {
             Fill(profile);
             EXPECT_TRUE(profile.StoreSetting("Rounds", "5"));
             EXPECT_TRUE(profile.StoreSetting("GameMode", "Dogfight"));
         }},
        {"saved settings only", [](mePlayerProfile& profile) { profile.StoreSetting("PrivateSlots", "2"); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        mePlayerProfile written;
        c.fill(written);
        const std::vector<uint8_t> bytes = Save(written);
        mePlayerProfile read;
        ASSERT_TRUE(Load(read, bytes));
        ExpectSame(written, read);
        // Holds for the fresh profile too: a successful load marks the input configuration as
        // changed even when it brings no signals, so that it is applied afterwards.
        EXPECT_EQ(read.IsInputConfigChanged(), true);
        // A second load into the same profile gives the same again.
        ASSERT_TRUE(Load(read, bytes));
        ExpectSame(written, read);
    }
}

TEST(mePlayerProfile, SavedSettingsHoldEveryKeyOnceOneIsStored)
{
    mePlayerProfile profile;
    EXPECT_TRUE(profile.GetSavedSettings().empty());
    // Null means that no settings are held at all. Once one key is stored the others exist with an
    // empty text, so a caller has to tell null from empty.
    EXPECT_EQ(profile.FindSetting("Rounds"), nullptr);
    EXPECT_TRUE(profile.StoreSetting("PublicSlots", "8"));
    // Storing a key again replaces its value in place; the list stays at four entries.
    EXPECT_TRUE(profile.StoreSetting("PublicSlots", "6"));
    ASSERT_EQ(profile.GetSavedSettings().size(), 4u);
    EXPECT_EQ(profile.GetSavedSettings()[0].key, "GameMode");
    EXPECT_EQ(profile.GetSavedSettings()[2].key, "PublicSlots");
    EXPECT_STREQ(profile.FindSetting("PublicSlots"), "6");
    EXPECT_STREQ(profile.FindSetting("Rounds"), "");
    twLogCapture log;
    // The set of keys is fixed: an unknown one is refused and does not lengthen the list.
    EXPECT_FALSE(profile.StoreSetting("Other", "1"));
    EXPECT_EQ(profile.GetSavedSettings().size(), 4u);

    // Clear keeps them, and a load of a stream without settings leaves none.
    profile.Clear();
    EXPECT_STREQ(profile.FindSetting("PublicSlots"), "6");
    mePlayerProfile plain;
    ASSERT_TRUE(Load(profile, Save(plain)));
    EXPECT_TRUE(profile.GetSavedSettings().empty());
}

TEST(mePlayerProfile, ClearEmptiesTheListsAndResetsTheOptions)
{
    mePlayerProfile profile;
    Fill(profile);
    profile.StoreSetting("Rounds", "3");
    profile.Clear();
    EXPECT_TRUE(profile.GetMissionRecords().empty());
    EXPECT_TRUE(profile.GetUnlockedPlanes().empty());
    EXPECT_TRUE(profile.GetRewardedPlanes().empty());
    EXPECT_TRUE(profile.GetAceKilledAircraft().empty());
    EXPECT_TRUE(profile.GetKeyedStatistics().empty());
    EXPECT_FALSE(profile.IsYAxisInverted());
    EXPECT_EQ(profile.SoundVolume, 0.8f);
    // The defaults here are those a fresh profile is built with; for the difficulty that is 1.
    EXPECT_EQ(profile.GetDifficulty(), mePlayerProfile::kDefaultDifficulty);
    EXPECT_EQ(profile.GetFlightControls(), 0);
    EXPECT_EQ(profile.LeadIndicator, 2);
    EXPECT_EQ(profile.rudderOption, 1);
    EXPECT_EQ(profile.Vibration, 1);
    EXPECT_EQ(profile.ShowHints, 1);
    // The saved settings are not part of what Clear resets, so all four keys remain after the
    // lists are emptied.
    EXPECT_EQ(profile.GetSavedSettings().size(), 4u);
}

TEST(mePlayerProfile, ALowerDifficultyCompletionKeepsTheSecondaryObjectives)
{
    mePlayerProfile profile;
    meStatisticsRecord hard = Statistics(10.0f);
    // The mission is first completed on difficulty 2 with values 10, 11, 12 and so on, then on
    // difficulty 0 with 100, 101, 102. The second run is below the best, so it overwrites every
    // statistic but the secondary objectives.
    profile.SetMissionCompleted("bridges", &hard, 2, 0);
    const meStatisticsRecord easy = Statistics(100.0f);
    profile.SetMissionCompleted("bridges", &easy, 0, 0);
    ASSERT_EQ(profile.GetMissionRecords().size(), 1u);
    const mePlayerProfile::MissionRecord& record = profile.GetMissionRecords()[0];
    // One flag per difficulty, by index: 0 and 2 are done, 1 is not. A later completion adds its
    // flag and clears none.
    EXPECT_EQ(record.completed, (std::array<uint8_t, 3>{1, 0, 1}));
    for (size_t id = 0; id < record.statistics.size(); ++id)
        EXPECT_EQ(record.statistics[id], id == meStatistic_SecondaryObjectives ? hard.values[id] : easy.values[id]) << id;

    // At or above the best, everything is replaced; a negative stored value is not kept.
    profile.SetMissionCompleted("bridges", &easy, 2, 0);
    EXPECT_EQ(profile.GetMissionRecords()[0].statistics[meStatistic_SecondaryObjectives],
              easy.values[meStatistic_SecondaryObjectives]);
    hard.values[meStatistic_SecondaryObjectives] = -1.0f;
    profile.SetMissionCompleted("bridges", &hard, 2, 0);
    // Difficulty 1 is below the best of 2, which would normally keep the stored secondary
    // objectives. The stored value is -1, though, so the new one is taken.
    profile.SetMissionCompleted("bridges", &easy, 1, 0);
    EXPECT_EQ(profile.GetMissionRecords()[0].statistics[meStatistic_SecondaryObjectives],
              easy.values[meStatistic_SecondaryObjectives]);
    // No statistics: only the difficulty is marked.
    profile.SetMissionCompleted("bridges", nullptr, 1, 0);
    EXPECT_EQ(profile.GetMissionRecords()[0].statistics, easy.values);
}

TEST(mePlayerProfile, CompletionQueriesAndTheRewardNotice)
{
    // The completions below are counted by this manager, so it must exist before the first one and
    // is destroyed at the end of the test.
    meRewardManager::CreateInstance();
    mePlayerProfile profile;
    twLogCapture log;
    profile.SetMissionCompleted("", nullptr, 0, 1);
    EXPECT_EQ(twCountOf(log.Text(), "SetMissionCompleted() called with an empty missionName"), 1);
    EXPECT_TRUE(profile.GetMissionRecords().empty());

    profile.SetMissionCompleted("convoy", nullptr, 1, 0);
    // Still zero: the call with the empty name returned before any notice, although its last
    // argument was 1, and the convoy completion passed 0 there.
    EXPECT_EQ(meRewardManager::GetInstance()->GetMissionCompletionCount(), 0u);
    // The notice depends on the last argument and not on progress: this mission was already
    // completed on a higher difficulty and is counted all the same.
    profile.SetMissionCompleted("convoy", nullptr, 0, 1);
    EXPECT_EQ(meRewardManager::GetInstance()->GetMissionCompletionCount(), 1u);
    EXPECT_TRUE(profile.IsMissionCompleted("convoy"));
    EXPECT_FALSE(profile.IsMissionCompleted("bridges"));
    EXPECT_EQ(profile.GetBestDifficulty("convoy"), 1);
    // An unknown mission gives 0, the same as one completed on difficulty 0. IsMissionCompleted
    // tells the two apart.
    EXPECT_EQ(profile.GetBestDifficulty("bridges"), 0);
    EXPECT_TRUE(profile.IsMissionCompletedAtOrAbove("convoy", 1));
    EXPECT_FALSE(profile.IsMissionCompletedAtOrAbove("convoy", 2));
    // Adds a record with no difficulty marked. Being on record is enough for IsMissionCompleted,
    // while the query by difficulty needs a flag and fails even for 0.
    profile.AddMissionRecord("press");
    EXPECT_TRUE(profile.IsMissionCompleted("press"));
    EXPECT_FALSE(profile.IsMissionCompletedAtOrAbove("press", 0));
    meRewardManager::DestroyInstance();
}

TEST(mePlayerProfile, PlanesAreUnlockedAndRewardedOnce)
{
    mePlayerProfile profile;
    profile.UnlockPlane("Spitfire");
    profile.UnlockPlane("Spitfire");
    profile.UnlockPlane("");
    EXPECT_EQ(profile.GetUnlockedPlanes(), (std::vector<std::string>{"Spitfire"}));
    // Already unlocked, so there is nothing left to reward.
    profile.RewardPlane("Spitfire");
    EXPECT_TRUE(profile.GetRewardedPlanes().empty());
    profile.RewardPlane("Typhoon");
    profile.RewardPlane("Typhoon");
    EXPECT_EQ(profile.GetRewardedPlanes(), (std::vector<std::string>{"Typhoon"}));
    EXPECT_STREQ(profile.GetRewardedPlane(0), "Typhoon");
    // An index past the end gives an empty text, not null.
    EXPECT_STREQ(profile.GetRewardedPlane(1), "");
    profile.ClearRewardedPlanes();
    EXPECT_TRUE(profile.GetRewardedPlanes().empty());

    // A name the selectable-plane check refuses: never rewarded, still unlocked (with a warning).
    const mePlayerProfile::PlaneCheck previous =
        mePlayerProfile::SetPlaneCheck([](const char* plane) { return std::strcmp(plane, "Zeppelin") != 0; });
    twLogCapture log;
    profile.RewardPlane("Zeppelin");
    EXPECT_TRUE(profile.GetRewardedPlanes().empty());
    // Counted before the unlock below, which logs a warning of its own.
    EXPECT_EQ(twCountOf(log.Text(), "Error - 'Zeppelin' is not a valid/selectable plane name"), 1);
    profile.UnlockPlane("Zeppelin");
    EXPECT_TRUE(profile.IsPlaneUnlocked("Zeppelin"));
    // The check is shared by all profiles, so the one in place before is put back for the tests
    // that follow.
    mePlayerProfile::SetPlaneCheck(previous);
}

TEST(mePlayerProfile, APressBuildChangesNothing)
{
    meGameState::CreateInstance();
    // With this flag set, completing, unlocking and rewarding leave the profile alone. Comparing
    // saved bytes before and after covers every stored field at once.
    meGameState::GetInstance()->PressBuild = true;
    mePlayerProfile profile;
    const std::vector<uint8_t> before = Save(profile);
    const meStatisticsRecord run = Statistics(1.0f);
    profile.SetMissionCompleted("bridges", &run, 1, 1);
    profile.UnlockPlane("Spitfire");
    profile.RewardPlane("Typhoon");
    EXPECT_EQ(Save(profile), before);
    // Takes the press flag away with the instance, so that later tests can change their profiles
    // again.
    meGameState::DestroyInstance();
}

TEST(mePlayerProfile, FeetAreTheDefaultForTheUnitedStatesAndEnglishCanada)
{
    struct Case
    {
        const char* locale;
        int32_t unit;
    };
    const Case cases[] = {
        {"en_US.UTF-8", 1}, {"en_CA.UTF-8", 1}, {"en_GB.UTF-8", 0}, {"fr_CA.UTF-8", 0}, {"de_DE", 0}, {"C", 0},
    };
    const char* saved = getenv("LC_ALL");
    const std::string previous = saved != nullptr ? saved : "";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.locale);
        // LC_ALL outranks the other locale variables. It has to be set before the profile is
        // built, as the constructor picks the unit.
        setenv("LC_ALL", c.locale, 1);
        mePlayerProfile profile;
        EXPECT_EQ(profile.DistanceUnit, c.unit);
        // Flips the unit so that ResetOptions has something to undo: for en_US it goes from 1 to 0
        // and must come back as 1.
        profile.DistanceUnit = 1 - c.unit;
        profile.ResetOptions();
        EXPECT_EQ(profile.DistanceUnit, c.unit);
    }
    // Tests the pointer and not the text, so a variable that was set but empty is restored as
    // empty.
    if (saved != nullptr)
        setenv("LC_ALL", previous.c_str(), 1);
    else
        unsetenv("LC_ALL");
    // The same choice from a numeric identifier instead of a locale name: the first two give 1 for
    // feet, the third gives 0.
    EXPECT_EQ(mePlayerProfile::DefaultDistanceUnit(1033), 1);
    EXPECT_EQ(mePlayerProfile::DefaultDistanceUnit(4105), 1);
    EXPECT_EQ(mePlayerProfile::DefaultDistanceUnit(2057), 0);
}

TEST(mePlayerProfile, DamagedStreamsFailWithoutReadingPastThem)
{
    mePlayerProfile full;
    Fill(full);
    full.StoreSetting("GameMode", "Dogfight");
    const std::vector<uint8_t> good = Save(full);
    // Each saved setting takes a 4-byte length and its text, for the key and again for the value:
    // "GameMode" with "Dogfight" takes 4 + 8 + 4 + 8 = 24 bytes. These lie ahead of the counts and
    // shift them.
    size_t settings = 0;
    for (const mePlayerProfile::SavedSetting& setting : full.GetSavedSettings())
        settings += 4 + setting.key.size() + 4 + setting.value.size();
    const size_t countsAt = 31 + settings + 248;

    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    // The cuts run from an empty stream to one that lacks just its last byte; even that one must
    // make the load fail.
    for (size_t length : {size_t(0), size_t(10), size_t(31), good.size() / 2, good.size() - 1})
        cases.push_back({"truncated", std::vector<uint8_t>(good.begin(), good.begin() + std::ptrdiff_t(length))});
    // Damages one of the five list counts at a time and leaves the other four as they were, so
    // each list has to refuse its own count.
    for (size_t count = 0; count < 5; ++count)
    {
        std::vector<uint8_t> bytes = good;
        const uint32_t huge = 0x7fffffffu;
        std::memcpy(bytes.data() + countsAt + 4 * count, &huge, 4);
        cases.push_back({"a count past the buffer", bytes});
    }
    {
        // The first mission's statistics count, past the buffer.
        std::vector<uint8_t> bytes = good;
        // A keyed record is a 4-byte name length, five letters, a 4-byte key and 248 bytes of
        // values: 261 bytes, or 522 for both.
        const size_t keyed = 2 * (4 + 5 + 4 + 248);  // "Dover" and "Malta"
        const size_t count = countsAt + 20 + keyed + 4 + 7 + 3;  // after "bridges" and its three flags
        uint32_t stored = 0;
        std::memcpy(&stored, bytes.data() + count, 4);
        // Proves that the offset really is the statistics count. If the layout moved, the damage
        // would land elsewhere and the case would no longer test what it names.
        EXPECT_EQ(stored, uint32_t(mePlayerProfile::kStatisticCount));
        // At four bytes a value this count asks for 2 to the power of 32 bytes, which wraps to 0
        // in 32-bit arithmetic, so a size check done that way would let it through.
        const uint32_t huge = 1u << 30;
        std::memcpy(bytes.data() + count, &huge, 4);
        cases.push_back({"a statistics count past the buffer", bytes});
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.name << ", " << c.bytes.size() << " bytes");
        // An exact-size copy, so that a read past it shows under the address sanitizer.
        std::vector<uint8_t> exact(c.bytes);
        mePlayerProfile profile;
        EXPECT_FALSE(Load(profile, exact));
    }

    // Random bytes: whatever they hold, the loader stays inside them.
    std::mt19937 random(148);
    // The generator starts from a fixed seed, so a failing round can be repeated.
    for (int round = 0; round < 300; ++round)
    {
        std::vector<uint8_t> bytes(std::uniform_int_distribution<size_t>(0, 600)(random));
        for (uint8_t& byte : bytes)
            byte = uint8_t(random());
        // Sometimes a real head, so that the lists are reached.
        if (round % 2 == 0)
            std::memcpy(bytes.data(), good.data(), std::min(bytes.size(), good.size() / 3));
        // Random input may load or fail, and both are accepted. A round that fails has nothing
        // more to compare.
        mePlayerProfile profile;
        if (!Load(profile, bytes))
            continue;
        // What reads writes back bytes that read to the same bytes again.
        const std::vector<uint8_t> written = Save(profile);
        // The second save is compared with the first and not with the random input, which need not
        // be in the form that a save writes.
        mePlayerProfile again;
        ASSERT_TRUE(Load(again, written));
        EXPECT_EQ(Save(again), written);
    }
}
} // namespace mePlayerProfileTest
