/*
 * Runs the campaign map: a movie drawn over a full-screen globe video, with six script methods
 * that let the movie set the difficulty and ask for a mission's figures. UpdateStatsForMission
 * copies the profile's record of a mission into a database table as text, and the time and
 * accuracy methods parse that table again, so they answer for the mission updated last. The
 * constructor starts the video system, publishes the methods and builds the table; the destructor
 * undoes this. Update and render hold the movie back until the globe has a picture or has ended.
 * On deactivation the behaviour turns the mission code left in "feCurrentMission" into the game
 * state's current mission.
 */
#include "FrontEnd/Screens/FE_MissionSelectScreen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "AI/Events/AI_SoundHooks.h"
#include "Core/CO_GameMemoryPools.h"
#include "Core/CO_LocalisedStrings.h"
#include "Core/CO_MemoryPoolTypes.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/FW_Database.h"
#include "Database/FW_MetaValues.h"
#include "Database/FW_Table.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/Simulation/ME_MetagameRecords.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "Metagame/State/ME_StatisticsCollector.h"
#include "Metagame/State/ME_StatisticsDatabase.h"
#include "PM_Draw.h"
#include "PM_Viewport.h"
#include "Scripting/PDR_NativeMethod.h"
#include "Scripting/PDR_VirtualMachine.h"
#include "StandardGame/SG_StickLatch.h"
#include "StandardGame/UI/SG_QuillaneRender.h"
#include "StandardGame/Video/VDP_Video.h"
#include "SY_Thread.h"
#include "Tracing/CR_Log.h"
#include "UI/Objects/QLN_GlobalObjects.h"
#include "UI/Stage/QLN_Stage.h"
#include "Utility/EN_Environment.h"

namespace
{
constexpr const char* kMissionsFolder = "global/metagame/missions";
constexpr int32_t kPhaseMissionSelect = 5;
// Action sounds: the move sound and the squadron-select sound.
constexpr int32_t kMoveSound = 1;
constexpr int32_t kSquadronSound = 3;
// Zero-based rows of the statistics table. Rows below 62 are also the index into a mission
// record's statistics; row 62, the last of the 63, has no stored statistic and is filled from the
// profile's best difficulty.
constexpr uint32_t kRowPrimaryTime = 27;
constexpr uint32_t kRowPrimaryOnTarget = 28;
constexpr uint32_t kRowSecondaryFired = 29;
constexpr uint32_t kRowSecondaryHit = 30;
constexpr uint32_t kRowTimeFlying = 52;
constexpr uint32_t kRowHighestDifficulty = 62;

// These own the characters whose pointers are handed to the script as return values. A local
// string would be gone before the script reads it.
std::string s_timeText;
std::string s_accuracyText;

fwTable* StatsTable()
{
    fwDatabase* database = fwDatabaseSet_GameDatabase();
    return database != nullptr ? database->FindTable(muloMissionSelectScreen::kStatsTable) : nullptr;
}

// Reads a row back as a number. A missing table, a row past the end and text that doesn't parse
// all give 0, so the empty values written for a mission without a full record count as 0 in the
// time and accuracy sums.
float RowValue(fwTable* table, uint32_t row)
{
    float value = 0.0f;
    if (table == nullptr || row >= table->GetRecordCount())
        return value;
    const fwRecordItem record = table->GetConstRecordAt(row);
    const char* text = record.GetText("Value");
    if (text == nullptr || std::sscanf(text, "%f", &value) != 1)
        value = 0.0f;
    return value;
}

// With a wrong argument count the method sets no return value; without a profile it answers
// difficulty 0.
bool SelectGetDifficulty(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!muloFrontEnd_CheckArguments(arguments, context, 0))
        return true;
    const mePlayerProfile* profile = muloFrontEnd_Profile();
    context.SetReturnValue(pdrOperand(int32_t(profile != nullptr ? profile->GetDifficulty() : 0)));
    return true;
}

bool SelectSetDifficulty(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!muloFrontEnd_CheckArguments(arguments, context, 1))
        return true;
    if (mePlayerProfile* profile = muloFrontEnd_Profile())
        profile->SetDifficulty(arguments.Get(0).GetInt());
    return true;
}

// Has to be called before the time and accuracy methods, which read the table it fills. A null
// code is passed on as an empty one, and the result is 1 for a full record, else 0.
bool SelectUpdateStats(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!muloFrontEnd_CheckArguments(arguments, context, 1))
        return true;
    const char* code = arguments.Get(0).GetString();
    context.SetReturnValue(pdrOperand(muloMissionSelectScreen::UpdateStatsForMission(code != nullptr ? code : "")));
    return true;
}

bool SelectTotalTime(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!muloFrontEnd_CheckArguments(arguments, context, 0))
        return true;
    context.SetReturnValue(pdrOperand(muloFrontEnd_KeepTimeText(muloMissionSelectScreen::GetMissionTotalTime())));
    return true;
}

// The accuracy text is a temporary, so it is first stored in the file's static string and the
// operand gets that string's pointer.
bool SelectAccuracy(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!muloFrontEnd_CheckArguments(arguments, context, 0))
        return true;
    context.SetReturnValue(
        pdrOperand(muloFrontEnd_KeepAccuracyText(muloMissionSelectScreen::GetMissionAccuracy())));
    return true;
}

bool SelectIsPressBuild(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!muloFrontEnd_CheckArguments(arguments, context, 0))
        return true;
    const meGameState* state = meGameState::GetInstance();
    context.SetReturnValue(pdrOperand(int32_t(state != nullptr && state->PressBuild ? 1 : 0)));
    return true;
}

// The publish call hands out the addresses of these objects, so they are static and outlast each
// screen that publishes them.
pdrNativeMethod s_selectGetDifficulty(nullptr, nullptr, &SelectGetDifficulty);
pdrNativeMethod s_selectSetDifficulty(nullptr, nullptr, &SelectSetDifficulty);
pdrNativeMethod s_selectUpdateStats(nullptr, nullptr, &SelectUpdateStats);
pdrNativeMethod s_selectTotalTime(nullptr, nullptr, &SelectTotalTime);
pdrNativeMethod s_selectAccuracy(nullptr, nullptr, &SelectAccuracy);
pdrNativeMethod s_selectIsPressBuild(nullptr, nullptr, &SelectIsPressBuild);

// In publication (and removal) order.
const muloFrontEndMethod kSelectMethods[] = {{"getDifficulty", &s_selectGetDifficulty},
                              {"setDifficulty", &s_selectSetDifficulty},
                              {"updateStatsForMission", &s_selectUpdateStats},
                              {"getMissionTotalTime", &s_selectTotalTime},
                              {"getMissionAccuracy", &s_selectAccuracy},
                              {"isPressBuild", &s_selectIsPressBuild}};
} // namespace

// A row outside the known ones gets an empty name, not null, so the result can go straight into a
// string field.
const char* muloMissionStats_GetRowName(uint32_t row)
{
    if (row < mePlayerProfile::kStatisticCount)
        return meStatisticsDatabase::GetStatisticName(int32_t(row));
    return row == kRowHighestDifficulty ? "HighestDifficultyCompleted" : "";
}

// Builds the text from the smallest unit upwards, putting each larger unit in front. For 3725
// seconds it writes 5 seconds, then 62 whole minutes as 62 % 60 = 2, then 62 / 60 = 1 hour, giving
// "1 <hours>, 2 <minutes>, 5 <seconds>". Fractions of a second are cut off, and 59.9 still shows
// as 59 seconds alone.
std::string muloMission_TimeText(float seconds)
{
    char text[256];
    std::snprintf(text, sizeof(text), "%i %s", int32_t(seconds) % 60, coLocalisedStrings_GetString("IDS_Seconds").c_str());
    if (seconds >= 60.0f)
    {
        const int32_t minutes = int32_t(std::floor(seconds / 60.0f));
        // The text so far is copied out first, because snprintf may not read from the buffer it is
        // writing to.
        const std::string previous = text;
        std::snprintf(text, sizeof(text), "%i %s, %s", minutes % 60, coLocalisedStrings_GetString("IDS_Minutes").c_str(),
                      previous.c_str());
        if (seconds >= 3600.0f)
        {
            const std::string shorter = text;
            std::snprintf(text, sizeof(text), "%i %s, %s", minutes / 60,
                          coLocalisedStrings_GetString("IDS_Hours").c_str(), shorter.c_str());
        }
    }
    return text;
}

// The format rounds to a whole percentage: 0.256 gives "26%".
std::string muloMission_AccuracyText(float fraction)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%0.0f%%", double(fraction * 100.0f));
    return text;
}

// The loop runs on after a match, which is why a later record with the same code wins. Objects of
// other types in the folder are skipped by the cast.
meMissionInfo* muloMission_FindByCode(const char* code)
{
    dbFolder* folder = dbObjectManager::Instance()->GetRootFolder()->FindFolder(kMissionsFolder);
    if (folder == nullptr || code == nullptr)
        return nullptr;
    meMissionInfo* found = nullptr;
    for (uint32_t index = 0; index < folder->GetObjectCount(); ++index)
    {
        auto* mission = dynamic_cast<meMissionInfo*>(folder->GetObjectAt(index));
        if (mission != nullptr && mission->MissionCode == code)
            found = mission;
    }
    return found;
}

// The game state holds the mission by record name, as CommitMission stores it, so this looks up by
// name and not by mission code.
meMissionInfo* muloMission_Current()
{
    const meGameState* state = meGameState::GetInstance();
    return state != nullptr ? meMissionInfo::Find(state->GetCurrentMission()) : nullptr;
}

// Each method becomes a global under its name, visible to scripts until the matching remove call.
// Publish and remove must be given the same array, or names stay behind.
void muloFrontEnd_Publish(const muloFrontEndMethod* methods, size_t count)
{
    for (size_t index = 0; index < count; ++index)
        qlnAddGlobalMethod(methods[index].name, pdrOperand(methods[index].method));
}

void muloFrontEnd_Remove(const muloFrontEndMethod* methods, size_t count)
{
    for (size_t index = 0; index < count; ++index)
        qlnRemoveGlobalMethod(methods[index].name);
}

// Callers leave at once on false, before they read an argument by index.
bool muloFrontEnd_CheckArguments(pdrArgumentList& arguments, pdrCallContext& context, uint32_t expected)
{
    return pdrNativeCall_CheckArgumentCount(context, arguments, expected);
}

// The pointer returned stays good until the next call replaces the string, so a caller must not
// hold on to it across calls.
const char* muloFrontEnd_KeepTimeText(const std::string& text)
{
    s_timeText = text;
    return s_timeText.c_str();
}

const char* muloFrontEnd_KeepAccuracyText(const std::string& text)
{
    s_accuracyText = text;
    return s_accuracyText.c_str();
}

// ---------------------------------------------------------------------------
// The screen

muloMissionSelectScreen::muloMissionSelectScreen(fwFlowNode* owner, const char* movie, float width, float height)
    : muloQuillaneFocusObject(owner, movie, width, height)
{
    // The video system has to be up before the video object is made; the destructor takes the two
    // down in the opposite order.
    vdpVideo_Startup(0);
    m_video = std::make_unique<vdpVideo>(kGlobeVideo, false);
    // Cleared on entry, because a value of "true" left by an earlier visit would tell the movie
    // that this visit's video had already ended.
    muloFrontEnd_SetMeta("feVideoFinished", "false");
    muloFrontEnd_Publish(kSelectMethods);
    CreateMissionStatsTable();
    if (muloFrontEnd_SoundEnabled())
        aiSound_EnterFrontendPhase(kPhaseMissionSelect);
    if (mePlayerProfileManager* profiles = mePlayerProfileManager::GetInstance())
        profiles->UnlockDLCPlanes();
    // The movie of this screen takes no mouse input.
    SetPointerForwarding(false);
}

muloMissionSelectScreen::~muloMissionSelectScreen()
{
    if (muloFrontEnd_SoundEnabled())
        aiSound_LeaveFrontendPhase(kPhaseMissionSelect);
    // Reset by hand, since a member is otherwise destroyed after the destructor's body, which
    // would be after the video system was shut down.
    m_video.reset();
    vdpVideo_Shutdown();
    muloFrontEnd_Remove(kSelectMethods);
    if (fwDatabase* database = fwDatabaseSet_GameDatabase())
        database->RemoveTable(kStatsTable);
}

void muloMissionSelectScreen::CreateMissionStatsTable()
{
    fwDatabase* database = fwDatabaseSet_GameDatabase();
    if (database == nullptr)
        return;
    // The table's allocations go to the metagame pool and not to whichever pool is current. Each
    // push needs its pop, so don't add a return between them.
    coMemoryPools::PushPool(coMemoryPoolType_GlobalMetagame);
    // A table of the same name is removed first, so this can be called again and starts from fresh
    // rows each time.
    database->RemoveTable(kStatsTable);
    fwDataDefinition definition;
    definition.AddField(crString("Name"), fwFieldType(fwFieldType_String), 256, false, false, crString());
    definition.AddField(crString("Value"), fwFieldType(fwFieldType_String), 256, false, false, crString());
    if (fwTable* table = database->CreateTable(crString(kStatsTable), definition))
    {
        for (uint32_t row = 0; row < muloMissionStatsRowCount; ++row)
        {
            fwRecordItem record = table->AddRecord();
            // Rows are added in index order, which is what lets the row constants address them
            // directly. "Value" is left unset here and written by UpdateStatsForMission.
            record.SetFieldFromString("Name", muloMissionStats_GetRowName(row));
        }
    }
    coMemoryPools::PopPool(coMemoryPoolType_GlobalMetagame);
}

// Writes all rows on each call, whether or not a record exists, so figures of the mission shown
// before can't linger. The localised mission name is posted even when there is no table to fill.
int32_t muloMissionSelectScreen::UpdateStatsForMission(const char* code)
{
    const meMissionInfo* mission = muloMission_FindByCode(code);
    muloFrontEnd_SetMeta("feCurrentMissionName",
                              mission != nullptr ? coLocalisedStrings_GetString(mission->MissionName.c_str()).c_str()
                                                 : "");
    fwTable* table = StatsTable();
    if (table == nullptr)
        return 0;
    const mePlayerProfile* profile = muloFrontEnd_Profile();
    const mePlayerProfile::MissionRecord* found = nullptr;
    if (profile != nullptr && code != nullptr)
        for (const mePlayerProfile::MissionRecord& record : profile->GetMissionRecords())
            if (record.name == code)
                found = &record;
    coMemoryPools::PushPool(coMemoryPoolType_GlobalMetagame);
    // A record counts as full when it holds exactly 62 statistics, one for each row but the last.
    // Any other size is treated like no record, which also keeps the index into the statistics
    // within bounds.
    const bool full = found != nullptr && found->statistics.size() == muloMissionStatsRowCount - 1;
    const uint32_t rows = std::min<uint32_t>(table->GetRecordCount(), muloMissionStatsRowCount);
    for (uint32_t row = 0; row < rows; ++row)
    {
        fwRecordItem record = table->GetRecordAt(row);
        char text[64] = "";
        if (full && row < kRowHighestDifficulty)
        {
            const float value = found->statistics[row];
            // These two rows keep their fraction, as the accuracy is worked out from them. The
            // others are cut to whole numbers: 12.9 is written as "12".
            if (row == kRowPrimaryTime || row == kRowPrimaryOnTarget)
                std::snprintf(text, sizeof(text), "%f", double(value));
            else
                std::snprintf(text, sizeof(text), "%i", int32_t(value));
        }
        else if (full)
        {
            // The profile can't be null here, because a full record was found in it. A negative
            // best difficulty is shown as 0.
            std::snprintf(text, sizeof(text), "%i", mission != nullptr ? std::max(profile->GetBestDifficulty(code), 0) : 0);
        }
        record.SetFieldFromString("Value", text);
    }
    coMemoryPools::PopPool(coMemoryPoolType_GlobalMetagame);
    crLog_Info("muloMissionSelectScreen::UpdateStatsForMission(%s) - %d, kills %g, time flying %g s\n",
               code != nullptr ? code : "", full ? 1 : 0, double(RowValue(table, uint32_t(meStatistic_Kills))),
               double(RowValue(table, kRowTimeFlying)));
    return full ? 1 : 0;
}

std::string muloMissionSelectScreen::GetMissionTotalTime()
{
    return muloMission_TimeText(RowValue(StatsTable(), kRowTimeFlying));
}

// Adds up both weapon groups before dividing. With 40 primary and 10 secondary against 10 and 5 on
// target, the result is 15 / 50, shown as "30%". A total of 0 gives "0%" and avoids a division by
// zero.
std::string muloMissionSelectScreen::GetMissionAccuracy()
{
    fwTable* table = StatsTable();
    const float total = RowValue(table, kRowPrimaryTime) + RowValue(table, kRowSecondaryFired);
    const float hits = RowValue(table, kRowPrimaryOnTarget) + RowValue(table, kRowSecondaryHit);
    return muloMission_AccuracyText(total > 0.0f ? hits / total : 0.0f);
}

void muloMissionSelectScreen::UpdateScreen()
{
    // With "renderAllFrames" the globe's first picture is waited for in the frame that starts
    // it, so that the campaign map opens at the same frame on every run (a decoder that gives
    // nothing within ten seconds is left to the frames after).
    if (!m_globeWaited && enEnvironment_HasOption("renderAllFrames"))
    {
        // Set before the wait, so the wait is tried once per screen, even when it runs out without
        // a picture.
        m_globeWaited = true;
        for (int32_t waited = 0; waited < 10000 && !IsGlobeShown(); ++waited)
        {
            m_video->Update();
            if (!IsGlobeShown())
                syThread_Sleep(1);
        }
    }
    // The end of the video is posted once. In that one frame the video isn't updated; in the
    // frames before and after, it is.
    if (m_video->IsFinished() && !m_videoFinishedPosted)
    {
        muloFrontEnd_SetMeta("feVideoFinished", "true");
        m_videoFinishedPosted = true;
    }
    else
    {
        m_video->Update();
    }
    if (IsGlobeShown())
        muloQuillaneFocusObject::UpdateScreen();
}

// The video is drawn first and the movie over it. The projection mode is set inside the begin and
// end pair, which must stay matched on the same viewport.
void muloMissionSelectScreen::RenderScreen()
{
    if (pmViewport* viewport = pmViewportStack_GetTop())
    {
        sgQuillane::BeginUIViewport(viewport);
        pmImmediate2D_SetProjectionMode(pmIm2DProjectionMode_UnitSquare);
        m_video->DrawFullScreen();
        sgQuillane::EndUIViewport(viewport);
    }
    if (IsGlobeShown())
        muloQuillaneFocusObject::RenderScreen();
    else if (mePlayerProfileManager* profiles = mePlayerProfileManager::GetInstance())
        profiles->DrawSaveIndicator();
}

bool muloMissionSelectScreen::IsGlobeShown() const
{
    // A globe that never gives a picture (its file missing or unreadable) ends at once: the
    // movie runs then too, or the campaign map would never open.
    return m_video->GetTexture() != nullptr || m_video->IsFinished();
}

// False when there is no stage yet, which SendWithSound treats like a key the movie refused. Being
// virtual, it can be replaced to catch the keys.
bool muloMissionSelectScreen::SendKey(int32_t key)
{
    qlnStage* stage = GetStage();
    return stage != nullptr && stage->KeyPress(key);
}

// The count goes up before the key is delivered, so it includes refused keys. The sound plays just
// for a key the movie took.
void muloMissionSelectScreen::SendWithSound(int32_t key, int32_t sound)
{
    if (key >= 0 && key < 16)
        ++m_keysSent[key];
    // These handlers never consume the one-shot "feIgnoreSound".
    if (SendKey(key) && muloFrontEnd_SoundEnabled())
        aiSound_PlayFrontendActionSound(sound);
}

// Left and right are consumed on release as well as on press, though just the press sends a key,
// so the base class doesn't see half of the pair. Other signals go to the base class.
bool muloMissionSelectScreen::OnInputDigital(uint32_t input, const ctlInputData& data)
{
    const muloFrontEndInput& entry = muloFrontEnd_GetInput(input);
    if (std::strcmp(entry.signal, "Left") != 0 && std::strcmp(entry.signal, "Right") != 0)
        return muloQuillaneFocusObject::OnInputDigital(input, data);
    if (data.IsPressed())
        SendWithSound(entry.key, kSquadronSound);
    return true;
}

bool muloMissionSelectScreen::OnInputStick(Axis axis, const ctlInputData& data)
{
    if (axis != Axis_LeftX && axis != Axis_LeftY)
        return muloQuillaneFocusObject::OnInputStick(axis, data);
    const float value = data.GetValue();
    // Each axis has its own latch, which turns a push of the stick into a single step. While the
    // stick is held the input is consumed without another key; otherwise, short of a new
    // deflection, it is reported as not handled.
    const sgStickLatchStep step = sgStickLatch_Update(m_latches[axis], value, kStickThreshold);
    if (step != sgStickLatch_Deflected)
        return step == sgStickLatch_Held;
    // Sideways sends key 0 for a negative value and 1 for a positive one, with the squadron sound;
    // the vertical axis sends 8 for positive and 9 for negative, with the move sound.
    if (axis == Axis_LeftX)
        SendWithSound(value < 0.0f ? 0 : 1, kSquadronSound);
    else
        SendWithSound(value > 0.0f ? 8 : 9, kMoveSound);
    return true;
}

// ---------------------------------------------------------------------------
// The behaviour

muloMissionSelectScreenBehaviour::muloMissionSelectScreenBehaviour()
{
    muloQuillaneFocusObjectBehaviour::SetAttribute(crString("configuration"), crString("MissionSelect"));
    muloQuillaneFocusObjectBehaviour::SetAttribute(crString("pool"), crString("MissionSelect"));
}

muloQuillaneFocusObject* muloMissionSelectScreenBehaviour::CreateFocusObject(float width, float height)
{
    return new muloMissionSelectScreen(GetOwner(), GetFile().c_str(), width, height);
}

void muloMissionSelectScreenBehaviour::OnDeactivate()
{
    // The choice is taken over first, before the base class does its own work on deactivation.
    CommitMission();
    muloQuillaneFocusObjectBehaviour::OnDeactivate();
}

void muloMissionSelectScreenBehaviour::CommitMission()
{
    const char* code = muloFrontEnd_GetMeta("feCurrentMission");
    // Without the missions folder this returns quietly; with it, an unknown code is logged. Either
    // way the game state keeps the mission it had.
    if (dbObjectManager::Instance()->GetRootFolder()->FindFolder(kMissionsFolder) == nullptr)
        return;
    const meMissionInfo* mission = muloMission_FindByCode(code);
    if (mission == nullptr)
    {
        crLog_Warning("Mission code not found in database\n");
        return;
    }
    // The name outlives the screen's pool.
    if (meGameState* state = meGameState::GetInstance())
    {
        coMemoryPools::PushPool(coMemoryPoolType_Global);
        state->SetCurrentMission(mission->GetName());
        coMemoryPools::PopPool(coMemoryPoolType_Global);
    }
}
