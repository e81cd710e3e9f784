#pragma once
// The native methods the in-game screens publish to their UI movies as UI globals, and the cheat
// switches of the pause screen's cheat menu. Every method checks its argument count first; a
// wrong count is reported to the calling machine and changes nothing.

#include <cstdint>

class pdrNativeMethod;

struct meInGameUIMethod
{
    const char* name;
    pdrNativeMethod* method;
};

// The methods of one publisher, in publishing order.
struct meInGameUIMethodTable
{
    const meInGameUIMethod* methods;
    uint32_t count;
};

// The pause screen's methods ("getLocalisedString", the cheats, the flight controls, "isDead",
// "isCheatMenuAvailable", ...).
meInGameUIMethodTable meInGameUI_GetPauseScreenMethods();
// The in-game focus object's "showScoreboard".
meInGameUIMethodTable meInGameUI_GetFocusObjectMethods();
// The results screen's "getMissionWinStatus".
meInGameUIMethodTable meInGameUI_GetResultsScreenMethods();

void meInGameUI_Publish(const meInGameUIMethodTable& table);
void meInGameUI_Withdraw(const meInGameUIMethodTable& table);

// "cheat_QueryStatus": the state of a cheat by its name (whole, case kept); -1 for an unknown name.
int32_t meInGameUI_QueryCheat(const char* name);
