/*
 * Ties the flow's screen names to the classes that implement them. Registration walks one table,
 * so a new screen needs a row there and its header above.
 */
#include "FrontEnd/Screens/FE_FrontEndScreens.h"

#include "FrontEnd/System/FE_ActionBehaviours.h"
#include "FrontEnd/Screens/FE_AutosaveMessage.h"
#include "FrontEnd/Screens/FE_CommonPlaneScreen.h"
#include "FrontEnd/Screens/FE_FixedImageScreen.h"
#include "FrontEnd/Screens/FE_MissionBriefing.h"
#include "FrontEnd/Screens/FE_MissionSelectScreen.h"
#include "FrontEnd/Screens/FE_PlaneSelectScreen.h"
#include "FrontEnd/Screens/FE_RewardViewerScreen.h"
#include "FrontEnd/Screens/FE_StatisticsBehaviour.h"
#include "UTL_ObjectFactory.h"

namespace
{
// Each instantiation is a plain function whose address fits the table's create pointer. The
// definition goes unread, and the caller receives the new object.
template <typename T>
utlObject* CreateScreen(const utlObjectDefinition&)
{
    return new T();
}

struct ScreenEntry
{
    const char* name;
    utlObjectCreateFunction create;
};
constexpr ScreenEntry kScreens[] = {
    {"MissionSelectScreen", &CreateScreen<muloMissionSelectScreenBehaviour>},
    {"MissionBriefing", &CreateScreen<muloMissionBriefingBehaviour>},
    {"MissionDebriefing", &CreateScreen<muloMissionDebriefingBehaviour>},
    {"PlaneSelectScreen", &CreateScreen<muloPlaneSelectScreenBehaviour>},
    {"RewardViewerScreen", &CreateScreen<muloRewardViewerScreenBehaviour>},
    {"FixedImageScreen", &CreateScreen<muloFixedImageScreenBehaviour>},
    {"AutosaveMessage", &CreateScreen<muloAutosaveMessageBehaviour>},
    {"Statistics", &CreateScreen<muloStatisticsBehaviour>},
};
} // namespace

void muloFrontEndScreens_RegisterBehaviours(utlObjectFactory_Base* factory)
{
    for (const ScreenEntry& screen : kScreens)
    {
        // The name is cleared before it is registered, so an earlier creator under it gives way to
        // this one.
        factory->UnregisterType(crString(screen.name));
        factory->RegisterType(crString(screen.name), screen.create);
    }
    // The terrain caching action reaches the plane view through this function pointer.
    feCacheTerrainBehaviour_SetCache(&muloCommonPlaneScreen_CacheTerrain);
}
