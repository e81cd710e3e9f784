/*
 * Damage multipliers are kept as an ordered set of rules, each pairing a list of attackers with a
 * list of victims, and are tested through the aiDamageFactorManager singleton. Setting a factor
 * adds, changes or removes the rule for a pair; looking one up takes the first rule that matches
 * both entities and falls back to 1. Scripts name lists by id, which a resolver turns into
 * pointers before the same setting code runs. Refusals and overlaps are read back from the
 * on-screen messages. The fixture creates and destroys the manager by hand, while in the mission
 * test it lives and dies with the entity manager.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AI/Damage/AI_DamageFactors.h"
#include "AI/World/AI_EntityList.h"
#include "AI/Damage/AI_PlaneDamageSettings.h"
#include "AI_EntityManagerTestSupport.h"
#include "DevSupport/Messages/DS_DebugMessage.h"
#include "TW_TestSupport.h"

namespace
{
// Lists a = {1, 2}, b = {10, 11}, c = {11, 12}, an empty list e, and a manager; on-screen
// reports are collected.
class aiDamageFactorTest : public ::testing::Test
{
protected:
    // The message singleton is created before the manager and destroyed after it, so it is there
    // for as long as the manager can report.
    void SetUp() override
    {
        dsDebugMessage::CreateInstance();
        aiDamageFactorManager::CreateInstance();
        manager = aiDamageFactorManager::GetInstance();
    }
    void TearDown() override
    {
        aiDamageFactorManager::DestroyInstance();
        dsDebugMessage::DestroyInstance();
    }

    struct Rule
    {
        const aiEntityList* attackers;
        const aiEntityList* victims;
        float factor;
    };
    void Set(const std::vector<Rule>& rules)
    {
        manager->Clear();
        for (const Rule& rule : rules)
            manager->SetDamageFactor(rule.attackers, rule.victims, rule.factor);
        // A factor near one is not stored and would break this count, so the starting rules must
        // use other values and distinct pairs. Messages raised while setting up are dropped
        // afterwards.
        ASSERT_EQ(manager->GetRuleCount(), rules.size());
        dsDebugMessage::GetInstance()->Clear();
    }
    void ExpectRules(const std::vector<Rule>& rules, const char* what)
    {
        // The count is asserted first, so the loop cannot ask for a rule past the end. Rules are
        // compared by index, which makes their order part of the check, and lists by address and
        // not by content.
        ASSERT_EQ(manager->GetRuleCount(), rules.size()) << what;
        for (uint32_t i = 0; i < rules.size(); ++i)
        {
            const aiDamageFactorRule* rule = manager->GetRule(i);
            EXPECT_EQ(rule->attackerList, rules[i].attackers) << what << " rule " << i;
            EXPECT_EQ(rule->victimList, rules[i].victims) << what << " rule " << i;
            EXPECT_EQ(rule->factor, rules[i].factor) << what << " rule " << i;
        }
    }
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> lines;
        for (const crString& line : dsDebugMessage::GetInstance()->GetMessages())
            lines.emplace_back(line.c_str());
        return lines;
    }

    // Members are constructed before SetUp runs, so this environment is in place when the
    // singletons are created.
    twScopedEnvironment development{{"tarnwing", "-serve", "127.0.0.1"}};
    aiDamageFactorManager* manager = nullptr;
    // Lists b and c share entity 11, which is what lets two rules cover the same pair.
    aiEntityList a{1, "1,2"};
    aiEntityList b{2, "10,11"};
    aiEntityList c{3, "11,12"};
    aiEntityList e{4, ""};
};
}  // namespace

TEST_F(aiDamageFactorTest, SettingFactors)
{
    // One is what a lookup gives without a rule, so a factor close enough to one is stored as no
    // rule at all: 1.0005 and 0.9995 count as one, 1.0015 does not. A factor of 0 is an ordinary
    // value and is stored.
    struct Case
    {
        const char* what;
        std::vector<Rule> before;
        Rule set;
        std::vector<Rule> after;
    } cases[] = {
        {"one on an empty list adds nothing", {}, {&a, &b, 1.0005f}, {}},
        {"exactly one adds nothing", {}, {&a, &b, 1.0f}, {}},
        {"near one removes the pair", {{&a, &b, 0.5f}}, {&a, &b, 0.9995f}, {}},
        {"removal keeps the order", {{&a, &b, 0.5f}, {&a, &c, 3.0f}, {&b, &a, 4.0f}}, {&a, &c, 1.0f},
         {{&a, &b, 0.5f}, {&b, &a, 4.0f}}},
        {"an existing pair takes the new factor", {{&a, &b, 0.5f}, {&b, &a, 4.0f}}, {&b, &a, 0.0f},
         {{&a, &b, 0.5f}, {&b, &a, 0.0f}}},
        {"just beyond the tolerance is stored", {}, {&a, &b, 1.0015f}, {{&a, &b, 1.0015f}}},
        {"the reversed pair is another pair", {{&a, &b, 0.5f}}, {&b, &a, 2.0f}, {{&a, &b, 0.5f}, {&b, &a, 2.0f}}},
    };
    for (const Case& test : cases)
    {
        Set(test.before);
        manager->SetDamageFactor(test.set.attackers, test.set.victims, test.set.factor);
        ExpectRules(test.after, test.what);
    }
}

TEST_F(aiDamageFactorTest, FirstMatchingRuleGivesTheFactor)
{
    // The order matters: 1 on 11 fits both of the first two rules and gets 2 from the earlier one,
    // while 2 on 12 fits only the second and gets 3.
    Set({{&a, &b, 2.0f}, {&a, &c, 3.0f}, {&e, &a, 5.0f}, {&c, &e, 6.0f}});
    struct Case
    {
        int32_t source;
        int32_t target;
        float factor;
    } cases[] = {
        {1, 11, 2.0f},  // in b and c: the first rule
        {2, 12, 3.0f},  {1, 10, 2.0f},
        {10, 1, 1.0f},  // no rule has b as attackers
        {3, 11, 1.0f},  {-1, 11, 1.0f},
        {11, 1, 1.0f},  // an empty attacker list never matches
        {12, 99, 1.0f}, // nor an empty victim list
    };
    for (const Case& test : cases)
    {
        EXPECT_EQ(manager->FindFactor(test.source, test.target), test.factor) << test.source << " on " << test.target;
        EXPECT_EQ(aiDamageFactor_Find(test.source, test.target), test.factor);
    }
    // A rule with a null list matches nobody, even though its other list contains the victim.
    aiDamageFactorRule missing = {nullptr, &b, 2.0f};
    EXPECT_FALSE(aiDamageFactorRule_Matches(missing, 1, 10));
    // The free function has to cope with there being no manager, and then answers 1.
    aiDamageFactorManager::DestroyInstance();
    EXPECT_EQ(aiDamageFactor_Find(1, 11), 1.0f);
    aiDamageFactorManager::CreateInstance();
    // The old pointer died with the first instance, so the member is fetched again.
    manager = aiDamageFactorManager::GetInstance();
}

TEST_F(aiDamageFactorTest, The31stPairIsRefusedWhileExistingPairsStillChange)
{
    // Rules hold on to list pointers. With the lists allocated one by one, their addresses stay
    // put while the vector grows.
    std::vector<std::unique_ptr<aiEntityList>> lists;
    for (int32_t i = 0; i < 31; ++i)
    {
        // Pair i sits at 2i and 2i + 1, with entity 100 + i attacking 200 + i. No two pairs
        // overlap, so the duplicate check stays quiet.
        lists.push_back(std::make_unique<aiEntityList>(100 + i, std::to_string(100 + i).c_str()));
        lists.push_back(std::make_unique<aiEntityList>(200 + i, std::to_string(200 + i).c_str()));
    }
    for (int32_t i = 0; i < 30; ++i)
        manager->SetDamageFactor(lists[2 * i].get(), lists[2 * i + 1].get(), 0.5f);
    ASSERT_EQ(manager->GetRuleCount(), 30u);
    EXPECT_TRUE(Messages().empty());

    // Pair 30, entities 130 and 230, finds the table full. It is refused with one message and its
    // lookup stays at 1.
    manager->SetDamageFactor(lists[60].get(), lists[61].get(), 0.5f);
    EXPECT_EQ(manager->GetRuleCount(), 30u);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "<script> Cannot add damage factor, list exceeds limit (30)\n");
    EXPECT_EQ(manager->FindFactor(130, 230), 1.0f);

    // A full table still accepts a new factor for a pair it already has, as no slot is needed.
    manager->SetDamageFactor(lists[0].get(), lists[1].get(), 4.0f);
    EXPECT_EQ(manager->FindFactor(100, 200), 4.0f);
    // A factor of one removes the rule, and the freed slot then takes the pair that was refused
    // before.
    manager->SetDamageFactor(lists[0].get(), lists[1].get(), 1.0f);
    EXPECT_EQ(manager->GetRuleCount(), 29u);
    manager->SetDamageFactor(lists[60].get(), lists[61].get(), 0.25f);
    EXPECT_EQ(manager->GetRuleCount(), 30u);
    EXPECT_EQ(manager->FindFactor(130, 230), 0.25f);
    EXPECT_EQ(Messages().size(), 1u);
}

TEST_F(aiDamageFactorTest, NewListsRepeatingACoveredPairAreReported)
{
    Set({{&a, &b, 2.0f}});
    // (1, 11) is covered by (a, b) already; the rule is still added, behind the first.
    manager->SetDamageFactor(&a, &c, 3.0f);
    ASSERT_EQ(Messages().size(), 1u);
    // Lists a and c give the pairs (1, 11), (1, 12), (2, 11) and (2, 12). Both pairs with 11 are
    // covered already, but a single message naming the first is raised.
    EXPECT_EQ(Messages()[0], "<script> Damage Factor ERROR: EntityLists have duplicate entity pairs - (1, 11)\n");
    EXPECT_EQ(manager->GetRuleCount(), 2u);
    EXPECT_EQ(manager->FindFactor(1, 11), 2.0f);
    EXPECT_EQ(manager->FindFactor(1, 12), 3.0f);

    // Changing an existing pair and disjoint lists report nothing.
    dsDebugMessage::GetInstance()->Clear();
    // The rule for these two lists exists by now, so its factor changes without another overlap
    // check.
    manager->SetDamageFactor(&a, &c, 5.0f);
    // Attackers and victims are swapped here, and a pair such as (10, 1) is not the same as (1,
    // 10).
    manager->SetDamageFactor(&b, &a, 5.0f);
    EXPECT_TRUE(Messages().empty());
    // An empty list forms no pairs, so there is nothing to repeat.
    EXPECT_TRUE(manager->CheckNewLists(e, b));

    // Switched off (one network mode), nothing is checked.
    Set({{&a, &b, 2.0f}});
    // The lists overlap exactly as they did above, so the silence can only come from the switch.
    manager->SetCheckNewLists(false);
    manager->SetDamageFactor(&a, &c, 3.0f);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(manager->GetRuleCount(), 2u);
}

TEST_F(aiDamageFactorTest, ScriptOperationResolvesListIds)
{
    struct Lists
    {
        const aiEntityList* known[3];
    } lists = {{&a, &b, &c}};
    // The lambda captures nothing; the known lists reach it through the user pointer. An id it
    // does not know gives null, which the manager reports as invalid.
    const aiDamageFactorManager::ListResolver resolve = [](int32_t id, void* user) -> const aiEntityList* {
        for (const aiEntityList* list : static_cast<Lists*>(user)->known)
            if (list->GetId() == id)
                return list;
        return nullptr;
    };
    // Ids 1 and 3 resolve to lists a and c, which makes 2 on 12 a match.
    EXPECT_TRUE(manager->SetDamageFactorByListIds(1, 3, 0.5f, resolve, &lists));
    EXPECT_EQ(manager->FindFactor(2, 12), 0.5f);
    EXPECT_TRUE(Messages().empty());

    struct Case
    {
        int32_t attackers;
        int32_t victims;
        const char* line;
    } cases[] = {
        {7, 2, "<script> Entity_SetDamageFactor(7,2,0.250000) - invalid EntityList ID was passed into function\n"},
        {1, -1, "<script> Entity_SetDamageFactor(1,-1,0.250000) - invalid EntityList ID was passed into function\n"},
    };
    for (const Case& test : cases)
    {
        dsDebugMessage::GetInstance()->Clear();
        EXPECT_FALSE(manager->SetDamageFactorByListIds(test.attackers, test.victims, 0.25f, resolve, &lists));
        ASSERT_EQ(Messages().size(), 1u);
        EXPECT_EQ(Messages()[0], test.line);
        // The one rule left is from the successful call above: a bad id on either side adds
        // nothing.
        EXPECT_EQ(manager->GetRuleCount(), 1u);
    }
    // Without a resolver no id can be turned into a list, so the call fails even for ids that
    // exist.
    EXPECT_FALSE(manager->SetDamageFactorByListIds(1, 2, 0.25f, nullptr, nullptr));
}

namespace
{
class aiDamageFactorMissionTest : public EntityManagerTest
{
};
}  // namespace

TEST_F(aiDamageFactorMissionTest, TheEntityManagerOwnsTheRulesAndResolvesScriptListIds)
{
    twScopedEnvironment development{{"tarnwing", "-serve", "127.0.0.1"}};
    dsDebugMessage::CreateInstance();
    // Four vehicles supply the entities 0 to 3 that the two lists name.
    for (int32_t i = 0; i < 4; ++i)
        Add({aiEntityType_SimpleVehicle});
    AddList(10, "0,1");
    AddList(11, "2,3");
    // The manager does not exist until the mission is built, so the call returns false.
    EXPECT_FALSE(aiDamageFactor_SetFromScript(10, 11, 0.5f));  // no mission yet
    aiEntityManager& manager = Build();
    // No "PlaneDamageSettings" in the database: kept as none.
    EXPECT_EQ(manager.GetPlaneDamageSettings(), nullptr);
    ASSERT_NE(aiDamageFactorManager::GetInstance(), nullptr);

    EXPECT_TRUE(aiDamageFactor_SetFromScript(10, 11, 0.5f));
    EXPECT_EQ(aiDamageFactor_Find(1, 3), 0.5f);
    // The rule works in one direction: entity 3 hitting entity 1 is not covered.
    EXPECT_EQ(aiDamageFactor_Find(3, 1), 1.0f);
    EXPECT_FALSE(aiDamageFactor_SetFromScript(10, 99, 2.0f));
    // One message for two failed calls: the one made before the mission was built said nothing.
    ASSERT_EQ(dsDebugMessage::GetInstance()->GetMessages().size(), 1u);
    EXPECT_STREQ(dsDebugMessage::GetInstance()->GetMessages()[0].c_str(),
                 "<script> Entity_SetDamageFactor(10,99,2.000000) - invalid EntityList ID was passed into function\n");

    // Destroying the entity manager takes the rules with it, and lookups go back to 1.
    m_manager.reset();
    EXPECT_EQ(aiDamageFactorManager::GetInstance(), nullptr);
    EXPECT_EQ(aiDamageFactor_Find(1, 3), 1.0f);
    dsDebugMessage::DestroyInstance();
}
