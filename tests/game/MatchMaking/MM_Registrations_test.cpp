// What start-up registers for the matchmaking screens and their neighbours, checked by name
// against the lists the network front end and the game's other modules rely on.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "Database/DB_EnumType.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_TypeManager.h"
#include "MatchMaking/MM_FilterScreen.h"
#include "MatchMaking/MM_OnlineScreen.h"
#include "Metagame/ME_AssetViewer.h"
#include "Network/NG_DataChunk.h"
#include "Network/NG_MarshallingRegistrar.h"
#include "Scripting/PDR_NativeMethod.h"
#include "Scripting/PDR_ScriptObject.h"
#include "UI/Objects/QLN_GlobalObjects.h"

namespace
{
// Compares what start-up registered with hand-written lists, so a type, enumeration or script
// function that goes missing or changes shape shows up by name. Types() resolves the type manager
// on every call before handing it out, and FindEnum goes through it, so the type lookups need no
// set-up of their own. The message test never renumbers the live registration list; it numbers
// copies of it in two orders and compares the results. The last test creates the script object
// pool and the global objects itself and has to destroy them again at its end.
dbTypeManager* Types()
{
    dbTypeManager* types = dbTypeManager::Instance();
    types->ResolveAll();
    return types;
}

dbEnumType* FindEnum(const char* name)
{
    // Enumerations hang on the root type as attributes. The cast turns an attribute of another
    // kind into null and passes a null through, so callers need a single null check.
    return dynamic_cast<dbEnumType*>(Types()->GetRootType()->FindAttribute(name));
}

// The matchmaking records and their enumerations, found by name and read back by name.
TEST(mmRegistrations, TheMatchmakingTypesAndEnumerations)
{
    struct Type
    {
        const char* name;
        const char* base;
    };
    for (const Type& type : {Type{"mmFilterOption", "dbNamedObject"}, Type{"mmFilterEntry", "dbNamedObject"},
                             Type{"mmFilterEntries", "dbNamedObject"}, Type{"mmUiScreen", "dbNamedObject"},
                             Type{"mmLobbyScreen", "mmUiScreen"}, Type{"mmOnlineScreen", "mmUiScreen"},
                             Type{"mmDebriefScreen", "mmUiScreen"}, Type{"mmFilterScreen", "mmUiScreen"},
                             Type{"mmLeaderboardScreen", "mmUiScreen"}, Type{"mmSearchingGamesScreen", "mmUiScreen"},
                             Type{"mmBrowseResultsScreen", "mmUiScreen"}, Type{"NetworkErrorDialog", "dbNamedObject"}})
    {
        const dbObjectType* found = Types()->FindObjectType(type.name);
        ASSERT_NE(found, nullptr) << type.name;
        // The name compared is that of the immediate base: mmLobbyScreen must answer mmUiScreen,
        // although mmUiScreen itself sits on dbNamedObject.
        EXPECT_STREQ(found->GetBaseTypeName() != nullptr ? found->GetBaseTypeName() : "", type.base) << type.name;
    }
    struct Enumeration
    {
        const char* name;
        std::vector<std::string> values;
    };
    const Enumeration enumerations[] = {
        {"FilterOptionsEnum", {"PlayerID", "Position", "Team", "GamerTag", "Kills", "AI", "Assists", "Deaths", "Exp"}},
        {"FilterComparisonEnum", {"Equals", "NotEquals", "Greater", "Lesser"}},
    };
    for (const Enumeration& enumeration : enumerations)
    {
        const dbEnumType* found = FindEnum(enumeration.name);
        ASSERT_NE(found, nullptr) << enumeration.name;
        std::vector<std::string> values;
        for (int32_t i = 0; i < found->GetValueCount(); ++i)
            values.emplace_back(found->GetValueName(i));
        // Comparing whole vectors checks names, count and order together. With Greater and Lesser
        // swapped, both names would still be found, but at indices 3 and 2, and the test would
        // fail.
        EXPECT_EQ(values, enumeration.values) << enumeration.name;
    }
}

// The neighbouring modules' database types and enumerations (with their value counts), by owner.
TEST(mmRegistrations, TheNeighboursTypesAndEnumerations)
{
    struct Owner
    {
        const char* owner;
        std::vector<const char*> types;
        // Only the number of values is held here, so renaming a value goes unnoticed while adding
        // or removing one fails.
        std::vector<std::pair<const char*, int32_t>> enumerations;
    };
    const Owner owners[] = {
        {"game flow", {"gfxAssetViewer"}, {}},
        {"campaign",
         {"cheatSequence", "meDifficulty", "meGameState", "meMissionInfo", "meUpgradeInfo", "mePressUnlocks",
          "meNetworkMission", "meConquestWarMissions", "mePlanePackPlane", "mePlanePack", "meMissionPlanePack",
          "meSellScreen", "meSellScreenCollection", "meRewardManager", "meStatisticsCriteriaEntry",
          "meStatisticsPointValueEntry", "meStatisticsConfiguration"},
         {{"cheatType", 5}, {"aiMissionDifficulty", 4}, {"meMissionRequirement", 6}, {"meStatisticsCriteria", 3}}},
        {"sound",
         {"soGameSettings", "soPlaneEngineType", "soDamageType", "soPlaneType", "soWeaponType", "soRocketWeaponType",
          "soBombWeaponType", "soTorpedoWeaponType", "soGunWeaponType", "soShipType", "soVehicleType",
          "soPilotBanterSettings", "soPilotBanterVoiceOverSpeech", "soPilotBanterVoiceOver",
          "soPilotBanterVoiceOvers"},
         {{"PlanePilotNationality", 3}}},
        {"weapons",
         {"wsWeaponPoint", "wsWeaponGroupProperties", "wsWeaponLoadOutSpec", "wsWeaponSpecProxy"},
         {{"wsWeaponType", 10}}},
        {"utilities", {"twuSpline3D"}, {}},
    };
    // The game links the asset viewer through its green-screen menu; a test program that names
    // nothing of it may leave its unit (and its registration) out of the link.
    ASSERT_NE(gfxAssetViewer::GetStaticObjectType(), nullptr);
    for (const Owner& owner : owners)
    {
        SCOPED_TRACE(owner.owner);
        // A missing type is only noted and the loop goes on, so one run reports them all. A
        // missing enumeration ends the test, because its count is read through the pointer.
        for (const char* type : owner.types)
            EXPECT_NE(Types()->FindObjectType(type), nullptr) << type;
        for (const auto& [name, count] : owner.enumerations)
        {
            const dbEnumType* found = FindEnum(name);
            ASSERT_NE(found, nullptr) << name;
            EXPECT_EQ(found->GetValueCount(), count) << name;
        }
    }
}

// The message classes are numbered in descending class-name order, whatever order start-up listed
// them in (the order the libraries linked in).
TEST(mmRegistrations, MessageIdsFollowTheClassNamesNotTheLinkOrder)
{
    std::vector<ngChunkRegistration*> listed;
    for (ngChunkRegistration* node = ngChunkRegistration_Head(); node != nullptr; node = node->m_next)
        listed.push_back(node);
    // With fewer than two classes, reversing the list would change nothing and the order check
    // below would have no pair to compare.
    ASSERT_GT(listed.size(), 1u);

    auto numbering = [](const std::vector<ngChunkRegistration*>& order) {
        // Sized once up front because the nodes point at each other; growing the vector afterwards
        // could move them and leave m_next dangling.
        std::vector<ngChunkRegistration> nodes(order.size());
        for (size_t i = 0; i < order.size(); ++i)
        {
            nodes[i].m_prototype = order[i]->m_prototype;
            // Relinks the copies in the order given and ends the chain with null: three nodes
            // become 0 to 1 to 2 to null. The live nodes keep their own m_next.
            nodes[i].m_next = i + 1 < order.size() ? &nodes[i + 1] : nullptr;
        }
        ngMarshallingRegistrar registrar;
        registrar.Build(nodes.data());
        std::vector<std::pair<std::string, uint32_t>> ids;
        // Ids run from 0 without gaps, so a pair's position in the result is also its id. The
        // names are copied into strings, as the nodes and the registrar end with this call.
        for (uint32_t id = 0; id < registrar.GetTypeCount(); ++id)
            ids.emplace_back(registrar.GetPrototype(id)->GetType()->GetName(), id);
        return ids;
    };
    const auto forward = numbering(listed);
    std::vector<ngChunkRegistration*> reversed(listed.rbegin(), listed.rend());
    // The same prototypes listed backwards must give the same name for each id.
    EXPECT_EQ(numbering(reversed), forward);
    // Strictly greater, so two classes sharing a name fail as well. Names A, B and C would have to
    // come out as C = 0, B = 1, A = 2.
    for (size_t i = 1; i < forward.size(); ++i)
        EXPECT_GT(forward[i - 1].first, forward[i].first) << forward[i].first;
}
} // namespace

// "getState" of the match-options screen and of the online screen are two functions under one
// global name, published one at a time by the screen that is current.
TEST(mmRegistrations, TwoScreensGetStateAreTwoFunctionsOneAtATime)
{
    pdrScriptObjectPropertyPool::CreateInstance(256u);
    qlnGlobalObjects::CreateInstance();
    // Looks the name up afresh on each call, so it shows what is published at that moment, and
    // null when nothing is.
    const auto published = [] { return qlnFindGlobalMethod(pdrOperand("getState")).GetMethod(); };
    EXPECT_EQ(published(), nullptr);
    mmFilterScreen filter;
    filter.RegisterScriptFunctions(4044);
    const pdrNativeMethod* filterState = published();
    ASSERT_NE(filterState, nullptr);
    // Withdrawn before the online screen registers, since both publish under the same name.
    filter.UnregisterScriptFunctions(4005);
    EXPECT_EQ(published(), nullptr);
    {
        // The inner scope ends the online screen before the filter screen publishes again.
        mmOnlineScreen online;
        online.RegisterScriptFunctions(4044);
        const pdrNativeMethod* onlineState = published();
        ASSERT_NE(onlineState, nullptr);
        EXPECT_NE(onlineState, filterState);
        // Different method objects could still wrap one function, so the callbacks are compared
        // too. filterState is read here after its screen withdrew it, so the method must outlive
        // its time as a published global.
        EXPECT_NE(onlineState->GetFreeCallback(), filterState->GetFreeCallback());
        online.UnregisterScriptFunctions(4005);
        EXPECT_EQ(published(), nullptr);
    }
    filter.RegisterScriptFunctions(4044);
    EXPECT_EQ(published(), filterState) << "the same value each time";
    filter.UnregisterScriptFunctions(4005);
    // Torn down in the reverse order of creation, after the last screen has withdrawn its
    // functions.
    qlnGlobalObjects::DestroyInstance();
    pdrScriptObjectPropertyPool::DestroyInstance();
}
