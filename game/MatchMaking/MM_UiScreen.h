#pragma once
// A matchmaking screen of "global/ui/network/screens", least form: the names of the network UI
// pages it shows and its movie. Shown, it makes the front-end focus object that plays the movie;
// it is told which page it was entered from and left for.

#include <cstdint>

#include "Database/DB_Vector.h"
#include "String/CR_String.h"

class fwFlowNode;
class muloQuillaneFocusObject;

struct mmUiScreen
{
    // The database folder of the screens.
    static constexpr const char* kFolder = "global/ui/network/screens";

    dbVector<crString> Pages;
    crString Movie;

    bool ShowsPage(int32_t pageId) const;
    // The movie cached first; null when it does not load.
    muloQuillaneFocusObject* CreateFocusObject(fwFlowNode* owner) const;
    void Enter(int32_t previousPage) const;
    void Leave(int32_t nextPage) const;
    void Advance(float seconds) const;

    // What the screen was last told (4044 until then), and the seconds it advanced.
    mutable int32_t enteredFrom = 4044;
    mutable int32_t leftFor = 4044;
    mutable float advanced = 0.0f;
};
