#pragma once
// "Difficulty": shows the player profile's difficulty and switches it (Normal, Intermediate,
// Hard, Multiplayer), the game then selecting that difficulty's settings.

#include <cstdint>

#include "DevSupport/TW_DebugPageManager.h"

class dpDifficulty : public twDebugPage
{
public:
    dpDifficulty();

    void Render() override;
    // The profile's difficulty becomes the value and the game selects its settings.
    void Choose(int32_t difficulty);
    // "Current Difficulty: %s".
    static const char* CurrentName();

    // How the game selects the settings of the profile's difficulty (the game's flow sets it).
    typedef void (*SelectHook)();
    static void SetSelectHook(SelectHook hook);

private:
    struct Binding
    {
        dpDifficulty* page;
        int32_t value;
    };
    Binding m_bindings[4] = {};
};
