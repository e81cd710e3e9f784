/*
 * Exercises the ways a cnCollisionModelPrototype comes into being and the answers it gives
 * afterwards. Find looks a model up under global/collision in a test database and either binds the
 * stored prototype to the engine's hit boxes or builds a default one; CreateFromEngine and
 * CreateFromBoxes work without a database. The later tests give a prototype a known list of deaths
 * and check picking, lookup by name and cutscene resolving. The current random generator and the
 * cutscene list are shared by the whole process, so the tests that change them put them back at
 * the end.
 */
#include "Collision/CN_CollisionModelPrototype.h"

#include "AI/Sequences/DeathCutscenes/AI_DeathCutscenes.h"
#include "CN_CollisionTestSupport.h"
#include "TW_CrashDirectory.h"
#include "TW_TestSupport.h"
#include "Utility/UTL_Random.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// The order counts: CollectBoxes and the default templates follow it, so COL_Wing is index 0 and
// COL_Tail index 1 in the tests below.
std::vector<cnTestBox> TwoBoxes()
{
    return {{"COL_Wing", maVector3D(2, 0, 0), maVector3D(2, 0.2f, 1), 0, 0.0f},
            {"COL_Tail", maVector3D(0, 0, -4), maVector3D(0.5f, 1, 0.5f), 2, 0.0f}};
}

// Matches a substring within one line, so a prefix on the logged line does not matter, but text
// split over two lines is not found. No lines at all gives false.
bool Contains(const std::vector<std::string>& lines, const std::string& part)
{
    for (const std::string& line : lines)
        if (line.find(part) != std::string::npos)
            return true;
    return false;
}

// A prototype with the deaths of the names and weights.
std::unique_ptr<cnCollisionModelPrototype> WithDeaths(std::initializer_list<std::pair<const char*, float>> deaths)
{
    // The null engine prototype means no hit boxes and so no hit location templates, which leaves
    // the deaths as the only data that matters here. The caller owns the result.
    auto prototype = std::unique_ptr<cnCollisionModelPrototype>(
        cnCollisionModelPrototype::CreateFromEngine(nullptr, 1.0f, maVector3D(1, 1, 1)));
    // A new prototype already holds the default "Unknown" death. Without this clear every index
    // the tests expect would be one too low.
    prototype->HitLocationDeaths.clear();
    for (const auto& d : deaths)
    {
        cnHitLocationDeath death;
        death.Name = d.first;
        death.FrequencyWeight = d.second;
        prototype->HitLocationDeaths.push_back(death);
    }
    return prototype;
}
} // namespace

TEST(CnCollisionModelPrototypeDeathTest, AMissingCollisionFolderIsFatal)
{
    twCrashDirectory crashDirectory;
    // The block runs in a child process that has to die with this message. Only the vehicles
    // category exists in its database, so it is the category folder planes that is missing, not
    // just one model in it.
    EXPECT_DEATH(
        {
            cnTestDatabase database;
            database.Folder("global/collision/vehicles");
            cnCollisionModelPrototype::Find(nullptr, nullptr, "planes", "spitfire", true);
        },
        "Failed to find global/collision/planes");
}

TEST(CnCollisionModelPrototype, AMissingModelGetsTheDefaultPrototypeAndAWarning)
{
    cnTestDatabase database;
    // Creating the hurricane folder also creates its parent planes. With the category present, a
    // missing spitfire folder is survivable and leads to the default prototype instead of the
    // fatal error above.
    database.Folder("global/collision/planes/hurricane");
    twLogCapture log;
    phyCollisionModelPrototype* engine = cnTest_BuildEnginePrototype(TwoBoxes(), maMatrix4x4_Identity);
    std::unique_ptr<cnCollisionModelPrototype> prototype(
        cnCollisionModelPrototype::Find(engine, nullptr, "planes", "spitfire", true));
    ASSERT_NE(prototype, nullptr);
    EXPECT_TRUE(Contains(log.Take(), "global/collision/planes/spitfire is not in the database, collision will not "
                                     "be correct"));
    EXPECT_FLOAT_EQ(prototype->Mass, 500.0f);
    EXPECT_FLOAT_EQ(prototype->MaxAngularVelocity.x, 4.0f);
    EXPECT_FLOAT_EQ(prototype->MaxAngularVelocity.y, 4.0f);
    EXPECT_FLOAT_EQ(prototype->MaxAngularVelocity.z, 8.0f);
    // A default prototype belongs to the caller, which is why a unique_ptr holds it here. One that
    // came from the database must not be deleted this way.
    EXPECT_FALSE(prototype->IsOwnedByDatabase());
    EXPECT_EQ(prototype->GetEnginePrototype(), engine);
    // One template per hit box, named after it; each box carries its template's index.
    ASSERT_EQ(prototype->GetHitLocationTemplateCount(), 2);
    EXPECT_STREQ(prototype->GetHitLocationTemplate(0)->LocationName.c_str(), "COL_Wing");
    EXPECT_STREQ(prototype->GetHitLocationTemplate(1)->LocationName.c_str(), "COL_Tail");
    EXPECT_EQ(prototype->GetHitLocationTemplate(0)->GetHitBox()->m_id, 0);
    EXPECT_EQ(prototype->GetHitLocationTemplate(1)->GetHitBox()->m_id, 1);
    // One death, "Unknown" of weight 0.
    ASSERT_EQ(prototype->GetDeathCount(), 1);
    EXPECT_STREQ(prototype->GetDeath(0)->Name.c_str(), "Unknown");
    EXPECT_FLOAT_EQ(prototype->GetDeath(0)->FrequencyWeight, 0.0f);
    // An index outside the list answers null on both sides; it is not clamped to the first death.
    EXPECT_EQ(prototype->GetDeath(1), nullptr);
    EXPECT_EQ(prototype->GetDeath(-1), nullptr);
}

TEST(CnCollisionModelPrototype, WithoutWarnTheDefaultPrototypeIsQuiet)
{
    cnTestDatabase database;
    // An empty category folder is enough for the lookup to go on to the default prototype.
    database.Folder("global/collision/planes");
    twLogCapture log;
    std::unique_ptr<cnCollisionModelPrototype> prototype(
        cnCollisionModelPrototype::Find(nullptr, nullptr, "planes", "spitfire", false));
    ASSERT_NE(prototype, nullptr);
    EXPECT_FALSE(Contains(log.Take(), "is not in the database"));
    // No engine prototype means no boxes to make templates from, yet Find still returns a usable
    // object.
    EXPECT_EQ(prototype->GetHitLocationTemplateCount(), 0);
}

TEST(CnCollisionModelPrototype, ADatabasePrototypeIsBoundAndUnmatchedDataIsReported)
{
    cnTestDatabase database;
    const char* folder = "global/collision/planes/spitfire";
    // Kept as a plain pointer because the database made it. Find has to return this same object,
    // not a copy, as the ASSERT_EQ on found checks.
    auto* prototype =
        database.Create<cnCollisionModelPrototype>("cnCollisionModelPrototype", "CollisionModel", folder);
    ASSERT_NE(prototype, nullptr);
    // Templates in a different order from the boxes, one naming no box.
    const char* names[] = {"COL_Tail", "COL_Gone", "COL_Wing"};
    for (const char* name : names)
    {
        // Each template is reachable in two ways, through the folder and through the prototype's
        // vector, so dropping one has to remove it from both.
        auto* t = database.Create<cnHitLocationTemplate>("cnHitLocationTemplate", name, folder);
        ASSERT_NE(t, nullptr);
        t->LocationName = name;
        t->MaxHealth = 10.0f;
        prototype->HitLocationTemplates.push_back(t);
    }
    std::vector<cnTestBox> boxes = TwoBoxes();
    boxes.push_back({"COL_Extra", maVector3D(0, 2, 0), maVector3D(1, 1, 1), 0, 0.0f});
    phyCollisionModelPrototype* engine = cnTest_BuildEnginePrototype(boxes, maMatrix4x4_Identity);

    twLogCapture log;
    cnCollisionModelPrototype* found = cnCollisionModelPrototype::Find(engine, nullptr, "planes", "spitfire", true);
    // Taken once and kept, since Take hands over the captured lines and three checks read them.
    const std::vector<std::string> lines = log.Take();
    ASSERT_EQ(found, prototype);
    EXPECT_TRUE(Contains(lines, "HitLocationTemplate [COL_Gone] is not in the collision model and will be deleted "
                                "from the game data"));
    EXPECT_TRUE(Contains(lines, "Collision box COL_Extra does not have matching game data (HitLocationTemplate)"));
    EXPECT_FALSE(Contains(lines, "is not in the database"));
    // The dropped template left the vector and its folder; the vector closed up.
    ASSERT_EQ(prototype->GetHitLocationTemplateCount(), 2);
    EXPECT_STREQ(prototype->GetHitLocationTemplate(0)->LocationName.c_str(), "COL_Tail");
    EXPECT_STREQ(prototype->GetHitLocationTemplate(1)->LocationName.c_str(), "COL_Wing");
    EXPECT_EQ(database.Folder(folder)->FindObject("COL_Gone"), nullptr);
    // Boxes carry the index of their template; the unmatched box -1.
    std::vector<phyHitBox*> list;
    std::vector<phyCollisionModelNode*> nodes;
    engine->CollectBoxes(list, nodes);
    ASSERT_EQ(list.size(), 3u);
    // COL_Wing was pushed third, at index 2, and moved down to 1 when COL_Gone was removed. An id
    // worked out before the removal would now point past the end of the vector.
    EXPECT_EQ(list[0]->m_id, 1);  // COL_Wing
    EXPECT_EQ(list[1]->m_id, 0);  // COL_Tail
    EXPECT_EQ(list[2]->m_id, -1); // COL_Extra
    // The link holds in both directions: the box stores the template's index and the template
    // points back at its box.
    EXPECT_EQ(prototype->GetHitLocationTemplate(0)->GetHitBox(), list[1]);
    EXPECT_EQ(prototype->GetEnginePrototype(), engine);
}

TEST(CnCollisionModelPrototype, CreateFromBoxesNamesAndCentresTheBoxes)
{
    const maAlignedBox bounds{maVector3D(-5, -1, -5), maVector3D(5, 1, 5)};
    const maAlignedBox parts[] = {{maVector3D(1, 0, 1), maVector3D(3, 1, 2)}, {maVector3D(-4, -1, -2), maVector3D(0, 0, 2)}};
    std::unique_ptr<cnCollisionModelPrototype> prototype(
        cnCollisionModelPrototype::CreateFromBoxes(bounds, 50.0f, maVector3D(1, 2, 3), parts, 2));
    // The bounds count as a hit location too, so two parts give three templates. Part names count
    // from 0 among the parts, which puts COL_0 at template index 1.
    ASSERT_EQ(prototype->GetHitLocationTemplateCount(), 3);
    EXPECT_STREQ(prototype->GetHitLocationTemplate(1)->LocationName.c_str(), "COL_0");
    EXPECT_STREQ(prototype->GetHitLocationTemplate(2)->LocationName.c_str(), "COL_1");
    std::vector<phyHitBox*> boxes;
    std::vector<phyCollisionModelNode*> nodes;
    prototype->GetEnginePrototype()->CollectBoxes(boxes, nodes);
    ASSERT_EQ(boxes.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(boxes[size_t(i)]->m_id, i);
    // The bounds box first, on the root.
    EXPECT_FLOAT_EQ(boxes[0]->localMin.x, -5.0f);
    EXPECT_FLOAT_EQ(boxes[0]->localMax.y, 1.0f);
    // Each part centred on its box, half sizes half its extent.
    EXPECT_FLOAT_EQ(boxes[1]->transform.m[3][0], 2.0f);
    EXPECT_FLOAT_EQ(boxes[1]->transform.m[3][1], 0.5f);
    EXPECT_FLOAT_EQ(boxes[1]->transform.m[3][2], 1.5f);
    EXPECT_FLOAT_EQ(boxes[1]->localMax.x, 1.0f);
    EXPECT_FLOAT_EQ(boxes[1]->localMin.z, -0.5f);
    EXPECT_FLOAT_EQ(boxes[2]->transform.m[3][0], -2.0f);
    EXPECT_FLOAT_EQ(boxes[2]->localMax.z, 2.0f);
    EXPECT_FLOAT_EQ(prototype->Mass, 50.0f);
    EXPECT_FLOAT_EQ(prototype->MaxAngularVelocity.z, 3.0f);
    // The nodes list runs parallel to the boxes: both parts hang on one shared node, apart from
    // the node of the bounds.
    EXPECT_EQ(nodes[1], nodes[2]);
    EXPECT_NE(nodes[0], nodes[1]);
}

TEST(CnCollisionModelPrototype, PickDeathWithNoWeightGivesTheFirstDeath)
{
    // Neither a zero nor a negative weight can be drawn, so nothing is left to choose from and the
    // answer falls back to index 0.
    auto prototype = WithDeaths({{"Unknown", 0.0f}, {"Spin", 0.0f}, {"Explode", -1.0f}});
    utlRandom generator;
    utlRandom_Seed(&generator, 7);
    // The generator is a local object installed as the current one, so the previous must be
    // restored before it goes out of scope, or later draws would use a dead object.
    utlRandom* previous = utlRandom_SetCurrent(&generator);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(prototype->PickDeath(), 0);
    utlRandom_SetCurrent(previous);
}

TEST(CnCollisionModelPrototype, PickDeathFollowsTheWeightsAndUsesTheCurrentGenerator)
{
    // Negative weights count as nothing, so the total is 1 + 3 = 4 and the shares are 1/4 and 3/4.
    // Adding the -2 in would make the total 2 and spoil both.
    auto prototype = WithDeaths({{"Unknown", 0.0f}, {"Spin", 1.0f}, {"Never", -2.0f}, {"Explode", 3.0f}});
    utlRandom generator;
    utlRandom_Seed(&generator, 12345);
    utlRandom* previous = utlRandom_SetCurrent(&generator);
    int counts[4] = {};
    // With 8000 draws the standard deviation of a share is about 0.005, so the tolerance of 0.03
    // leaves ample room.
    const int draws = 8000;
    for (int i = 0; i < draws; ++i)
        ++counts[prototype->PickDeath()];
    EXPECT_EQ(counts[0], 0);
    EXPECT_EQ(counts[2], 0);
    EXPECT_NEAR(double(counts[1]) / draws, 0.25, 0.03);
    EXPECT_NEAR(double(counts[3]) / draws, 0.75, 0.03);

    // The same seed gives the same sequence: the draw comes from the current generator only.
    utlRandom again;
    utlRandom_Seed(&again, 12345);
    utlRandom_SetCurrent(&again);
    int first[20];
    for (int& pick : first)
        pick = prototype->PickDeath();
    utlRandom_Seed(&again, 12345);
    for (int pick : first)
        EXPECT_EQ(prototype->PickDeath(), pick);
    utlRandom_SetCurrent(previous);
}

TEST(CnCollisionModelPrototype, FindDeathIndexIgnoresCaseAndFallsBackToTheFirst)
{
    auto prototype = WithDeaths({{"Unknown", 0.0f}, {"WingOff", 1.0f}, {"Explode", 1.0f}});
    twLogCapture log;
    // A real match on the first death and a miss both return 0; the message column is what tells
    // them apart.
    const struct
    {
        const char* name;
        int32_t index;
        bool message;
    } cases[] = {{"WingOff", 1, false}, {"wingoff", 1, false}, {"EXPLODE", 2, false},
                 {"unknown", 0, false}, {"Missing", 0, true},  {"", 0, false}};
    for (const auto& c : cases)
    {
        // Throws away what earlier cases logged, so that a message can only come from the call
        // that follows.
        log.Take();
        EXPECT_EQ(prototype->FindDeathIndex(c.name), c.index) << c.name;
        EXPECT_EQ(Contains(log.Take(), std::string("Warning: Couldn't resolve death behaviour name '") + c.name + "'"),
                  c.message)
            << c.name;
    }
    // Tested outside the table because the loop builds a std::string from each name, which is not
    // allowed with a null pointer.
    EXPECT_EQ(prototype->FindDeathIndex(nullptr), 0);
}

TEST(CnCollisionModelPrototype, ResolveDeathCutscenesFindsByNameAndWarnsOnAMiss)
{
    aiDeathCutscene_Clear();
    // Registered with a capital S while the death is called "spin": the match ignores case.
    const aiDeathCutscene* spin = aiDeathCutscene_Add("Spin");
    auto prototype = WithDeaths({{"spin", 1.0f}, {"Nowhere", 1.0f}});
    twLogCapture log;
    prototype->ResolveDeathCutscenes();
    // The result is stored in the death itself; a name that finds nothing leaves the pointer null
    // and logs a warning.
    EXPECT_EQ(prototype->GetDeath(0)->m_cutscene, spin);
    EXPECT_EQ(prototype->GetDeath(1)->m_cutscene, nullptr);
    EXPECT_TRUE(Contains(log.Take(), "Failed to resolve death cutscene [Nowhere]"));
    aiDeathCutscene_Clear();
}
