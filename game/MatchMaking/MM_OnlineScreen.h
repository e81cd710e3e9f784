#pragma once
// The multiplayer main menu ("OnlineScreen", type "mmOnlineScreen"): the ranked or unranked
// choice, the main menu, the game options and the plane customisation, one table for its movie
// per menu state. A lost network interface becomes a network error, a failed quick match the
// create-match page.

#include <array>
#include <cstdint>
#include <string>

#include "MatchMaking/MM_UiScreen.h"

class gfxPlaneDecalTexture;

class mmOnlineScreen : public mmUiScreen
{
public:
    static constexpr const char* kObjectName = "OnlineScreen";
    static constexpr const char* kRankedTable = "RankedTable";
    static constexpr const char* kMultiplayerTable = "MultiplayerTable";
    static constexpr const char* kGameOptionsTable = "GameOptions";
    static constexpr const char* kMenusTable = "NetworkUI_Menus";
    // The create-match menu item.
    static constexpr int32_t kCreateMatchElement = 5005;

    enum State : int32_t
    {
        State_Ranked = 0,
        State_MainMenu = 1,
        State_GameOptions = 2,
        State_Customise = 3,
        State_None = 4,
    };

    mmOnlineScreen() = default;
    ~mmOnlineScreen() override;
    mmOnlineScreen(const mmOnlineScreen&) = delete;
    mmOnlineScreen& operator=(const mmOnlineScreen&) = delete;

    void RegisterScriptFunctions(int32_t previousPage) override;
    void UnregisterScriptFunctions(int32_t nextPage) override;
    void Update(float seconds) override;

    // The plane decals' list, which the graphics keep: its length and an entry (null past the
    // end). Unset, the list is empty.
    typedef int32_t (*DecalCountFunction)();
    typedef gfxPlaneDecalTexture* (*DecalFunction)(int32_t index);
    static void SetDecalList(DecalCountFunction count, DecalFunction at);

    // Whether a network interface is connected (null: the network system's transport; none is
    // no interface).
    typedef bool (*InterfaceCheck)();
    static InterfaceCheck SetInterfaceCheck(InterfaceCheck check);

    // The screen whose script functions are published (null when none is current).
    static mmOnlineScreen* GetCurrent();

    int32_t GetState() const { return m_state; }
    int32_t GetRequestedState() const { return m_requestedState; }
    void RequestState(int32_t state) { m_requestedState = state; }
    // "gotoNextState" / "gotoPrevState".
    void GotoNextState();
    void GotoPrevState();
    // The requested state's table built when it differs from the state ("ngPageUpdated" set);
    // leaving the customisation saves the profile first.
    void ChangeState();
    // "getCurrentTableForState": the empty text outside the three menu states.
    static const char* GetTableForState(int32_t state);

    void BuildRankedTable();
    void BuildGameOptionsTable();
    // False (nothing built, the old table kept) without menu records.
    bool BuildMultiplayerTable(bool lan);

    bool IsInterfaceDisconnectPending() const { return m_notifyInterfaceDisconnect; }

    // "setPlaneColor": hue in degrees, saturation and value in percent, to red, green, blue in
    // 0..1, each through a byte as the colour is packed.
    static std::array<float, 3> ColourFromHsv(uint32_t hue, uint32_t saturation, uint32_t value);
    void SetPlaneColour(int32_t index, uint32_t hue, uint32_t saturation, uint32_t value);
    // "setDecalTexture": locations 1 to 3 as they stand, any other as 0.
    void SetDecalTexture(int32_t location, int32_t decal);
    // The way back for the movie, from the profile's customisation: "getPlaneColor" (colour
    // index, component: 0 hue in degrees, 1 saturation and 2 value in percent, rounded; 0 outside
    // the three colours and components, or without a profile) and "getDecalTexture" (the decal
    // chosen for a location, read as "setDecalTexture" writes it; 0 without a profile).
    static std::array<uint32_t, 3> HsvFromColour(const std::array<float, 3>& colour);
    static uint32_t GetPlaneColour(int32_t index, int32_t component);
    static int32_t GetDecalTexture(int32_t location);

    // A text handed to the movie, kept until the next (without a machine's heap the text
    // itself is returned).
    const char* KeepReturnedText(const std::string& text)
    {
        m_returnedText = text;
        return m_returnedText.c_str();
    }

private:
    std::string m_returnedText;
    int32_t m_state = State_None;
    int32_t m_requestedState = State_Ranked;
    bool m_notifyInterfaceDisconnect = false;
    bool m_lan = false;
};
