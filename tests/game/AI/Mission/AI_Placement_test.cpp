/*
 * The tests check the game's teams, enumerations and placement records: their defaults, the way
 * they are read from XML, and how they go through the object database and its binary files. Most
 * tests are tables of cases run through one loop, with the failing case named in the message.
 * Tests on aiDatabaseTest use the type manager, object store and root folder of its base fixture,
 * while the plain tests build placements directly from constructors or small XML elements. The
 * last test rebuilds the type registry from nothing, because attribute order can only be seen
 * before the registry sorts it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AI/Mission/AI_EntityPlacement.h"
#include "AI/Mission/AI_Enumerations.h"
#include "AI/Mission/AI_LandMarkSequenceList.h"
#include "AI/Mission/AI_Placement.h"
#include "AI/Mission/AI_Team.h"
#include "AI_TestSupport.h"
#include "Database/DB_BinaryFile.h"
#include "Database/DB_EnumType.h"
#include "Database/DB_FileTestTypes.h"
#include "Database/DB_Registration.h"
#include "Database/DB_XmlObjectFile.h"
#include "TW_TestSupport.h"

// A record with the enumerations other records hold (plane packs name unit types).
class aiTestEnumRecord : public dbNamedObject
{
    DB_DECLARE_CLASS(aiTestEnumRecord);
    // Each default differs from the value the XML in EnumerationsReadByNameFromDatabaseFiles
    // gives, so an attribute that was skipped on reading cannot pass for one that was read.
    aiTeam Team = aiTeam_Neutral;
    aiUnitType UnitType = aiUnitType_Unknown;
    aiEntityType EntityType = aiEntityType_None;
    aiPlacementStatus Status = aiPlacementStatus_Inactive;
};

DB_REGISTER_CLASS(aiTestEnumRecord, dbNamedObject)
{
    // Attributes are registered under their member names, and the XML must use exactly those
    // names. That is why this record reads "Team" while aiEntityPlacement reads "team".
    DB_ATTRIBUTE(Team);
    DB_ATTRIBUTE(UnitType);
    DB_ATTRIBUTE(EntityType);
    DB_ATTRIBUTE(Status);
}

namespace
{
// Counts the edits the database reports to a positionable placement.
class aiTestMovable : public aiPositionablePlacement
{
public:
    // The two counters are separate so that a test can also show that an edit of one member does
    // not report the other.
    void OnPlacementPositionChanged() override { ++positionChanges; }
    void OnPlacementOrientationChanged() override { ++orientationChanges; }
    int positionChanges = 0;
    int orientationChanges = 0;
};

// The database tests' fixture; change notifications are switched off again afterwards.
class aiDatabaseTest : public tdbFixture
{
protected:
    void TearDown() override
    {
        // This runs after each test of the fixture, even one that stopped early at a failed
        // ASSERT, so the flag cannot stay on for a later test. It is cleared before the base
        // teardown, while the fixture's types pointer is still in use.
        types->SetChangeNotification(false);
        tdbFixture::TearDown();
    }
};
}  // namespace

// ---------------------------------------------------------------------------
TEST(aiTeam, RelationsAndEnemyMasks)
{
    struct Case
    {
        int32_t team;
        uint32_t mask;
    };
    // Bit n of a mask stands for team n. Allies get 12, which is bits 2 and 3, so Axis and Hostile
    // are their enemies. Hostile gets 15 and so is an enemy of its own team too. Numbers outside
    // the enumeration, such as 4 and -1, get 14: every team but Neutral.
    const Case cases[] = {
        {aiTeam_Neutral, 8}, {aiTeam_Allies, 12}, {aiTeam_Axis, 10}, {aiTeam_Hostile, 15}, {4, 14}, {-1, 14},
    };
    for (const Case& c : cases)
        EXPECT_EQ(aiTeam_GetEnemyMask(c.team), c.mask) << "team " << c.team;

    // The relations agree with the masks for every pair of teams.
    for (int32_t a = 0; a < aiTeam_Count; ++a)
        for (int32_t b = 0; b < aiTeam_Count; ++b)
        {
            const aiTeam ta = aiTeam(a), tb = aiTeam(b);
            // Shifting by b brings the bit of team b to the bottom. For Allies against Axis, 12 >>
            // 2 is 3 and its low bit is 1, so they are enemies; for Neutral against Allies, 8 >> 1
            // is 4 and its low bit is 0.
            const bool enemies = (aiTeam_GetEnemyMask(a) >> b) & 1;
            EXPECT_EQ(aiTeam_AreEnemies(ta, tb), enemies) << a << " vs " << b;
            // The swapped call must give the same answer, so a mask changed for one team needs the
            // matching bit changed in the other team's mask.
            EXPECT_EQ(aiTeam_AreEnemies(tb, ta), enemies) << b << " vs " << a;
            EXPECT_EQ(aiTeam_AreNotEnemies(ta, tb), !enemies);
            // Not being enemies is weaker than being friends: Neutral and Allies are neither.
            // Friends must be on the same team, and Hostile is left out because its members are
            // enemies of each other.
            EXPECT_EQ(aiTeam_AreFriends(ta, tb), a == b && a != aiTeam_Hostile) << a << " and " << b;
        }
}

TEST(aiEnumerations, RegisteredWithTheirNamesInValueOrder)
{
    struct Case
    {
        dbEnumType* type;
        const char* typeName;
        int32_t count;
        int32_t value;
        const char* name;
    };
    // The status enumeration is registered as "Status", not under its C++ name. The last entity
    // type has value 16 with a count of 17, so aiEntityType_None, which is 17, has no registered
    // name.
    const Case cases[] = {
        {aiTeam_GetEnumType(), "aiTeam", 4, 2, "Axis"},
        {aiTeam_GetEnumType(), "aiTeam", 4, 3, "Hostile"},
        {aiEntityType_GetEnumType(), "aiEntityType", 17, 0, "SimpleAIAircraft"},
        {aiEntityType_GetEnumType(), "aiEntityType", 17, 16, "Anchor"},
        {aiUnitType_GetEnumType(), "aiUnitType", 15, 11, "AATurret"},
        {aiUnitType_GetEnumType(), "aiUnitType", 15, 14, "NightFighter"},
        {aiPlacementStatus_GetEnumType(), "Status", 2, 1, "Active"},
    };
    for (const Case& c : cases)
    {
        // This has to be an ASSERT, since the lines below go through the pointer.
        ASSERT_NE(c.type, nullptr) << c.typeName;
        EXPECT_STREQ(c.type->GetName(), c.typeName);
        EXPECT_EQ(c.type->GetValueCount(), c.count) << c.typeName;
        EXPECT_STREQ(c.type->GetValueName(c.value), c.name) << c.typeName;
    }
}

TEST_F(aiDatabaseTest, EnumerationsReadByNameFromDatabaseFiles)
{
    // Enumerations are written by value name, not by number. The attributes left out here, such as
    // range, must keep the value their constructor gives them.
    const char* text = "<dbFolder name=\"mission\">"
                       "<dbNamedObject name=\"plane\" type=\"aiTestEnumRecord\">"
                       "<dbAttribute name=\"Team\" value=\"Axis\"/>"
                       "<dbAttribute name=\"UnitType\" value=\"NightFighter\"/>"
                       "<dbAttribute name=\"EntityType\" value=\"Ship\"/>"
                       "<dbAttribute name=\"Status\" value=\"Active\"/>"
                       "</dbNamedObject>"
                       "<dbNamedObject name=\"bismarck\" type=\"aiEntityPlacement\">"
                       "<dbAttribute name=\"team\" value=\"Axis\"/>"
                       "<dbAttribute name=\"type\" value=\"Ship\"/>"
                       "<dbAttribute name=\"m_placementID\" value=\"41\"/>"
                       "<dbAttribute name=\"m_status\" value=\"Active\"/>"
                       "<dbAttribute name=\"entityName\" value=\"Bismarck\"/>"
                       "</dbNamedObject>"
                       "<dbNamedObject name=\"sequences\" type=\"aiLandMarkSequenceList\">"
                       "<dbVector name=\"sequenceNames\" size=\"1\"><dbVectorElement value=\"dam_burst\"/></dbVector>"
                       "</dbNamedObject>"
                       "</dbFolder>";
    ASSERT_TRUE(dbXmlObjectReader_ReadStringInto(types, root, text));

    // The same values after a binary database file written and read again.
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass == 0 ? "object XML" : "binary file");
        // The objects are looked up again on each pass, because the ones found on the first pass
        // belong to the store that is cleared before the reload. The casts are unchecked and rely
        // on the type names in the text above.
        auto* record = static_cast<aiTestEnumRecord*>(objects->FindObjectByPath("mission/plane"));
        auto* entity = static_cast<aiEntityPlacement*>(objects->FindObjectByPath("mission/bismarck"));
        auto* list = static_cast<aiLandMarkSequenceList*>(objects->FindObjectByPath("mission/sequences"));
        ASSERT_NE(record, nullptr);
        ASSERT_NE(entity, nullptr);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(int32_t(record->Team), 2);
        EXPECT_EQ(int32_t(record->UnitType), 14);
        EXPECT_EQ(record->EntityType, aiEntityType_Ship);
        EXPECT_EQ(record->Status, aiPlacementStatus_Active);
        EXPECT_EQ(entity->team, aiTeam_Axis);
        EXPECT_EQ(entity->type, aiEntityType_Ship);
        // currentType is not a registered attribute, so no file can carry it and it has its
        // constructor value on both passes. The range checked below is registered but missing from
        // the XML, so it shows the default surviving as well.
        EXPECT_EQ(entity->currentType, aiEntityType_None);
        EXPECT_EQ(entity->GetPlacementID(), 41);
        EXPECT_TRUE(entity->IsActive());
        EXPECT_STREQ(entity->GetEntityName().c_str(), "Bismarck");
        EXPECT_EQ(entity->range, 5000.0f);
        ASSERT_EQ(list->sequenceNames.size(), 1u);
        EXPECT_STREQ(list->sequenceNames[0].c_str(), "dam_burst");
        if (pass == 0)
        {
            // Only the first pass writes the file and loads it back; the second pass then repeats
            // the same checks on what was loaded. The ASSERTs stop the test if either step fails,
            // so the second pass cannot run on an empty store.
            ASSERT_TRUE(dbSerialiser_SaveFile(types, objects, "/mission", "mission.db.w32", 3, -1));
            objects->Clear();
            // The root folder is fetched again after Clear so that root does not go on pointing
            // into the old tree.
            root = objects->GetRootFolder();
            // The folder is saved from "/mission" but loaded at "/". The file holds the mission
            // folder itself, so the path "mission/plane" is valid again after loading.
            ASSERT_TRUE(dbSerialiser_LoadFile(types, objects, "/", "mission.db.w32", 3, -1));
        }
    }
}

TEST_F(aiDatabaseTest, TypesAndTheirBases)
{
    struct Case
    {
        dbObjectType* type;
        const char* name;
        const char* base;
    };
    // The base given is the direct parent only, so aiEntityPlacement names aiPositionablePlacement
    // and not aiPlacement.
    const Case cases[] = {
        {aiPlacement::GetStaticObjectType(), "aiPlacement", "dbNamedObject"},
        {aiPositionablePlacement::GetStaticObjectType(), "aiPositionablePlacement", "aiPlacement"},
        {aiEntityPlacement::GetStaticObjectType(), "aiEntityPlacement", "aiPositionablePlacement"},
        {aiLandMarkSequenceList::GetStaticObjectType(), "aiLandMarkSequenceList", "dbNamedObject"},
    };
    for (const Case& c : cases)
    {
        ASSERT_NE(c.type, nullptr) << c.name;
        EXPECT_STREQ(c.type->GetTypeName(), c.name);
        EXPECT_STREQ(c.type->GetBaseTypeName(), c.base) << c.name;
    }
    aiRelativePlacement relative;
    // aiRelativePlacement has no object type of its own and reports its parent's. Its m_entityID
    // is therefore not among the attributes the database knows for it.
    EXPECT_EQ(relative.GetObjectType(), aiPositionablePlacement::GetStaticObjectType());
    aiLandMarkSequenceList list;
    EXPECT_TRUE(list.sequenceNames.empty());
}

TEST_F(aiDatabaseTest, PositionEditsThroughTheDatabaseRunTheChangeOperations)
{
    // The On...Changed operations are reached through SetAttributeText only with notification
    // switched on, so this must come before the edits.
    types->SetChangeNotification(true);
    aiTestMovable movable;
    // The dotted name reaches a single component, yet the change is reported for the whole
    // position, and once per edit.
    EXPECT_TRUE(movable.SetAttributeText("position.x", "5"));
    EXPECT_EQ(movable.position.x, 5.0f);
    EXPECT_EQ(movable.positionChanges, 1);
    EXPECT_EQ(movable.orientationChanges, 0);
    // The database calls the real part of the quaternion "a", while the C++ member is w.
    EXPECT_TRUE(movable.SetAttributeText("orientation.a", "0.5"));
    EXPECT_EQ(movable.orientation.w, 0.5f);
    EXPECT_EQ(movable.orientationChanges, 1);
    EXPECT_EQ(movable.positionChanges, 1);

    // On any other placement the edit only changes the stored value.
    aiEntityPlacement stored;
    EXPECT_TRUE(stored.SetAttributeText("position.z", "-3"));
    EXPECT_EQ(stored.GetPosition().z, -3.0f);
    // An edited position is not taken as movement: the velocity stays zero.
    EXPECT_EQ(stored.GetVelocity().x, 0.0f);
}

// ---------------------------------------------------------------------------
TEST(aiPlacement, ActiveTexts)
{
    struct Case
    {
        const char* children;
        aiPlacementStatus status;
    };
    // A missing or empty Active element means active. Otherwise the whole text must be "true" in
    // some mixture of upper and lower case, so "1" and a text with a leading space both give
    // inactive.
    const Case cases[] = {
        {"", aiPlacementStatus_Active},
        {"<Active></Active>", aiPlacementStatus_Active},
        {"<Active/>", aiPlacementStatus_Active},
        {"<Active>TRUE</Active>", aiPlacementStatus_Active},
        {"<Active>True</Active>", aiPlacementStatus_Active},
        {"<Active>true</Active>", aiPlacementStatus_Active},
        {"<Active>False</Active>", aiPlacementStatus_Inactive},
        {"<Active>1</Active>", aiPlacementStatus_Inactive},
        {"<Active>active</Active>", aiPlacementStatus_Inactive},
        {"<Active> True</Active>", aiPlacementStatus_Inactive},
    };
    for (const Case& c : cases)
    {
        aiTestXml xml(aiTestElement("Thing", c.children));
        EXPECT_EQ(aiPlacement(xml.Element()).GetStatus(), c.status) << c.children;
    }
}

TEST(aiPlacement, IsTrueText)
{
    struct Case
    {
        const char* text;
        bool isTrue;
    };
    // The function itself returns false for an empty text, so the rule that an empty Active
    // element means active belongs to the XML constructor. A null pointer is accepted and gives
    // false.
    const Case cases[] = {{"True", true},  {"tRuE", true},  {"true ", false}, {"", false},
                          {"1", false},    {"Yes", false},  {nullptr, false}};
    for (const Case& c : cases)
        EXPECT_EQ(aiPlacement::IsTrueText(c.text), c.isTrue) << (c.text != nullptr ? c.text : "null");
}

TEST(aiPlacement, DefaultsAndXmlFields)
{
    const aiPlacement placement;
    EXPECT_EQ(placement.GetPlacementID(), -1);
    // A placement made without XML starts inactive, whereas one read from an element without an
    // Active child starts active, as the block further down checks.
    EXPECT_EQ(placement.GetStatus(), aiPlacementStatus_Inactive);
    EXPECT_STREQ(placement.GetName(), "");

    const aiRelativePlacement relative;
    EXPECT_EQ(relative.m_entityID, -1);
    EXPECT_EQ(relative.GetPosition().x, 0.0f);
    EXPECT_EQ(relative.GetOrientation().w, 1.0f);

    {
        aiTestXml xml(aiTestElement("Thing", ""));
        const aiRelativePlacement read(xml.Element());
        EXPECT_EQ(read.GetPlacementID(), -1);
        EXPECT_TRUE(read.IsActive());
        EXPECT_EQ(read.m_entityID, -1);
        const maVector3D p = read.GetPosition();
        const maQuaternion q = read.GetOrientation();
        // Comparing whole vectors prints all seven components at once when one is wrong. With no
        // Orientation child the rotation is the identity, w 1 and the rest 0.
        EXPECT_EQ((std::vector<float>{p.x, p.y, p.z, q.w, q.x, q.y, q.z}),
                  (std::vector<float>{0, 0, 0, 1, 0, 0, 0}));
    }
    {
        // The orientation text is in the order w, x, y, z. The only negative number is third and
        // must arrive in y, which would show up a reader that expects w last.
        aiTestXml xml(aiTestElement("Thing", aiTestChild("PlacementID", "17") + aiTestChild("Active", "False") +
                                                 aiTestChild("Position", "1,2.5,-3") +
                                                 aiTestChild("Orientation", "0.5,0.5,-0.5,0.5") +
                                                 aiTestChild("EntityID", "9")));
        const aiRelativePlacement read(xml.Element());
        EXPECT_EQ(read.GetPlacementID(), 17);
        EXPECT_FALSE(read.IsActive());
        EXPECT_EQ(read.m_entityID, 9);
        const maVector3D p = read.GetPosition();
        const maQuaternion q = read.GetOrientation();
        EXPECT_EQ((std::vector<float>{p.x, p.y, p.z, q.w, q.x, q.y, q.z}),
                  (std::vector<float>{1, 2.5f, -3, 0.5f, 0.5f, -0.5f, 0.5f}));
    }
}

TEST(aiPlacement, CopyAssignmentIsMemberWise)
{
    aiPositionablePlacement source(5, aiPlacementStatus_Active, maVector3D(1, 2, 3), maQuaternion(0, 1, 0, 0));
    aiPositionablePlacement target;
    // The target is built first and assigned afterwards, so this runs the assignment operator and
    // not the copy constructor.
    target = source;
    EXPECT_EQ(target.GetPlacementID(), 5);
    EXPECT_TRUE(target.IsActive());
    EXPECT_EQ(target.GetPosition().y, 2.0f);
    EXPECT_EQ(target.GetOrientation().x, 1.0f);
    // Changing the copy must leave the source active, which shows that the status is not shared
    // between them.
    target.SetStatus(aiPlacementStatus_Inactive);
    EXPECT_FALSE(target.IsActive());
    EXPECT_TRUE(source.IsActive());
}

TEST(aiEntityPlacement, Defaults)
{
    const aiEntityPlacement e;
    EXPECT_EQ(e.type, aiEntityType_None);
    // None lies one past the last named entity type, 16. Adding an entity type therefore moves
    // this value, and this check with it.
    EXPECT_EQ(int32_t(e.type), 17);
    EXPECT_EQ(e.currentType, aiEntityType_None);
    // The field is unsigned, so its unset value is -1 with all 32 bits set.
    EXPECT_EQ(e.entityID, 0xFFFFFFFFu);
    EXPECT_EQ(e.team, aiTeam_Neutral);
    EXPECT_EQ(e.physicsPropertiesIndex, 0);
    EXPECT_EQ(e.entityPropertiesIndex, -1);
    EXPECT_EQ(e.damageFlags, 409600u);
    EXPECT_EQ(e.GetDamageScale(), 1.0f);
    EXPECT_EQ((std::vector<float>{e.initialHealth, e.currentHealth, e.maxHealth}), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(e.maxAngle, 90.0f);
    EXPECT_EQ(e.range, 5000.0f);
    EXPECT_EQ(e.attackTokensOnMe, -1);
    EXPECT_EQ(e.defendTokensOnMe, -1);
    EXPECT_EQ(e.targetListID, -1);
    EXPECT_EQ(e.linkPlacementID, -1);
    EXPECT_EQ(e.priorityGroup, -1);
    EXPECT_EQ(e.m_unexposed, 0u);
    EXPECT_FALSE(e.hasDebugBox);
    EXPECT_STREQ(e.GetEntityName().c_str(), "");
}

TEST(aiEntityPlacement, PrioritiesByKind)
{
    aiEntityPlacement e;
    e.primaryPriority = 11;
    e.secondaryPriority = 22;
    e.tertiaryPriority = 33;
    struct Case
    {
        int32_t kind;
        int32_t id;
    };
    // Kinds 0, 1 and 2 pick the three fields. The kinds 5 and -3 lie just outside the range -2 to
    // 4, whose remaining members are fatal, and they return -1 instead.
    const Case cases[] = {{0, 11}, {1, 22}, {2, 33}, {5, -1}, {-3, -1}, {100, -1}};
    // The capture must exist before the calls, since the test also demands that an unknown kind is
    // answered with -1 without logging anything.
    twLogCapture log;
    for (const Case& c : cases)
        EXPECT_EQ(e.GetPriority(c.kind), c.id) << "kind " << c.kind;
    EXPECT_EQ(log.Text(), "");
}

TEST(aiEntityPlacementDeathTest, PriorityKindsItCannotHoldAreFatal)
{
    struct Case
    {
        int32_t kind;
        const char* message;
    };
    // Together with the test above this covers every kind from -2 to 4: 0 to 2 return a priority
    // and these four end the program, each with its own message.
    const Case cases[] = {
        {3, "Entity Placement does not specify a Containment Priority"},
        {4, "Entity Placement does not specify a 'MAX' Priority"},
        {-2, "Entity Placement does not specify a 'Forced' Priority"},
        {-1, "Entity Placement does not specify a 'None' Priority"},
    };
    const aiEntityPlacement e;
    // Each case dies in a child process of its own, so the loop goes on to the next kind.
    for (const Case& c : cases)
        EXPECT_DEATH(e.GetPriority(c.kind), c.message) << "kind " << c.kind;
}

// ---------------------------------------------------------------------------
TEST(aiPlacementHunk, BaseLayoutsReadBackInTheOtherByteOrder)
{
    {
        // The second argument lists the addresses of members inside this same p, so p must stay in
        // place until the round trip is over.
        aiPlacement p;
        aiTestHunkRoundTrip(p, {&p.m_placementID, &p.m_status});
    }
    {
        aiPositionablePlacement p;
        // A derived layout starts with the words of its base, so the list does too. A member added
        // to aiPlacement has to be added to all three lists.
        std::vector<const void*> words = {&p.m_placementID, &p.m_status};
        aiTestAddWords(words, p.position);
        aiTestAddWords(words, p.orientation);
        aiTestHunkRoundTrip(p, words);
    }
    {
        aiRelativePlacement p;
        std::vector<const void*> words = {&p.m_placementID, &p.m_status};
        aiTestAddWords(words, p.position);
        aiTestAddWords(words, p.orientation);
        words.push_back(&p.m_entityID);
        aiTestHunkRoundTrip(p, words);
    }
}

// The type records list the attributes in registration order until the registry sorts them.
TEST(aiPlacementTypes, AttributesInRegistrationOrder)
{
    // Starting the registry afresh is needed because an earlier test may already have resolved and
    // sorted the attributes. The registrations have to be run again, as the new manager knows no
    // types.
    dbTypeManager::Shutdown();
    dbTypeManager* types = dbTypeManager::Instance();
    dbStaticRegistration_RunAll();
    auto names = [&](const char* typeName) {
        std::vector<std::string> list;
        dbObjectType* type = types->FindObjectType(typeName);
        EXPECT_NE(type, nullptr) << typeName;
        // An ASSERT cannot be used in a lambda that returns a value, so the null case is reported
        // above and left by hand with an empty list.
        if (type == nullptr)
            return list;
        // Newly registered attributes are still pending, and this call puts them in the type's
        // list without the sorting done by ResolveAll.
        type->ResolvePendingAttributes();
        for (size_t i = 0; i < type->GetAttributeCount(); ++i)
            list.push_back(type->GetAttribute(i)->GetName());
        return list;
    };
    // A type lists only the attributes it adds itself: aiPositionablePlacement below does not
    // repeat m_placementID or m_status.
    EXPECT_EQ(names("aiPlacement"), (std::vector<std::string>{"m_placementID", "m_status"}));
    EXPECT_EQ(names("aiPositionablePlacement"), (std::vector<std::string>{"position", "orientation"}));
    EXPECT_EQ(names("aiLandMarkSequenceList"), (std::vector<std::string>{"sequenceNames"}));
    // The order is part of the check. A new registered attribute must be inserted here at the
    // place where it is registered, not simply at the end.
    const std::vector<std::string> entity = {
        "type", "team", "swarmActorID", "physicsPropertiesIndex", "entityPropertiesIndex", "logicPropertiesID",
        "damageFlags", "initialHealth", "currentHealth", "maxHealth", "linkPlacementID", "onTakeoff", "onDying",
        "onSpawned", "onDamaged", "onOutOfAmmo", "onWantsToRespawn", "onRespawn", "onVisitWaypoint",
        "onChooseWaypoint", "onGunsOverheat", "priorityGroup", "primaryPriority", "secondaryPriority",
        "tertiaryPriority", "modelSkin", "modelName", "weaponLoadOutVariant", "hasDebugBox", "debugBoxColor",
        "debugBoxDimensions", "maxAngle", "minRange", "range", "entityID", "attackTokensOnMe", "defendTokensOnMe",
        "floorHeight", "ceilingHeight", "topBound", "bottomBound", "leftBound", "rightBound", "maxPitchRate",
        "maxYawRate", "targetListID", "damageScale", "voiceOvers", "entityName"};
    EXPECT_EQ(names("aiEntityPlacement"), entity);
    // The rebuilt registry is resolved before the test ends, so later tests find it complete and
    // not half registered.
    types->ResolveAll();
}
