// Crew definitions: the record's attributes, inheritance through base definitions with the
// defaults at the end of the chain, a false in the middle stopping an inherited true, and the
// fatal errors of a missing base and of a chain that comes back to a definition.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_XmlObjectFile.h"
#include "Graphics/Collision/Swarms/GFX_SwarmActorCrewDefinition.h"

namespace crew_definition_test
{
using gfxSwarmActorCrew::CrewDefinition_Prototype;

// Runs crew definitions through the real type and object managers. Add turns attribute pairs into
// a record's XML, reads it into one shared folder and hands back what FindDefinition sees, so the
// getters walk the same base chain as they would for loaded data. The managers are singletons, so
// each test starts and ends with a Clear, and names such as "root" cannot leak from one test into
// another.
class CrewDefinitions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dbTypeManager::Instance()->SetObjectManager(dbObjectManager::Instance());
        dbTypeManager::Instance()->ResolveAll();
        dbObjectManager::Instance()->Clear();
    }
    void TearDown() override { dbObjectManager::Instance()->Clear(); }

    static dbFolder* Folder()
    {
        return dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("global/crewdefinitions");
    }
    // One definition from its attributes ("Name" value pairs).
    static const CrewDefinition_Prototype* Add(const char* name,
                                               const std::vector<std::pair<std::string, std::string>>& attributes)
    {
        // Names and values go into the XML unescaped, so they must not contain quotes, ampersands
        // or angle brackets.
        std::string xml = std::string("<?xml version=\"1.0\" encoding=\"us-ascii\" ?>\n<dbNamedObject name=\"") + name +
                          "\" type=\"CrewDefinition_Prototype\">\n";
        for (const auto& attribute : attributes)
            xml += "\t<dbAttribute name=\"" + attribute.first + "\" value=\"" + attribute.second + "\" />\n";
        xml += "</dbNamedObject>\n";
        // EXPECT rather than ASSERT, because ASSERT returns without a value and so cannot be used
        // in a function that returns a pointer. Callers check the result for null where they need
        // it.
        EXPECT_TRUE(dbXmlObjectReader_ReadStringInto(dbTypeManager::Instance(), Folder(), xml.c_str())) << xml;
        return gfxSwarmActorCrew::FindDefinition(name);
    }
};

TEST_F(CrewDefinitions, TheRecordRegistersItsAttributes)
{
    dbObjectType* type = CrewDefinition_Prototype::GetStaticObjectType();
    ASSERT_NE(type, nullptr);
    EXPECT_STREQ(type->GetDisplayName(), "CrewDefinition_Prototype");
    std::vector<std::string> expected = {
        "BaseDefinition", "NormalModel", "NormalUseAlphaModel", "Animation_Idle", "Animation_IdleInCombat",
        "Animation_Dying", "Animation_Dead", "Animation_Panic", "Animation_LookBehindLeftPre",
        "Animation_LookBehindLeft", "Animation_LookBehindLeftPost", "Animation_LookBehindRightPre",
        "Animation_LookBehindRight", "Animation_LookBehindRightPost", "Animation_CodeDriven_LeftRight",
        "Animation_CodeDriven_DownUp", "TextureReplacements", "HiddenNodes"};
    std::vector<std::string> names;
    for (size_t i = 0; i < type->GetAttributeCount(); ++i)
        names.emplace_back(type->GetAttribute(i)->GetName());
    // The type keeps its attributes by name.
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    // Comparing whole sorted lists catches an extra or doubled attribute as well as a missing one.
    EXPECT_EQ(names, expected);
    EXPECT_STREQ(gfxSwarmActorCrew::CrewDefinition_PrototypeTextureReplacement::GetStaticObjectType()->GetDisplayName(),
                 "CrewDefinition_PrototypeTextureReplacement");
}

TEST_F(CrewDefinitions, UnsetValuesComeFromTheBaseChainAndTheDefaultsAtItsEnd)
{
    const CrewDefinition_Prototype* lone = Add("lone", {});
    ASSERT_NE(lone, nullptr);
    EXPECT_STREQ(lone->GetModelName(), "english_p01");
    EXPECT_FALSE(lone->GetUseAlpha());
    // With no attributes and no base, every animation number has to end at the same default.
    for (int32_t number = 0; number < gfxSwarmActorCrew::AnimationCount; ++number)
        EXPECT_STREQ(lone->GetAnimationName(number), "fighter_idle") << number;

    // root <- middle <- leaf: the root sets the model, alpha true and dying; the middle sets alpha
    // false; the leaf sets idle.
    Add("root", {{"NormalModel", "german_p02"}, {"NormalUseAlphaModel", "true"}, {"Animation_Dying", "slump"}});
    // A stored false has to stay distinct from an unset value; if the two were treated alike,
    // middle and leaf would both read root's true.
    Add("middle", {{"BaseDefinition", "root"}, {"NormalUseAlphaModel", "false"}});
    const CrewDefinition_Prototype* leaf = Add("leaf", {{"BaseDefinition", "middle"}, {"Animation_Idle", "look"}});
    const CrewDefinition_Prototype* root = gfxSwarmActorCrew::FindDefinition("root");
    const CrewDefinition_Prototype* middle = gfxSwarmActorCrew::FindDefinition("middle");
    ASSERT_TRUE(leaf != nullptr && root != nullptr && middle != nullptr);
    // Model and dying animation have no field here, because all three definitions must give root's
    // values for them.
    struct Case
    {
        const CrewDefinition_Prototype* definition;
        const char* idle;
        bool alpha;
    };
    for (const Case& c :
         {Case{root, "fighter_idle", true}, Case{middle, "fighter_idle", false}, Case{leaf, "look", false}})
    {
        EXPECT_STREQ(c.definition->GetModelName(), "german_p02") << c.definition->GetName();
        // Number 2 is Animation_Dying, which only root sets, so leaf reaches "slump" through two
        // bases.
        EXPECT_STREQ(c.definition->GetAnimationName(2), "slump") << c.definition->GetName();
        EXPECT_STREQ(c.definition->GetAnimationName(0), c.idle) << c.definition->GetName();
        EXPECT_EQ(c.definition->GetUseAlpha(), c.alpha) << c.definition->GetName();
    }
    // Animation numbers follow the attribute order; a number past 12 has no attribute.
    EXPECT_EQ(&leaf->GetOwnAnimation(0), &leaf->Animation_Idle);
    // Addresses are compared because leaf leaves this animation unset: by value, any other unset
    // field would match too. Thirteen animations give the numbers 0 to 12.
    EXPECT_EQ(&leaf->GetOwnAnimation(12), &leaf->Animation_CodeDriven_DownUp);
    EXPECT_TRUE(leaf->GetOwnAnimation(13).empty());
}

TEST_F(CrewDefinitions, AMissingBaseAndABaseCycleAreFatalNamingTheDefinition)
{
    // In this style the child process runs the test again from its start up to the death
    // statement, so the definitions added before it exist there too.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Reading a record with an unknown base succeeds; the base is only looked for when a getter
    // needs a value the definition lacks.
    const CrewDefinition_Prototype* orphan = Add("orphan", {{"BaseDefinition", "nobody"}});
    ASSERT_NE(orphan, nullptr);
    EXPECT_DEATH(orphan->GetModelName(), "Could not find base crew definition 'nobody' for crew definition 'orphan'");
    // A set value is found before the missing base matters.
    const CrewDefinition_Prototype* modelled = Add("modelled", {{"BaseDefinition", "nobody"}, {"NormalModel", "m"}});
    EXPECT_STREQ(modelled->GetModelName(), "m");

    // Here "a" is read before its base "b" exists, which a cycle of two makes unavoidable.
    Add("a", {{"BaseDefinition", "b"}});
    const CrewDefinition_Prototype* b = Add("b", {{"BaseDefinition", "a"}});
    const CrewDefinition_Prototype* self = Add("self", {{"BaseDefinition", "self"}});
    // Neither definition sets animation 3, so the lookup goes from b to a and back to b, where it
    // must stop instead of circling for ever.
    EXPECT_DEATH(b->GetAnimationName(3), "Crew definition 'b' inherits from itself");
    // The shortest cycle, one definition naming itself, this time through the alpha getter.
    EXPECT_DEATH(self->GetUseAlpha(), "Crew definition 'self' inherits from itself");
}
}  // namespace crew_definition_test
