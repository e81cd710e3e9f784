#pragma once
// The front end's full-screen video screen and the video queues that pick its video one visit at
// a time: a node playing from a queue enters itself again until the queue's last item, then posts
// its own end command; the next visit starts the queue over.

#include <cstdint>
#include <memory>

#include "Database/DB_NamedObject.h"
#include "Database/DB_Vector.h"
#include "FrontEnd/System/FE_QuillaneFocusObject.h"
#include "FrontEnd/Screens/FE_VideoQueue.h"
#include "String/CR_String.h"

class vdpVideo;
class muloSubtitlePlayer;
namespace SNV
{
class SoundProperties;
}

// What the video screen needs of the game's sound for a video's music and dialogue: a record by
// path (null, with the sound's own warning, when missing), a record's stream started paused (made
// like the front end's music, at the speech volume, notifying when it starts and when it ends;
// null when none can be made), its pause, its playing position (false without a playing channel)
// and its release.
struct muloVideoSoundHooks
{
    SNV::SoundProperties* (*find)(const char* path);
    void* (*start)(SNV::SoundProperties* properties, void (*notify)(void* user), void* user);
    void (*setPaused)(void* stream, bool paused);
    bool (*position)(void* stream, uint32_t* milliseconds);
    void (*release)(void* stream);
};
// Null: videos play without their music and dialogue.
void muloVideoFocusObject_SetSoundHooks(const muloVideoSoundHooks* hooks);
const muloVideoSoundHooks* muloVideoFocusObject_GetSoundHooks();

// What a visit plays: the video (empty: none, the end command goes out at once), its sound paths,
// whether Activate skips it, the end command the screen posts, and whether it is the queue's last.
struct muloVideoChoice
{
    crString video;
    crString music;
    crString dialogue;
    crString endCommand;
    bool skippable = true;
    bool last = true;
};

class muloVideoFocusObject : public muloQuillaneFocusObject
{
public:
    muloVideoFocusObject(fwFlowNode* owner, const muloVideoChoice& choice, const char* animation, float width,
                         float height, bool waitForCaching);
    ~muloVideoFocusObject() override;

    // Nothing at all until both sound streams have said they started (the video waits for them);
    // then the base's frame.
    void RunFrame() override;
    void UpdateScreen() override;
    void RenderScreen() override;

    // The "Activate" handler: a press requests the skip unless screens still cache (with
    // waitForCaching); always handled.
    bool OnSkip(const ctlInputData& data);
    static bool IsSkipRequested();

    const char* GetVideoPath() const { return m_path.c_str(); }
    vdpVideo* GetVideo() const { return m_video.get(); }
    muloSubtitlePlayer* GetSubtitlePlayer() const { return m_subtitles; }
    uint32_t GetEndCommandsPosted() const { return m_endPosts; }
    // The music and dialogue streams (null: none) and whether each has notified.
    void* GetMusic() const { return m_music; }
    void* GetDialogue() const { return m_dialogue; }
    bool IsMusicReady() const { return m_musicReady; }
    bool IsDialogueReady() const { return m_dialogueReady; }
    float GetLastDialoguePosition() const { return m_lastDialoguePosition; }

private:
    void PostEndCommand();
    // A record's stream, paused; the ready flag cleared while one is made.
    void* StartStream(SNV::SoundProperties* properties, bool* ready);

    crString m_path;
    crString m_name;
    crString m_endCommand;
    bool m_skippable;
    bool m_waitForCaching;
    std::unique_ptr<vdpVideo> m_video;
    ctlInputConnectionSet m_skip;
    muloSubtitlePlayer* m_subtitles = nullptr;
    void* m_music = nullptr;
    void* m_dialogue = nullptr;
    bool m_musicReady = true;
    bool m_dialogueReady = true;
    uint32_t m_lastDialogueMs = 0;
    float m_lastDialoguePosition = 0.0f;
    uint32_t m_endPosts = 0;
};

class muloVideoFocusObjectBehaviour : public muloQuillaneFocusObjectBehaviour
{
public:
    muloVideoFocusObjectBehaviour();
    // Only the screen's own attributes: "animation", "video", "dbPath", "dbObject",
    // "waitForCaching", "checkCompletion", "endCommand".
    void SetAttribute(const crString& name, const crString& value) override;
    void OnActivate() override;
    void OnStop() override;
    // Clears "feLastMissionStatus", then the base's (the screen goes, the pool is restored).
    void OnDeactivate() override;

    // The video of this visit from the queue (or the "video" attribute), with the end command
    // turned into a goto of this node while queue items remain.
    muloVideoChoice ChooseVideo();

    const crString& GetVideo() const { return m_video; }
    const crString& GetEndCommand() const { return m_endCommand; }
    const crString& GetSavedEndCommand() const { return m_savedEndCommand; }

protected:
    muloQuillaneFocusObject* CreateFocusObject(float width, float height) override;

private:
    crString m_animation;
    crString m_video;
    crString m_dbPath;
    crString m_dbObject;
    crString m_endCommand;
    crString m_savedEndCommand;
    bool m_waitForCaching = false;
    bool m_checkCompletion = false;
    muloVideoChoice m_choice;
};

class utlObjectFactory_Base;
// Makes the flow's "VideoFocusObject" nodes video screens (in place of the plain screen).
void muloVideoFocusObject_RegisterBehaviour(utlObjectFactory_Base* factory);

// Posts "<signal>:<argument>" to the node (no ':' is a signal without argument); nothing in a run
// with "autotest".
void muloVideo_PostEndCommand(fwFlowNode* node, const char* command);
