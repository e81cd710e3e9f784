/*
 * Pairs screen names with creating functions in one table and enters them in the object factory,
 * so a further screen needs only a row there.
 */
#include "FrontEnd/FE_MissionBriefing.h"
#include "FrontEnd/FE_MissionSelectScreen.h"
#include "FrontEnd/FE_PlaneSelectScreen.h"
#include "UTL_ObjectFactory.h"

namespace
{
// Gives each behaviour class a function of the one type the table holds; the definition is not
// used.
template <typename T>
utlObject* Create(const utlObjectDefinition&)
{
    return new T();
}

struct Screen
{
    const char* name;
    utlObjectCreateFunction create;
};
constexpr Screen kScreens[] = {{"MissionSelectScreen", &Create<muloMissionSelectScreenBehaviour>},
                               {"MissionBriefing", &Create<muloMissionBriefingBehaviour>},
                               {"MissionDebriefing", &Create<muloMissionDebriefingBehaviour>},
                               {"PlaneSelectScreen", &Create<muloPlaneSelectScreenBehaviour>}};
} // namespace

void muloFrontEndScreens_RegisterBehaviours(utlObjectFactory_Base* factory)
{
    for (const Screen& screen : kScreens)
    {
        // The old entry goes first, so the name is free when the new function is registered.
        factory->UnregisterType(crString(screen.name));
        factory->RegisterType(crString(screen.name), screen.create);
    }
}
