#pragma once
// The front end's full-screen video screen and the video queues that pick its video one visit at
// a time: a node playing from a queue enters itself again until the queue's last item, then posts
// its own end command; the next visit starts the queue over.

#include <cstdint>
#include <memory>

#include "Database/DB_NamedObject.h"
#include "Database/DB_Vector.h"
#include "FrontEnd/FE_QuillaneFocusObject.h"
#include "FrontEnd/FE_VideoQueue.h"
#include "String/CR_String.h"

class vdpVideo;
class muloSubtitlePlayer;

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

private:
    void PostEndCommand();

    crString m_path;
    crString m_name;
    crString m_endCommand;
    bool m_skippable;
    bool m_waitForCaching;
    std::unique_ptr<vdpVideo> m_video;
    ctlInputConnectionSet m_skip;
    muloSubtitlePlayer* m_subtitles = nullptr;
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
