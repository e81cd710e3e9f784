#pragma once
// The options screen: the game options and the key bindings of the flight actions, shown to the
// movie "frontend/options.qla" as the tables "FrontEndOptions" and "PCkeyConfig" and driven by
// the eleven script methods the screen publishes while it runs. Options live in the player
// profile, bindings in the port-0 signal manager.

#include <cstdint>
#include <string>

#include "FrontEnd/System/FE_QuillaneFocusObject.h"
#include "String/CR_String.h"

class fwTable;

// The key display table: the text each bindable input source shows ("IDS_" texts are string
// ids, localised when shown).
struct muloKeyDisplayEntry
{
    const char* text;
    int32_t source;
};
constexpr uint32_t muloKeyDisplayCount = 143;
const muloKeyDisplayEntry& muloKeyDisplay_GetEntry(uint32_t index);
// The text of the first entry naming the same source as the input code; empty when none.
crString muloKeyDisplayText(int32_t source, bool localise);
// The same for a source given by its name ("key_a").
crString muloKeyDisplayTextOfName(const char* sourceName, bool localise);
// The source name of the first entry whose text is the given one; empty when none.
crString muloKeySourceFromText(const char* text);

// The table names, made at program start.
extern const crString muloFrontEnd_OptionsTableName;   // "FrontEndOptions"
extern const crString muloFrontEnd_KeyConfigTableName; // "PCkeyConfig"
extern const crString muloFrontEnd_StatisticsTableName; // "Statistics"

// "FrontEndOptions" rows.
enum muloOptionRow : uint32_t
{
    muloOption_SoundVolume = 0,
    muloOption_MusicVolume,
    muloOption_SpeechVolume,
    muloOption_Vibration,
    muloOption_Subtitles,
    muloOption_InvertYAxis,
    muloOption_TargetInfo,
    muloOption_TargetUnits,
    muloOption_RollEnabled,
    muloOption_LeadBeadMode,
    muloOption_Count
};

// The options table and its two directions.
void muloOptions_CreateOptionsTable();
void muloOptions_UpdateOptions();
void muloOptions_SaveOptions();
// The profile's options at their defaults, flight controls 0, difficulty 1.
void muloOptions_ResetOptions();

// The key table and the capture.
void muloOptions_CreateKeyConfigTable();
// Row from 0, key 1 or 2; anything else is ignored.
void muloOptions_BeginKeyCapture(int32_t row, int32_t key);
// A key pressed while the screen runs (input code and key name); true when it was bound.
bool muloOptions_OnKeyPressed(int32_t source, const char* name);
void muloOptions_AcceptKeyConfig();
bool muloOptions_IsListening();
bool muloOptions_IsRestoreRequested();
// The request is served until the options node is left, which clears it.
void muloOptions_ClearRestoreRequest();
// The module's capture state back to nothing selected (the screen's stop).
void muloOptions_ResetState();

fwTable* muloOptions_FindTable(const crString& name);

// The options screen's published method names, in publication order.
// The screen size of the graphics settings as "<width>x<height>" ("" without them), and a new one
// kept there for the next start (false when it is refused), through the hooks the graphics settings
// install while they exist. The options screen publishes them as "getResolution" and
// "setResolution" beside the methods below.
struct muloOptionsResolutionHooks
{
    std::string (*get)();
    bool (*set)(const char* size);
};
void muloOptions_SetResolutionHooks(const muloOptionsResolutionHooks* hooks);
std::string muloOptions_GetResolution();
bool muloOptions_SetResolution(const char* size);

constexpr uint32_t muloOptionsMethodCount = 11;
const char* muloOptions_GetMethodName(uint32_t index);
void muloOptions_PublishMethods();
void muloOptions_RemoveMethods();

class muloOptionsScreen : public muloQuillaneFocusObject
{
public:
    muloOptionsScreen(fwFlowNode* owner, const char* movie, float width, float height);
    ~muloOptionsScreen() override;

    void OnScreenStart() override;
    void OnScreenStop() override;
    void UpdateScreen() override;
    bool OnInputDigital(uint32_t input, const ctlInputData& data) override;
    bool OnInputStick(Axis axis, const ctlInputData& data) override;

    // The restore-defaults step of an update (the signal set 0, "goto" "Options", a save).
    void ServeRestoreDefaults();

private:
    static void KeyThunk(void* screen, int32_t code, const char* name);
    int32_t m_keyListener = -1;
};

class muloOptionsScreenBehaviour : public muloQuillaneFocusObjectBehaviour
{
public:
    muloOptionsScreenBehaviour();
    void OnDeactivate() override;

protected:
    muloQuillaneFocusObject* CreateFocusObject(float width, float height) override;
};
