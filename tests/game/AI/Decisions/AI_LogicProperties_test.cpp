/*
 * Builds small database trees, has the archive load them, and compares the entries, fall-back
 * links, look-ups and log text that result. The fixture prepares types, object tree and constant
 * table, and Load then replaces the single archive, so records must be in the tree before that
 * call. Build starts a mission, which publishes the global record as a constant, and resetting
 * m_manager withdraws it. Tests without the fixture check the type descriptions, the choice of
 * level constants and the wording of sequence errors. The last two tests use full demo data, a
 * binary file and damaged input.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "AI_EntityManagerTestSupport.h"
#include "AI/Decisions/AI_LogicProperties.h"
#include "AI/Decisions/AI_LogicPropertiesArchive.h"
#include "Database/DB_BinaryFile.h"
#include "Database/DB_EnumType.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_XmlObjectFile.h"
#include "FileIO/FI_TestSupport.h"
#include "TW_TestSupport.h"
#include "systemsproxy/DataFlow/DF_Constants.h"

namespace
{
// Answers the log's question whether a message should end the program. It says no whatever value
// is passed in, so code after a fatal message runs and its results can be checked.
bool NeverFatal(int32_t)
{
    return false;
}

// While it exists, fatal log messages are output but do not end the program: the archive's
// loading goes on, as in a program configured to continue after them.
class ContinueAfterFatal
{
public:
    // Installing a test hands back the one in force, and the destructor puts that one back.
    // Objects of this class must therefore end in the reverse order of their creation, as locals
    // do.
    ContinueAfterFatal() : m_previous(crLog_SetFatalTest(crLog_GetInstance(), NeverFatal)) {}
    ~ContinueAfterFatal() { crLog_SetFatalTest(crLog_GetInstance(), m_previous); }

private:
    crLogFatalTest m_previous;
};

// Logged once after loading if a record had errors. Its presence or absence is how the tests below
// tell real errors from plain warnings.
const char k_errorsText[] = "There are some logicProperties with errors in them.  Check your log.";

// A database tree, entity managers and constant 65 for the archive.
class aiLogicPropertiesTest : public EntityManagerTest
{
protected:
    void SetUp() override
    {
        EntityManagerTest::SetUp();
        types = dbTypeManager::Instance();
        objects = dbObjectManager::Instance();
        // The type manager gets its object manager before types are resolved. The tree is then
        // emptied, so that records left by an earlier test cannot turn up in this one's archive.
        types->SetObjectManager(objects);
        types->ResolveAll();
        objects->Clear();
        root = objects->GetRootFolder();
        dfConstants_Initialise(dfConstants_GameMaxID, dfConstants_GameSmallLimit);
    }
    void TearDown() override
    {
        // The order matters. Ending a mission withdraws the global constant through the archive,
        // so the base goes first while archive and constant table still exist. The archive points
        // at records in the tree, so it goes before the tree is cleared.
        EntityManagerTest::TearDown();
        aiLogicPropertiesArchive::DestroyInstance();
        dfConstants_Shutdown();
        objects->Clear();
    }

    // Makes the folders of the path that do not exist yet. Calling it again with the same path
    // gives the folder already there, so several records can be added through separate calls.
    dbFolder* Folder(const char* path) { return root->CreateFolderPath(path); }

    // Makes a record through the type manager, as loading would, and puts it in the folder. The
    // object name is what the archive's look-ups use, while the Name attribute is free text for
    // messages. Without a display text both are the same.
    aiLogicProperties* Record(dbFolder* folder, const char* name, aiExperienceLevel level,
                              const char* display = nullptr)
    {
        aiLogicProperties* record =
            static_cast<aiLogicProperties*>(types->CreateObject("aiLogicProperties", name));
        record->ExpLevel = level;
        record->Name = display != nullptr ? display : name;
        folder->AddObject(record, false);
        return record;
    }

    aiMissionAction* Action(dbFolder* folder, const char* name)
    {
        aiMissionAction* action = static_cast<aiMissionAction*>(types->CreateObject("aiMissionAction", name));
        // One grade is enough to pass the archive's check, which reports an action that has none.
        // Tests that want that error clear the list again.
        action->Grades.resize(1);
        folder->AddObject(action, false);
        return action;
    }

    // Static, so that the lambdas in the table of bad records can call it: they are stored as
    // plain function pointers and cannot capture the fixture. Null actions are taken over as they
    // are, which is how broken sequences are made.
    static aiMissionActionSequence Sequence(std::vector<aiMissionAction*> actions)
    {
        aiMissionActionSequence sequence;
        for (aiMissionAction* action : actions)
            sequence.Maneuvers.push_back(action);
        return sequence;
    }

    aiLogicPropertiesArchive* Load()
    {
        // The old archive has to go first, since creation is what reads the tree. Any archive
        // pointer from an earlier Load is dead after this line, and records added later are not
        // seen until the next call.
        aiLogicPropertiesArchive::DestroyInstance();
        return aiLogicPropertiesArchive::CreateInstance();
    }

    // Lists the object names in archive order, so that one comparison checks both which records
    // were taken and in what sequence.
    std::vector<std::string> Names(const aiLogicPropertiesArchive& archive) const
    {
        std::vector<std::string> names;
        for (uint32_t i = 0; i < archive.GetEntryCount(); ++i)
            names.push_back(archive.GetEntry(i)->GetName());
        return names;
    }

    bool ReadDemoData()
    {
        // The variable may be unset, and the && then stops before a string is made from a null
        // pointer. The result is false in that case, so callers assert on it rather than carry on
        // with an empty tree.
        const char* source = std::getenv("TW_SOURCE_DIR");
        return source != nullptr &&
               dbXmlObjectReader_ReadDirectory(types, Folder("global"),
                                               (std::string(source) + "/data/databases/global").c_str(), false);
    }

    // Holds the binary database files that the last two tests write.
    twScopedTempDir dir;
    fiTestSystem files;
    // The three pointers are set in SetUp and borrowed from the managers; the fixture never
    // deletes them.
    dbTypeManager* types = nullptr;
    dbObjectManager* objects = nullptr;
    dbFolder* root = nullptr;
};
} // namespace

TEST(aiLogicProperties, TypesAttributesAndDefaults)
{
    dbTypeManager* types = dbTypeManager::Instance();
    // Each row gives a type, its base and its full attribute list. An empty base stands for a type
    // without one, which matters further down: such a type's data is reached through GetData,
    // while a type based on dbNamedObject can be cast directly.
    const struct
    {
        const char* type;
        const char* base;
        std::vector<const char*> attributes;
    } cases[] = {
        {"aiLogicProperties",
         "dbNamedObject",
         {"Name", "ExpLevel", "CombatSpeed", "HoldingPatternSpeed", "EvasiveConeAngle", "EvasiveDistance",
          "ThreatKnowledgeTime", "AutoAimAngle", "BattleCamAutoAimAngle", "BreakAttackCloudOpacityThreshold",
          "BreakAttackCloudDurationThreshold", "BreakAttackAfterBurstChance", "BreakAttackDuration",
          "BurstToEndRunTime", "PostAttackRunTokenLimitTime", "PostAttackRunTokenLockoutTime", "DogfightOvershooting",
          "FiringBurst", "RocketSalvo", "EvasionReaction", "Maneuvers", "StayNearPrioritiesSpeedRatio",
          "DowngradedLogic", "SpecialAttackMoves", "SpecialAttackMoveProbability"}},
        {"aiXPLogicProperties", "", {"MinAIPursueRange", "MaxAIPursueRange", "AIPursueRubberBandStrength"}},
        {"aiGlobalLogicProperties",
         "",
         {"GlobalBossLogic", "GlobalAceLogic", "GlobalVeteranLogic", "GlobalPilotLogic", "GlobalRookieLogic",
          "GlobalRookieMinusLogic"}},
        {"aiFiringBurstParameters",
         "dbNamedObject",
         {"DurationVsPlayer", "IntervalVsPlayer", "WarningIntervalVsPlayer", "DurationVsAI", "IntervalVsAI",
          "WarningIntervalVsAI"}},
        {"aiDogfightOvershootParameters", "dbNamedObject", {"ChanceOfOvershoot", "Duration", "InFrontWeight"}},
        {"aiRocketSalvoParameters", "dbNamedObject", {"CountVsPlayer", "IntervalVsPlayer", "CountVsAI", "IntervalVsAI"}},
        {"aiSpecialAttackMove",
         "dbNamedObject",
         {"Probability", "Distance", "RelativeAltitude", "Airspeed", "ClockFaceFromTarget"}},
        {"aiSmokeEvasionReactionParameters", "dbNamedObject", {"DoReact", "Maneuvers"}},
        {"aiDamageEvasionReactionParameters", "dbNamedObject", {"FractionToDamage", "TimeTakenToDamage", "Maneuvers"}},
        {"aiAKEvasionReactionParameters", "dbNamedObject", {"Maneuvers"}},
        {"aiEvasionReactionParameters", "dbNamedObject", {"SmokeReaction", "DamageReaction", "AceKillReaction"}},
    };
    for (const auto& c : cases)
    {
        dbObjectType* type = types->FindObjectType(c.type);
        ASSERT_NE(type, nullptr) << c.type;
        // A type without a base yields null, and EXPECT_STREQ treats null and an empty text as
        // different, hence the conversion before comparing.
        EXPECT_STREQ(type->GetBaseTypeName() != nullptr ? type->GetBaseTypeName() : "", c.base) << c.type;
        // The type manager sorts attributes by name once types resolve, so compare as sets.
        std::vector<std::string> actual;
        for (size_t i = 0; i < type->GetAttributeCount(); ++i)
            actual.emplace_back(type->GetAttribute(i)->GetName());
        std::vector<std::string> expected(c.attributes.begin(), c.attributes.end());
        std::sort(actual.begin(), actual.end());
        std::sort(expected.begin(), expected.end());
        // Whole lists are compared, so an attribute too many fails just like a missing one.
        // Whoever adds an attribute to one of these types has to add it to the table as well.
        EXPECT_EQ(actual, expected) << c.type;
    }
    EXPECT_EQ(types->FindObjectType("aiLogicProperties"), aiLogicProperties::GetStaticObjectType());
    EXPECT_EQ(types->FindObjectType("aiGlobalLogicProperties"), aiGlobalLogicProperties_GetObjectType());

    // Enumerations are found as attributes of the root type. The cast itself checks nothing, so
    // the null check and the comparison with the known enum type come before the values are read.
    dbEnumType* levels = static_cast<dbEnumType*>(types->GetRootType()->FindAttribute("aiExperienceLevel"));
    ASSERT_NE(levels, nullptr);
    EXPECT_EQ(levels, aiExperienceLevel_GetEnumType());
    // The order counts here, unlike for the attributes: index 0 is Boss and index 5 is
    // RookieMinus, the same numbers that select the level constants in the next test.
    const char* const names[] = {"Boss", "Ace", "Veteran", "Pilot", "Rookie", "RookieMinus"};
    ASSERT_EQ(levels->GetValueCount(), 6);
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_STREQ(levels->GetValueName(i), names[i]);

    // A record made by the database holds the defaults.
    dbNamedObject* made = types->CreateObject("aiLogicProperties", "made");
    ASSERT_NE(made, nullptr);
    const aiLogicProperties& record = *static_cast<aiLogicProperties*>(made);
    EXPECT_STREQ(record.Name.c_str(), "");
    // A record that never sets its level counts as RookieMinus. That is also the level the archive
    // picks as a folder's fall-back, so such a record can become the fall-back for its neighbours.
    EXPECT_EQ(record.ExpLevel, aiExperienceLevel_RookieMinus);
    EXPECT_EQ(record.CombatSpeed, 80.0f);
    EXPECT_EQ(record.HoldingPatternSpeed, -1.0f);
    EXPECT_EQ(record.BurstToEndRunTime, 60.0f);
    EXPECT_EQ(record.PostAttackRunTokenLimitTime, 0.1f);
    EXPECT_EQ(record.PostAttackRunTokenLockoutTime, 0.0f);
    EXPECT_EQ(record.EvasiveConeAngle, 30.0f);
    EXPECT_EQ(record.EvasiveDistance, 300.0f);
    EXPECT_EQ(record.ThreatKnowledgeTime, 30.0f);
    EXPECT_EQ(record.AutoAimAngle, 0.0f);
    EXPECT_EQ(record.BreakAttackCloudOpacityThreshold, 2.0f);
    // This is the largest finite float, so no finite duration can be above the default threshold.
    EXPECT_EQ(record.BreakAttackCloudDurationThreshold, 3.4028235e38f);
    EXPECT_EQ(record.BreakAttackAfterBurstChance, 0.5f);
    EXPECT_EQ(record.BreakAttackDuration, 5.0f);
    EXPECT_EQ(record.StayNearPrioritiesSpeedRatio, 1.0f);
    EXPECT_EQ(record.DogfightOvershooting.Duration, 2.5f);
    EXPECT_EQ(record.FiringBurst.WarningIntervalVsPlayer, 0.25f);
    EXPECT_EQ(record.RocketSalvo.CountVsPlayer, 1u);
    EXPECT_TRUE(record.EvasionReaction.SmokeReaction.DoReact);
    EXPECT_TRUE(record.Maneuvers.empty());
    // The link starts out null, and it is the archive, not the creation of the record, that fills
    // it in.
    EXPECT_EQ(record.DowngradedLogic, nullptr);
    EXPECT_EQ(record.SpecialAttackMoveProbability, 0.0f);
    EXPECT_TRUE(record.SpecialAttackMoves.empty());
    dbNamedObject* global = types->CreateObject("aiGlobalLogicProperties", "global");
    ASSERT_NE(global, nullptr);
    // This type has no dbNamedObject base, so the named object is only a holder and the structure
    // sits behind GetData. Casting the holder itself would read the wrong memory.
    const aiGlobalLogicProperties& zero = *static_cast<aiGlobalLogicProperties*>(global->GetData());
    EXPECT_EQ(zero.GlobalRookieMinusLogic.AIPursueRubberBandStrength, 0.0f);
    // Neither object was put in a folder, so no tree will release them and the test does it
    // through their types.
    made->GetObjectType()->DestroyInstance(made, false);
    global->GetObjectType()->DestroyInstance(global, false);
}

TEST(aiLogicProperties, SelectLevel)
{
    aiGlobalLogicProperties global;
    // The array must follow the numbering of the levels, since each entry is marked with its own
    // index. The value read back then tells which of the six was chosen.
    aiXPLogicProperties* entries[] = {&global.GlobalBossLogic,    &global.GlobalAceLogic,
                                      &global.GlobalVeteranLogic, &global.GlobalPilotLogic,
                                      &global.GlobalRookieLogic,  &global.GlobalRookieMinusLogic};
    for (int32_t i = 0; i < 6; ++i)
        entries[i]->MinAIPursueRange = float(i);
    // Levels 0 to 5 pick their own entry, and every other number tried here ends at the last one,
    // RookieMinus. So 6, 7, -1 and the largest int all give 5, and no caller has to check the
    // range first.
    const struct
    {
        int32_t level;
        float expected;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 5}, {7, 5}, {-1, 5}, {0x7FFFFFFF, 5}};
    for (const auto& c : cases)
        EXPECT_EQ(aiGlobalLogicProperties_SelectLevel(global, c.level).MinAIPursueRange, c.expected) << c.level;
}

TEST(aiLogicProperties, SequenceListTextsByKind)
{
    aiMissionAction good;
    good.Grades.resize(1);
    // The list is not empty: it holds one sequence that has no actions. That is the case the
    // zero-count messages are about.
    const aiMissionActionSequenceList empty = {aiMissionActionSequence()};
    aiMissionActionSequenceList withNull(1);
    // A valid action comes before the null one, so the check has to look past the first slot to
    // find the error.
    withNull[0].Maneuvers.push_back(&good);
    withNull[0].Maneuvers.push_back(nullptr);
    const struct
    {
        // The kind changes only the wording, not the outcome. Damage has its own zero-count text
        // that names the record, while the own and the ace-kill sequences share one, so only their
        // null texts tell those two apart.
        aiSequenceListKind kind;
        const char* emptyText;
        const char* nullText;
    } cases[] = {
        {aiSequenceListKind_Smoke, "Smoke GetActionCount returned 0!\n",
         "The logic properties of Ace contains a NULL manoeuvre in it's evasion reaction smoke sequences\n"},
        {aiSequenceListKind_Damage, "The action count of Ace is 0.",
         "The logic properties of Ace contains a NULL manoeuvre in it's evasion reaction damage sequences\n"},
        {aiSequenceListKind_Maneuvers, "Action GetActionCount returned 0!\n",
         "The logic properties of Ace contains a NULL manoeuvre in it's evasion reaction action sequences\n"},
        {aiSequenceListKind_AceKill, "Action GetActionCount returned 0!\n",
         "The logic properties of Ace contains a NULL manoeuvre in it's 'On Being AceKilled' sequences\n"},
    };
    for (const auto& c : cases)
    {
        // A new capture for each kind keeps text logged for an earlier row from satisfying a later
        // one.
        twLogCapture log;
        EXPECT_FALSE(aiMissionActionSequence_ValidateList(empty, "Ace", c.kind));
        EXPECT_NE(log.Text().find(c.emptyText), std::string::npos) << log.Text();
        EXPECT_FALSE(aiMissionActionSequence_ValidateList(withNull, "Ace", c.kind));
        EXPECT_NE(log.Text().find(c.nullText), std::string::npos) << log.Text();
    }
}

TEST_F(aiLogicPropertiesTest, FoldersOrderAndFallBackLogics)
{
    dbFolder* top = Folder("global/ai/logicproperties");
    aiLogicProperties* ace = Record(top, "Ace", aiExperienceLevel_Ace);
    aiLogicProperties* minus = Record(top, "Minus", aiExperienceLevel_RookieMinus);
    // A second RookieMinus in the same folder shows which one is used: the first in folder order.
    // The Ace and even this record itself are linked to Minus below.
    aiLogicProperties* secondMinus = Record(top, "SecondMinus", aiExperienceLevel_RookieMinus);
    aiLogicProperties* boss = Record(top, "Boss", aiExperienceLevel_Boss);
    // A link that is already set must survive loading. Without this line Boss would be given Minus
    // like the others.
    boss->DowngradedLogic = ace;
    // Sub-folders after the folder's own records; each finds its fall-back in its own folder.
    dbFolder* bombers = Folder("global/ai/logicproperties/bombers");
    aiLogicProperties* bomberPilot = Record(bombers, "BomberPilot", aiExperienceLevel_Pilot);
    aiLogicProperties* bomberMinus = Record(bombers, "BomberMinus", aiExperienceLevel_RookieMinus);
    // This lies two levels below the logic folder. The archive goes down one level only, so Deeper
    // is absent from the expected names and from the look-ups, though it is still in the tree.
    Record(Folder("global/ai/logicproperties/bombers/deeper"), "Deeper", aiExperienceLevel_RookieMinus);
    Record(Folder("global/ai/logicproperties/fighters"), "Fighter", aiExperienceLevel_RookieMinus);
    // Other objects are skipped with a warning.
    Action(top, "NotALogic");

    twLogCapture log;
    aiLogicPropertiesArchive* archive = Load();
    const std::string text = log.Text();
    EXPECT_NE(text.find("Trying to load non-aiLogicProperties node [NotALogic] from global/ai/logicproperties"),
              std::string::npos)
        << text;
    // The foreign object brings a warning but not the summary, so it does not count as an error.
    EXPECT_EQ(text.find(k_errorsText), std::string::npos) << text;
    EXPECT_EQ(Names(*archive), (std::vector<std::string>{"Ace", "Minus", "SecondMinus", "Boss", "BomberPilot",
                                                          "BomberMinus", "Fighter"}));
    EXPECT_EQ(ace->DowngradedLogic, minus);
    // The fall-back record points to itself. Code that follows the links downward therefore has to
    // stop when a record repeats, because a null never comes.
    EXPECT_EQ(minus->DowngradedLogic, minus);
    EXPECT_EQ(secondMinus->DowngradedLogic, minus);
    EXPECT_EQ(boss->DowngradedLogic, ace);
    EXPECT_EQ(bomberPilot->DowngradedLogic, bomberMinus);
    EXPECT_EQ(bomberMinus->DowngradedLogic, bomberMinus);

    // Look-ups: exact object names only; records by pointer.
    const struct
    {
        // Case matters, so "ace" misses while "Ace" is found at 0. A miss gives 0xFFFFFFFF, the
        // same answer as for an object that was skipped or a folder that was not read.
        const char* name;
        uint32_t index;
    } lookups[] = {{"Ace", 0},           {"Boss", 3},           {"Fighter", 6},
                   {"ace", 0xFFFFFFFFu}, {"BOSS", 0xFFFFFFFFu}, {"Deeper", 0xFFFFFFFFu},
                   {"", 0xFFFFFFFFu},    {"NotALogic", 0xFFFFFFFFu}};
    for (const auto& l : lookups)
        EXPECT_EQ(archive->FindIndexByName(l.name), l.index) << l.name;
    EXPECT_EQ(archive->FindIndexByName(nullptr), aiLogicProperties_NoIndex);
    EXPECT_EQ(archive->FindIndexOfRecord(bomberMinus), 5u);
    EXPECT_EQ(archive->FindIndexOfRecord(nullptr), aiLogicProperties_NoIndex);
    // The record exists and has a valid pointer, yet it was never loaded, so searching by pointer
    // misses too.
    EXPECT_EQ(archive->FindIndexOfRecord(static_cast<aiLogicProperties*>(
                  root->FindObjectByPath("global/ai/logicproperties/bombers/deeper/Deeper"))),
              aiLogicProperties_NoIndex);
    // The first number is the index into the archive and the second an entity ID. With a valid
    // index the ID plays no part: -1 here and 12345 on the next line belong to no entity.
    EXPECT_EQ(aiLogicPropertiesArchive_GetProperties(aiLogicHead{3, -1}), boss);
    EXPECT_EQ(aiLogicPropertiesArchive_GetProperties(6, 12345), archive->GetEntry(6));
    // Seven entries have the indices 0 to 6, so 7 is the first one out of range and gives null
    // instead of a read past the end.
    EXPECT_EQ(archive->GetEntry(7), nullptr);
}

TEST_F(aiLogicPropertiesTest, BadRecordsAreReportedAndStillLoaded)
{
    dbFolder* top = Folder("global/ai/logicproperties");
    aiMissionAction* action = Action(Folder("global/ai/maneuvers"), "Break");
    aiMissionAction* gradeless = Action(Folder("global/ai/maneuvers"), "Gradeless");
    gradeless->Grades.clear();
    // Takes index 0 and serves as the fall-back for the bad record. Without it every row would
    // also log the missing fall-back error.
    Record(top, "Minus", aiExperienceLevel_RookieMinus);
    const struct
    {
        const char* what;
        // The two actions come in as arguments because a plain function pointer carries no
        // captures. The first has a grade and the second has none.
        void (*spoil)(aiLogicProperties&, aiMissionAction*, aiMissionAction*);
        const char* message;
    } cases[] = {
        {"empty smoke sequence",
         [](aiLogicProperties& r, aiMissionAction*, aiMissionAction*) {
             r.EvasionReaction.SmokeReaction.Maneuvers.push_back(aiMissionActionSequence());
         },
         "Smoke GetActionCount returned 0!"},
        {"null damage action",
         [](aiLogicProperties& r, aiMissionAction* a, aiMissionAction*) {
             r.EvasionReaction.DamageReaction.Maneuvers.push_back(Sequence({a, nullptr}));
         },
         "The logic properties of Bad one contains a NULL manoeuvre in it's evasion reaction damage sequences"},
        {"empty own sequence",
         [](aiLogicProperties& r, aiMissionAction* a, aiMissionAction*) {
             // A good sequence goes in before the empty one, so the check must visit the whole
             // list to find the error.
             r.Maneuvers.push_back(Sequence({a}));
             r.Maneuvers.push_back(aiMissionActionSequence());
         },
         "Action GetActionCount returned 0!"},
        {"null ace-kill action",
         [](aiLogicProperties& r, aiMissionAction*, aiMissionAction*) {
             r.EvasionReaction.AceKillReaction.Maneuvers.push_back(Sequence({nullptr}));
         },
         "The logic properties of Bad one contains a NULL manoeuvre in it's 'On Being AceKilled' sequences"},
        {"action without grades",
         [](aiLogicProperties& r, aiMissionAction*, aiMissionAction* g) {
             r.Maneuvers.push_back(Sequence({g}));
         },
         "The action Gradeless in the logic properties of Bad one has no grades"},
    };
    ContinueAfterFatal keepGoing;
    for (const auto& c : cases)
    {
        // The object name and the display text differ on purpose of the check: sequence messages
        // must contain "Bad one", while the look-up below still needs "Bad".
        aiLogicProperties* bad = Record(top, "Bad", aiExperienceLevel_Ace, "Bad one");
        c.spoil(*bad, action, gradeless);
        twLogCapture log;
        aiLogicPropertiesArchive* archive = Load();
        const std::string text = log.Text();
        EXPECT_NE(text.find(c.message), std::string::npos) << c.what << "\n" << text;
        // One summary at the end.
        EXPECT_EQ(twCountOf(text, k_errorsText), 1) << c.what;
        // The summary has to follow the detail. If the detail is missing, its position is the
        // largest possible value, and this comparison fails as well.
        EXPECT_GT(text.find(k_errorsText), text.find(c.message)) << c.what;
        // Index 1, right after Minus: an error is reported but does not keep the record out.
        EXPECT_EQ(archive->FindIndexByName("Bad"), 1u) << c.what;
        // Removing a record does not free it, so it is destroyed separately. The archive still
        // points at it until the next Load replaces that archive, and nothing may use its entries
        // in between.
        top->RemoveObject(bad);
        bad->GetObjectType()->DestroyInstance(bad, false);
    }
}

TEST_F(aiLogicPropertiesTest, NoFallBackInTheFolder)
{
    // The folder above does have a RookieMinus, which must not be used for the sub-folder: a
    // fall-back is looked for in the record's own folder only.
    Record(Folder("global/ai/logicproperties"), "Minus", aiExperienceLevel_RookieMinus);
    dbFolder* sub = Folder("global/ai/logicproperties/lonely");
    Record(sub, "Ace", aiExperienceLevel_Ace);
    // A name longer than the message buffer is cut, not written past it.
    const std::string longName(400, 'n');
    Record(sub, longName.c_str(), aiExperienceLevel_Veteran);

    ContinueAfterFatal keepGoing;
    twLogCapture log;
    aiLogicPropertiesArchive* archive = Load();
    const std::string text = log.Text();
    EXPECT_NE(text.find("aiLogicProperties [Ace] does not have a valid downgraded logic value - and we couldn't find "
                        "a default rookie-minus in the same directory"),
              std::string::npos)
        << text;
    // Together the next two checks bracket the cut: the first 200 letters must appear, but the
    // full 400 must not. The exact buffer size can change between those without failing here.
    EXPECT_NE(text.find("aiLogicProperties [" + std::string(200, 'n')), std::string::npos);
    EXPECT_EQ(text.find(longName), std::string::npos);
    EXPECT_NE(text.find(k_errorsText), std::string::npos);
    // Both are in the archive, without a fall-back.
    EXPECT_EQ(archive->GetEntryCount(), 3u);
    // Minus takes index 0, so 1 is the Ace. Its link stays null, which users of the archive must
    // expect after such an error.
    EXPECT_EQ(archive->GetEntry(1)->DowngradedLogic, nullptr);
    // Only the message was shortened. The record keeps its full name and can be found by it.
    EXPECT_EQ(archive->FindIndexByName(longName.c_str()), 2u);
}

TEST_F(aiLogicPropertiesTest, MissingFolder)
{
    // The record sits one folder too high. It shows that the archive does not search the parent
    // when its own folder is missing.
    Record(Folder("global/ai"), "Stray", aiExperienceLevel_RookieMinus);
    ContinueAfterFatal keepGoing;
    twLogCapture log;
    aiLogicPropertiesArchive* archive = Load();
    EXPECT_NE(log.Text().find("Could not access [global/ai/logicproperties] in the database, has global db been "
                              "loaded?"),
              std::string::npos)
        << log.Text();
    // The archive is still created, just without entries, and its look-ups answer as usual.
    EXPECT_EQ(archive->GetEntryCount(), 0u);
    EXPECT_EQ(archive->FindIndexByName("Stray"), aiLogicProperties_NoIndex);
}

TEST_F(aiLogicPropertiesTest, UnknownIndexIsFatal)
{
    // A single record makes 0 the only valid index, so 1 is just past the end and 0xFFFFFFFF is no
    // index at all.
    Record(Folder("global/ai/logicproperties"), "Minus", aiExperienceLevel_RookieMinus);
    Load();
    Add({aiEntityType_ComplexAIAircraft});
    aiEntity* second = Add({aiEntityType_ComplexAIAircraft, 100.0f, false});
    // The placement ID and the dying flag appear in the expected text as PlacementID=77 and DoD=1.
    // They prove that the message describes the entity named by the head and not just the first
    // one.
    second->m_placementID = 77;
    second->m_stateFlags |= aiEntityFlag_Dying;
    // No global record here: the mission starts with its fatal message and zeros.
    ContinueAfterFatal keepGoing;
    Build();
    ASSERT_TRUE(m_entities[0]->Activate());
    // The index is printed as a signed number, so 0xFFFFFFFF shows as -1. The statement runs in a
    // child process, which leaves this one unharmed. It still dies under keepGoing, because this
    // error goes to the debug handler and not through the log's fatal test.
    EXPECT_DEATH(aiLogicPropertiesArchive_GetProperties(aiLogicHead{0xFFFFFFFFu, 1}),
                 "Entity \\[ID=1 PlacementID=77 Active=0 DoD=1 LogicEntID=1\\] does not have valid logic properties "
                 "\\(it's trying to use m_propertiesIndex=-1\\)");
    EXPECT_DEATH(aiLogicPropertiesArchive_GetProperties(aiLogicHead{1, 0}),
                 "Entity \\[ID=0 PlacementID=0 Active=1 DoD=0 LogicEntID=0\\] does not have valid logic properties "
                 "\\(it's trying to use m_propertiesIndex=1\\)");
    // Only entities 0 and 1 exist. For other IDs there is nothing to describe, so a shorter
    // message with just the ID is expected instead of a bad look-up.
    for (int32_t id : {2, -1})
        EXPECT_DEATH(aiLogicPropertiesArchive_GetProperties(aiLogicHead{0xFFFFFFFFu, id}),
                     "Unable to get logic properties for entity eID " + std::to_string(id));
    // When the fatal path returns, the answer is null.
    EXPECT_EXIT(
        {
            crDebug_SetFatalErrorHandler([](const char*, va_list, void*) {}, nullptr);
            std::_Exit(aiLogicPropertiesArchive_GetProperties(aiLogicHead{0xFFFFFFFFu, 1}) == nullptr ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_NE(aiLogicPropertiesArchive_GetProperties(aiLogicHead{0, 1}), nullptr);
}

TEST_F(aiLogicPropertiesTest, GlobalConstantsLiveFromMissionStartToEnd)
{
    Record(Folder("global/ai/logicproperties"), "Minus", aiExperienceLevel_RookieMinus);
    // Sets one value in each of two levels and leaves the rest at zero. The reads below can then
    // tell a value that was loaded from one that was never given.
    ASSERT_TRUE(dbXmlObjectReader_ReadStringInto(
        types, root,
        "<dbFolder name=\"global\"><dbFolder name=\"ai\">"
        "<dbNamedObject name=\"logicpropertiesglobal\" type=\"aiGlobalLogicProperties\">"
        "<dbAttribute name=\"GlobalAceLogic\"><dbAttribute name=\"MaxAIPursueRange\" value=\"250\" /></dbAttribute>"
        "<dbAttribute name=\"GlobalRookieMinusLogic\"><dbAttribute name=\"MinAIPursueRange\" value=\"12\" />"
        "</dbAttribute></dbNamedObject></dbFolder></dbFolder>"));
    aiLogicPropertiesArchive* archive = Load();
    // Loading alone publishes nothing; that waits for the start of a mission.
    EXPECT_FALSE(dfConstants_IsValid(aiLogicLargeConstant_GlobalLogicProperties));
    // Two missions in turn: each publishes the record and withdraws it at its end.
    for (int32_t mission = 0; mission < 2; ++mission)
    {
        Build();
        ASSERT_TRUE(archive->IsGlobalPublished());
        ASSERT_TRUE(dfConstants_IsValid(aiLogicLargeConstant_GlobalLogicProperties));
        // The constant is the record's own data and not a copy, so the record must stay in the
        // tree for as long as it is published.
        EXPECT_EQ(dfConstants_Get(aiLogicLargeConstant_GlobalLogicProperties),
                  root->FindObjectByPath("global/ai/logicpropertiesglobal")->GetData());
        // Six levels of three floats with four bytes each: 6 x 3 x 4 = 72.
        EXPECT_EQ(dfConstants_GetSize(aiLogicLargeConstant_GlobalLogicProperties), 72u);
        EXPECT_EQ(aiLogicProperties_GetPursuitConstants(aiExperienceLevel_Ace).MaxAIPursueRange, 250.0f);
        // Level 7 is out of range and reads the RookieMinus entry, hence the 12 from the text
        // above.
        EXPECT_EQ(aiLogicProperties_GetPursuitConstants(7).MinAIPursueRange, 12.0f);
        EXPECT_EQ(aiLogicProperties_GetPursuitConstants(aiExperienceLevel_Boss).MaxAIPursueRange, 0.0f);
        // Destroying the manager ends the mission. The second round then shows that the archive
        // can publish again after a withdrawal, without being loaded anew.
        m_manager.reset();
        EXPECT_FALSE(archive->IsGlobalPublished());
        EXPECT_FALSE(dfConstants_IsValid(aiLogicLargeConstant_GlobalLogicProperties));
    }
    // Releasing twice does nothing.
    archive->ReleaseGlobalLogicProperties();
    EXPECT_FALSE(archive->IsGlobalPublished());
}

TEST_F(aiLogicPropertiesTest, MissingOrForeignGlobalRecordPublishesZeros)
{
    Record(Folder("global/ai/logicproperties"), "Minus", aiExperienceLevel_RookieMinus);
    // A record of another type at the path counts as missing.
    Record(Folder("global/ai"), "logicpropertiesglobal", aiExperienceLevel_Ace);
    aiLogicPropertiesArchive* archive = Load();
    ContinueAfterFatal keepGoing;
    for (int32_t mission = 0; mission < 2; ++mission)
    {
        // A capture for each mission shows that the message comes at every start and not just the
        // first time.
        twLogCapture log;
        Build();
        EXPECT_NE(log.Text().find("Global AI logic properties not found in the database "
                                  "[global/ai/logicpropertiesglobal]"),
                  std::string::npos)
            << log.Text();
        ASSERT_TRUE(dfConstants_IsValid(aiLogicLargeConstant_GlobalLogicProperties));
        const uint8_t* bytes = static_cast<const uint8_t*>(dfConstants_Get(aiLogicLargeConstant_GlobalLogicProperties));
        // All 72 bytes are compared, so every range reads as 0.0f. The constant is valid even
        // without a record, which lets readers use it without a check.
        EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 72), std::vector<uint8_t>(72, 0));
        m_manager.reset();
        EXPECT_FALSE(archive->IsGlobalPublished());
    }
}

TEST_F(aiLogicPropertiesTest, DemoDataLoadsWithoutErrorsAndThroughTheDatabaseTool)
{
    ASSERT_TRUE(ReadDemoData());
    // Runs the same checks after both ways of loading, and the label tells which of them failed. A
    // failing ASSERT inside leaves only the lambda, so the second way is still tried.
    auto expect = [this](const char* when) {
        twLogCapture log;
        aiLogicPropertiesArchive* archive = Load();
        // The summary contains this word, so finding it means that some record in the data had an
        // error.
        EXPECT_EQ(log.Text().find("logicProperties"), std::string::npos) << when << log.Text();
        const char* levels[] = {"BossLogic",  "AceLogic",    "VeteranLogic",
                                "PilotLogic", "RookieLogic", "RookieMinusLogic"};
        for (int32_t level = 0; level < aiExperienceLevel_Count; ++level)
        {
            // An unknown name gives an index out of range and so a null record, which the
            // assertion catches before the fields are read.
            const aiLogicProperties* record = archive->GetEntry(archive->FindIndexByName(levels[level]));
            ASSERT_NE(record, nullptr) << when << levels[level];
            EXPECT_EQ(record->ExpLevel, level) << when;
            EXPECT_NE(record->DowngradedLogic, nullptr) << when << levels[level];
            EXPECT_FALSE(record->Maneuvers.empty()) << when;
            EXPECT_FALSE(record->EvasionReaction.SmokeReaction.Maneuvers.empty()) << when;
            EXPECT_NE(record->EvasionReaction.SmokeReaction.Maneuvers[0].Maneuvers[0], nullptr) << when;
        }
        const aiLogicProperties* ace = archive->GetEntry(archive->FindIndexByName("AceLogic"));
        EXPECT_STREQ(ace->DowngradedLogic->GetName(), "VeteranLogic") << when;
        EXPECT_EQ(ace->EvasionReaction.DamageReaction.FractionToDamage, 0.2f) << when;
        EXPECT_EQ(ace->SpecialAttackMoves.size(), 3u) << when;
        EXPECT_STREQ(archive->GetEntry(archive->FindIndexByName("RookieLogic"))->DowngradedLogic->GetName(),
                     "RookieMinusLogic")
            << when;
        // The sub-folder's records come last and fall back within it.
        EXPECT_EQ(archive->FindIndexByName("BomberCrewLogic"), archive->GetEntryCount() - 2) << when;
        EXPECT_STREQ(archive->GetEntry(archive->FindIndexByName("BomberCrewLogic"))->DowngradedLogic->GetName(),
                     "BomberRookieMinusLogic")
            << when;

        dbNamedObject* global = root->FindObjectByPath("global/ai/logicpropertiesglobal");
        ASSERT_NE(global, nullptr) << when;
        ASSERT_EQ(global->GetObjectType(), aiGlobalLogicProperties_GetObjectType()) << when;
        const aiGlobalLogicProperties& constants = *static_cast<aiGlobalLogicProperties*>(global->GetData());
        // Only the relation between the values is checked, so tuning the data does not fail here
        // as long as the smallest range stays below the largest.
        EXPECT_LT(constants.GlobalBossLogic.MinAIPursueRange, constants.GlobalBossLogic.MaxAIPursueRange) << when;
        EXPECT_GT(constants.GlobalRookieMinusLogic.MaxAIPursueRange, 0.0f) << when;
    };
    expect("xml: ");

    // The same through the database tool's binary file.
    const char* source = std::getenv("TW_SOURCE_DIR");
    const std::string twdb = twBinaryDir() + "/tools/twdb ";
    const std::string file = dir.Path() + "/global.db.w32";
    // A result of 0 means that the tool ran and reported success. Its output has to exist before
    // the tree is emptied and read back from it.
    ASSERT_EQ(std::system((twdb + "xml2db /global " + source + "/data/databases/global " + file).c_str()), 0);
    // The archive goes before the tree it points into. With the tree cleared, whatever the second
    // round finds must have come from the binary file.
    aiLogicPropertiesArchive::DestroyInstance();
    objects->Clear();
    ASSERT_TRUE(dbSerialiser_LoadFile(types, objects, "/global", file.c_str(), dbByteOrder_Default, -1));
    expect("binary: ");
}

TEST_F(aiLogicPropertiesTest, MalformedRecordsAreReportedAndNeverCrash)
{
    const char* const documents[] = {
        // An unknown level.
        "<dbNamedObject name=\"a\" type=\"aiLogicProperties\"><dbAttribute name=\"ExpLevel\" value=\"General\" />"
        "</dbNamedObject>",
        // Not a number.
        "<dbNamedObject name=\"b\" type=\"aiLogicProperties\"><dbAttribute name=\"CombatSpeed\" value=\"fast\" />"
        "</dbNamedObject>",
        // A fall-back that is no logic.
        "<dbNamedObject name=\"act\" type=\"aiMissionAction\" />"
        "<dbNamedObject name=\"c\" type=\"aiLogicProperties\">"
        "<dbAttribute name=\"DowngradedLogic\" value=\"/bad/act\" /></dbNamedObject>",
        // A vector claiming more elements than it has, then cut off.
        "<dbNamedObject name=\"f\" type=\"aiLogicProperties\"><dbVector name=\"SpecialAttackMoves\" size=\"1000000\">"
        "<dbVectorElement><dbAttribute name=\"Probability",
        "<dbNamedObject name=\"g\" type=\"aiGlobalLogicProperties\"><dbAttribute name=\"GlobalAceLogic\">"
        "<dbAttribute name=\"MinAIPursueRange\" value=\"1e999x\" /></dbAttribute></dbNamedObject>",
    };
    for (const char* document : documents)
    {
        twLogCapture log;
        dbFolder* out = nullptr;
        // The result alone does not decide: some damage stops the reading, while other damage is
        // logged and passed over. Just one outcome is wrong, namely success with an empty log.
        const bool read = dbXmlObjectReader_ReadString(types, Folder("bad"), document, &out, false);
        EXPECT_FALSE(read && log.Text().empty()) << document;
        // Whatever was read stays a record the archive can take.
        if (dbNamedObject* c = root->FindObjectByPath("bad/c"))
        {
            // The link names an existing object of the wrong type. It must end up null, because
            // users would otherwise treat an action as a logic record.
            EXPECT_EQ(static_cast<aiLogicProperties*>(c)->DowngradedLogic, nullptr);
        }
        // Clears away what this document left behind, so that the next one starts from an empty
        // tree, and takes the root folder anew.
        objects->Clear();
        root = objects->GetRootFolder();
    }

    // A binary database file cut short loads nothing broken.
    ASSERT_TRUE(ReadDemoData());
    const std::string file = dir.Path() + "/global.db.w32";
    ASSERT_TRUE(dbSerialiser_SaveFile(types, objects, "/global", file.c_str(), dbByteOrder_Default, -1));
    const std::string bytes = twReadFile(file);
    // Makes sure that every cut below is a real part of the file. With 9000 bytes, for example,
    // the cuts are 16, 3000, 4500 and 8995.
    ASSERT_GT(bytes.size(), 64u);
    for (size_t cut : {size_t(16), bytes.size() / 3, bytes.size() / 2, bytes.size() - 5})
    {
        const std::string shortFile = dir.Path() + "/short.db.w32";
        // Binary mode matters: a text mode could change line-end bytes, and the file would then be
        // damaged in another way than by its length.
        std::FILE* out = std::fopen(shortFile.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(bytes.data(), 1, cut, out);
        std::fclose(out);
        objects->Clear();
        twLogCapture log;
        // Even the file that lacks just its last 5 bytes has to be refused, so a load that got
        // nearly everything still counts as failed.
        EXPECT_FALSE(dbSerialiser_LoadFile(types, objects, "/global", shortFile.c_str(), dbByteOrder_Default, -1))
            << cut;
    }
}
