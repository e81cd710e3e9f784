#pragma once
// The campaign map: the mission-select movie over the full-screen globe video. The movie picks a
// mission and a difficulty through six script methods and reads the statistics of the mission's
// last run from the table "MissionStatsTable"; the mission it leaves in "feCurrentMission" becomes
// the game state's current mission when the node is left.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "FrontEnd/System/FE_QuillaneFocusObject.h"
#include "FrontEnd/FE_QuillaneFocusObjectBehaviour.h"

class meMissionInfo;
class mePlayerProfile;
class pdrNativeMethod;
class pdrArgumentList;
class pdrCallContext;
class utlObjectFactory_Base;
class vdpVideo;

// The rows of "MissionStatsTable": the 62 stored statistics, then the highest difficulty done.
constexpr uint32_t muloMissionStatsRowCount = 63;
const char* muloMissionStats_GetRowName(uint32_t row);

// "%i <seconds>", with minutes and hours in front once t reaches them, in the localised units.
std::string muloMission_TimeText(float seconds);
// "%0.0f%%" of fraction x 100.
std::string muloMission_AccuracyText(float fraction);
// The record of "global/metagame/missions" whose "MissionCode" is the code (the last that
// matches); null without one or without the folder.
meMissionInfo* muloMission_FindByCode(const char* code);
// The record of the game state's current mission (null without it).
meMissionInfo* muloMission_Current();
// The argument-count check of the front end's script methods (the report goes to the machine).
bool muloFrontEnd_CheckArguments(pdrArgumentList& arguments, pdrCallContext& context, uint32_t expected);
// The text results of "getMissionTotalTime" and "getMissionAccuracy", kept until the next call of
// the same name (mission select and debriefing share them: they never run together).
const char* muloFrontEnd_KeepTimeText(const std::string& text);
const char* muloFrontEnd_KeepAccuracyText(const std::string& text);

// A script method of a screen, published by name while the screen runs.
struct muloFrontEndMethod
{
    const char* name;
    pdrNativeMethod* method;
};
template <size_t Count>
void muloFrontEnd_Publish(const muloFrontEndMethod (&methods)[Count])
{
    muloFrontEnd_Publish(methods, Count);
}
void muloFrontEnd_Publish(const muloFrontEndMethod* methods, size_t count);
// Removes them in the same order.
void muloFrontEnd_Remove(const muloFrontEndMethod* methods, size_t count);
template <size_t Count>
void muloFrontEnd_Remove(const muloFrontEndMethod (&methods)[Count])
{
    muloFrontEnd_Remove(methods, Count);
}

class muloMissionSelectScreen : public muloQuillaneFocusObject
{
public:
    static constexpr const char* kStatsTable = "MissionStatsTable";
    static constexpr const char* kGlobeVideo = "videos/globe";

    muloMissionSelectScreen(fwFlowNode* owner, const char* movie, float width, float height);
    ~muloMissionSelectScreen() override;

    void UpdateScreen() override;
    void RenderScreen() override;
    bool IsScreenShown() const override { return IsGlobeShown(); }
    bool OnInputDigital(uint32_t input, const ctlInputData& data) override;
    bool OnInputStick(Axis axis, const ctlInputData& data) override;
    // The movie of this screen gets no pointer input.
    void OnCursorPressed() override {}
    void OnCursorReleased() override {}
    void OnCursorMoved() override {}

    // Fills the table from the profile's record of the mission: 1 when it had a full one.
    static int32_t UpdateStatsForMission(const char* code);
    // The time text of row 52 and the accuracy of rows 27-30.
    static std::string GetMissionTotalTime();
    static std::string GetMissionAccuracy();
    static void CreateMissionStatsTable();

    vdpVideo* GetVideo() const { return m_video.get(); }
    bool IsVideoFinishedPosted() const { return m_videoFinishedPosted; }
    // The movie runs and is drawn once the globe has a picture (or the video has ended).
    bool IsGlobeShown() const;
    // Stage keys sent by this screen's own handlers (tests).
    uint32_t GetKeysSent(int32_t key) const { return key >= 0 && key < 16 ? m_keysSent[key] : 0; }

protected:
    // Hands the key to the movie: whether it took it.
    virtual bool SendKey(int32_t key);

private:
    void SendWithSound(int32_t key, int32_t sound);

    std::unique_ptr<vdpVideo> m_video;
    bool m_videoFinishedPosted = false;
    // The globe's first picture was waited for (with "renderAllFrames").
    bool m_globeWaited = false;
    uint32_t m_keysSent[16] = {};
    bool m_latches[Axis_Count] = {};
};

class muloMissionSelectScreenBehaviour : public muloQuillaneFocusObjectBehaviour
{
public:
    muloMissionSelectScreenBehaviour();
    void OnDeactivate() override;
    // "feCurrentMission" becomes the game state's current mission (its record's name).
    static void CommitMission();

protected:
    muloQuillaneFocusObject* CreateFocusObject(float width, float height) override;
};

