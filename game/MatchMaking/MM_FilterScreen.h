#pragma once
// The match options screen ("FilterScreen", type "mmFilterScreen") of Create Match and Browse
// Matches: the page's fields and the game options in tables for its movie; a chosen game mode
// sets matching limits, a plane-pack choice skips to the nearest pack that exists for the mode and
// map; a quick match fills the options at random and creates the game by itself; the last
// settings go to the profile. The searching-games and browse-results screens beside it turn a
// failed quick match into creating and ready this screen for creating a match.

#include <cstdint>
#include <string>
#include <vector>

#include "MatchMaking/MM_UiScreen.h"
#include "Network/NG_ErrorManager.h"

struct ngUiInterceptedValue;

class mmFilterScreen : public mmUiScreen
{
public:
    enum State : int32_t
    {
        State_Fields = 0,
        State_CreateGame = 1,
        State_CustomSearch = 2,
        State_Modifiers = 3,
        State_QuickMatch = 4,
        State_None = 5,
    };
    // Where a game option of the details goes: nowhere, the state's table, the modifiers' table.
    enum OptionTable : int32_t
    {
        Option_None = 0,
        Option_StateTable = 1,
        Option_ModifierTable = 2,
    };
    // Seconds the private slots' reset may wait for its field.
    static constexpr float kResetWaitSeconds = 3.0f;

    struct ModePreset
    {
        int32_t killLimit;
        int32_t timeLimit;
        int32_t rounds;
    };

    void Update(float seconds) override;
    void RegisterScriptFunctions(int32_t previousPage) override;
    void UnregisterScriptFunctions(int32_t nextPage) override;

    // The state the screen takes at its next update.
    void SetRequestedState(int32_t state) { m_requestedState = state; }
    int32_t GetRequestedState() const { return m_requestedState; }
    int32_t GetState() const { return m_state; }
    // "getState": the state, the quick match's reported as creating a game.
    int32_t GetReportedState() const { return m_state == State_QuickMatch ? State_CreateGame : m_state; }
    // "getCurrentTableForState".
    static const char* GetTableForState(int32_t state);

    // The limits a game mode (0-based) starts with, as enumeration values of the properties.
    static ModePreset GetModePreset(int32_t mode);
    // The pack asked for, stepped to the nearest that exists (down when below the current one,
    // else up); the current one when there is none that way.
    static int32_t ChoosePlanePack(const std::vector<int32_t>& ids, int32_t current, int32_t wanted);
    // Whether a field of the page is listed (not ranked, description or 0; the private slots only
    // in an unranked game off the LAN).
    static bool ListsField(int32_t id, bool ranked, bool lan);
    // Where a game option of that name goes on Create Match.
    static OptionTable GetOptionTable(const char* name, bool ranked);
    // A quick match's game mode and map (UI values 1 to 4).
    static void PickQuickMatch(uint32_t seed, int32_t& modeValue, int32_t& mapValue);

    // The options the movie lists, one a row: the rows of the state's table ("FilterTable" or
    // "ModifierTable"), a page field or a game option each. The focused row moves with Up and
    // Down, wrapping; it goes back to the first on entering.
    int32_t GetOptionCount() const;
    int32_t GetOptionFocus() const;
    void MoveOptionFocus(int32_t step);
    // Left (-1) and Right (1) on the focused row: its value one choice back or on, wrapping (a
    // game mode sets its presets and the plane pack stays one the mode and map have, through the
    // screen's interceptors); the profile keeps the settings. False when the row has no choices.
    bool ChangeFocusedOption(int32_t step);
    // A row as the player reads it: its label's words, then its value's ("Game mode:  Dogfight");
    // the empty text outside the rows.
    std::string GetOptionText(int32_t row) const;
    // The choice after `current` in `choices` (step 1) or before it (-1), wrapping; the first
    // (stepping on) or the last (stepping back) when `current` is not among them.
    static int32_t StepChoice(const std::vector<int32_t>& choices, int32_t current, int32_t step);
    // The whole numbers a number field of the page takes: the public slots 2 to 16, the private
    // ones 0 to 15, any other 0 to 16.
    static std::vector<int32_t> NumberChoices(int32_t id);

    void OnFieldValue(ngUiInterceptedValue* value);
    void OnGameProperty(ngUiInterceptedValue* value);
    void SaveSettings();
    // The settings the profile kept ("GameMode", "Rounds", "PublicSlots", "PrivateSlots") set on
    // the create page's fields and the lobby's rounds, the mode with its presets; a missing or
    // unusable value leaves the page's default. Done at the first update after entering (not in
    // a quick match), once the page has set its own defaults.
    void ApplySavedSettings();
    // "PlanePackTable" made again on Create Match: the planes of every pack of the lobby's
    // "IDS_plane_pack" for the mode and map the page's fields name; nothing on other pages.
    void FillPlanePackTable();

private:
    void BuildTable();
    void ApplyModePreset(int32_t mode);

    int32_t m_state = State_None;
    int32_t m_requestedState = State_Fields;
    int32_t m_optionFocus = 0;
    bool m_resetPending = false;
    bool m_quickMatchPending = false;
    bool m_savedSettingsPending = false;
    float m_resetTime = 0.0f;
};

// The searching-games screen: a quick match's failure (error 11) resolved at once, the menu sent
// to creating ("mpQuickmatchFailed" "1").
class mmSearchingGamesScreen : public mmUiScreen, public ngErrorListener
{
public:
    void RegisterScriptFunctions(int32_t previousPage) override;
    void UnregisterScriptFunctions(int32_t nextPage) override;
    void OnErrorRaised(ngError& error) override;
};

// The browse-results screen: left for Create Match, the options screen readies a new game.
class mmBrowseResultsScreen : public mmUiScreen, public ngErrorListener
{
public:
    void RegisterScriptFunctions(int32_t previousPage) override;
    void UnregisterScriptFunctions(int32_t nextPage) override;
};
