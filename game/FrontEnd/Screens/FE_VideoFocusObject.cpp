/*
 * Plays a full-screen video with optional music, dialogue and captions under a front-end movie,
 * then posts a command that tells the flow where to go. On activation the behaviour settles one
 * muloVideoChoice, from its attributes or from a queue in the database, and CreateFocusObject
 * builds the screen from it. The screen holds its frames until the sound streams report ready,
 * unpauses them at the first picture and lets the dialogue drive the caption clock. A queue of
 * several videos is played by making the node its own destination until the last one, with the
 * real end command kept aside meanwhile.
 */
#include "FrontEnd/Screens/FE_VideoFocusObject.h"

#include <strings.h>

#include <cstring>

#include "Core/CO_GameMemoryPools.h"
#include "Core/CO_LocalisedStrings.h"
#include "Core/CO_MemoryPoolTypes.h"
#include "Core/CO_TimeManager.h"
#include "FileIO/FI_FileSystem.h"
#include "FrontEnd/FE_EndCommand.h"
#include "Database/DB_ObjectManager.h"
#include "Database/FW_MetaValues.h"
#include "FrontEnd/System/FE_QuillaneSystem.h"
#include "FrontEnd/Screens/FE_SubtitlePlayer.h"
#include "Input/SignalManager/CTL_SignalManager.h"
#include "Input/TW_InputManager.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "PM_Draw.h"
#include "PM_RenderState.h"
#include "PM_Viewport.h"
#include "Sound/SNV_SoundProperties.h"
#include "Sound/SNV_System.h"
#include "StandardGame/UI/SG_QuillaneRender.h"
#include "StandardGame/Video/VDP_Video.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"
#include "Utility/EN_Environment.h"
#include "UTL_ObjectFactory.h"

namespace
{
// Shared by all video screens and still set after one has gone, so each new screen clears it.
bool s_skipRequested = false;
// The pointer is kept, not a copy, so the hooks must outlive their use; null plays videos without
// separate music and dialogue.
const muloVideoSoundHooks* s_videoSound = nullptr;

bool SkipThunk(void* object, const ctlInputData& data)
{
    return static_cast<muloVideoFocusObject*>(object)->OnSkip(data);
}

bool IsTrue(const crString& value)
{
    return strcasecmp(value.c_str(), "true") == 0;
}

// Every listed mission must be completed. An empty list passes even without a profile manager,
// while a listed mission without one fails.
bool MissionsCompleted(const muloVideoQueueItem& item)
{
    mePlayerProfileManager* profiles = mePlayerProfileManager::GetInstance();
    for (const crString& mission : item.CompletedMissions)
    {
        if (profiles == nullptr || !profiles->GetProfile()->IsMissionCompleted(mission.c_str()))
            return false;
    }
    return true;
}

// Turns a missing store or value into "", so the results can go straight into strcmp and path
// formatting.
const char* MetaValue(const char* name)
{
    const fwMetaValues* values = fwMetaValues::GetInstance();
    const char* value = values != nullptr ? values->GetMetaValue(name) : nullptr;
    return value != nullptr ? value : "";
}
}  // namespace

void muloVideoFocusObject_SetSoundHooks(const muloVideoSoundHooks* hooks)
{
    s_videoSound = hooks;
}

const muloVideoSoundHooks* muloVideoFocusObject_GetSoundHooks()
{
    return s_videoSound;
}

// Under "autotest" nothing is posted and the node stays where it is.
void muloVideo_PostEndCommand(fwFlowNode* node, const char* command)
{
    if (!enEnvironment_HasOption("autotest"))
        muloEndCommand_Post(node, command);
}

// ---------------------------------------------------------------------------
// The screen

muloVideoFocusObject::muloVideoFocusObject(fwFlowNode* owner, const muloVideoChoice& choice, const char* animation,
                                           float width, float height, bool waitForCaching)
    : muloQuillaneFocusObject(owner, animation, width, height),
      m_name(choice.video),
      m_endCommand(choice.endCommand),
      m_skippable(choice.skippable),
      m_waitForCaching(waitForCaching)
{
    char path[fiMaxPath];
    crCStr_Format(path, sizeof(path), "videos\\%s", choice.video.c_str());
    m_path = crString(path);
    // Connected before the screen's own input (its start): the skip sees Activate first.
    twInputManager* input = twInputManager::GetInstance();
    ctlSignalManager* signals = input != nullptr ? input->GetSignalManager(0) : nullptr;
    if (m_skippable && signals != nullptr)
        m_skip.Connect(*signals, "Activate", this, &SkipThunk, 0);
    // A skip left over from an earlier video would otherwise end this one on its first update.
    s_skipRequested = false;
    // Startup and the mixer come before the video is made; the destructor matches this with
    // vdpVideo_Shutdown.
    vdpVideo_Startup(0);
    // The sound track plays through the game's mixer; without a started one the video is silent.
    vdpVideo_SetMixer(SNV::System::GetSystem());
    m_video = std::make_unique<vdpVideo>(path, false);
    // The music and dialogue, paused until the video's first picture; the screen waits for both to
    // say they started.
    if (muloFrontEnd_SoundEnabled() && s_videoSound != nullptr)
    {
        if (!choice.music.empty())
        {
            char music[fiMaxPath];
            crCStr_Format(music, sizeof(music), "global/sound/%s", choice.music.c_str());
            // The cast gives null both for a missing object and for one of another type; either
            // way the video plays on without music.
            auto* properties =
                dynamic_cast<SNV::SoundProperties*>(dbObjectManager::Instance()->FindObjectByPath(music));
            if (properties != nullptr)
                m_music = StartStream(properties, &m_musicReady);
            else
                crLog_Warning("Failed to find database entry for <%s> mission trailer music.", music);
        }
        if (!choice.dialogue.empty())
        {
            char dialogue[fiMaxPath];
            crCStr_Format(dialogue, sizeof(dialogue), "global/sound/dialogue/%s/%s",
                          coLocalisedStrings_GetLanguageName().c_str(), choice.dialogue.c_str());
            // The dialogue path contains the current language's name, and the lookup goes through
            // the hook instead of the object manager used for the music.
            SNV::SoundProperties* properties = s_videoSound->find != nullptr ? s_videoSound->find(dialogue) : nullptr;
            if (properties != nullptr)
                m_dialogue = StartStream(properties, &m_dialogueReady);
            else
                crLog_Warning("Failed to find database entry for <%s> mission trailer dialogue.", dialogue);
        }
        coMemoryPools::PushPool(coMemoryPoolType(1));
        SNV::System::Update();
        coMemoryPools::PopPool(coMemoryPoolType(1));
    }
    // Uses the final video name, so a localised video, whose name ends in the language, has its
    // own caption object for each language. Without one, no captions are shown.
    char subtitles[fiMaxPath];
    crCStr_Format(subtitles, sizeof(subtitles), "global/subtitles/video/%s", choice.video.c_str());
    m_subtitles = dynamic_cast<muloSubtitlePlayer*>(dbObjectManager::Instance()->FindObjectByPath(subtitles));
}

// Needs the hooks to be set. The flag's address goes to the start callback, which sets it once the
// stream has started, so the screen must stay alive while that report can still come.
void* muloVideoFocusObject::StartStream(SNV::SoundProperties* properties, bool* ready)
{
    // The flag is left alone here, as no callback will come to set it.
    if (s_videoSound->start == nullptr)
        return nullptr;
    *ready = false;
    void* stream = s_videoSound->start(properties, [](void* flag) { *static_cast<bool*>(flag) = true; }, ready);
    // A failed start counts as ready; otherwise RunFrame would wait for it without end.
    if (stream == nullptr)
        *ready = true;
    return stream;
}

muloVideoFocusObject::~muloVideoFocusObject()
{
    if (s_videoSound != nullptr && s_videoSound->release != nullptr)
    {
        coMemoryPools::PushPool(coMemoryPoolType(1));
        for (void* stream : {m_music, m_dialogue})
            if (stream != nullptr)
                s_videoSound->release(stream);
        coMemoryPools::PopPool(coMemoryPoolType(1));
    }
    m_music = m_dialogue = nullptr;
    // Destroyed by hand because members outlive the destructor's body, which would put the video's
    // end after vdpVideo_Shutdown.
    m_video.reset();
    vdpVideo_Shutdown();
    m_skip.DisconnectAll();
    // The captions belong to the database and outlive the screen, so they are rewound for the next
    // playing, not deleted.
    if (m_subtitles != nullptr)
        m_subtitles->Reset();
    m_subtitles = nullptr;
}

// While the screen waits for caching, a press is dropped, not remembered: the player must press
// again once the cached screens are ready. The result is true in either case.
bool muloVideoFocusObject::OnSkip(const ctlInputData& data)
{
    if (data.IsPressed() && (!m_waitForCaching || muloQuillaneSystem_AreCachedScreensReady()))
        s_skipRequested = true;
    return true;
}

bool muloVideoFocusObject::IsSkipRequested()
{
    return s_skipRequested;
}

void muloVideoFocusObject::PostEndCommand()
{
    // Counts the attempts, including those under "autotest" that post nothing.
    ++m_endPosts;
    muloVideo_PostEndCommand(GetOwner(), m_endCommand.c_str());
}

void muloVideoFocusObject::UpdateScreen()
{
    // A finished video waits for its dialogue: while the channel still gives a position,
    // m_lastDialoguePosition is above 0 and the other branch runs. When the channel stops, that
    // branch sets it to 0 and the next update posts the end command. A skip does not wait.
    if (s_skipRequested || (m_video->IsFinished() && m_lastDialoguePosition == 0.0f))
    {
        PostEndCommand();  // every frame until the flow takes the screen away
    }
    else
    {
        m_video->Update();
        // Until there is a picture, neither the streams nor the caption clock move, which keeps
        // picture, sound and captions starting together.
        if (m_video->GetTexture() == nullptr)
        {
            m_lastDialoguePosition = 0.0f;
        }
        else
        {
            const coTimeManager* time = coTimeManager::GetInstance();
            // The scaled frame time drives the captions when no dialogue is playing, and takes
            // over again once it stops.
            float step = time != nullptr ? time->GetTimeStep() * time->GetCurrentScale(coTimeScale(2))
                                         : coTimeManager::DefaultTimeStep;
            // The music and dialogue start with the first picture (and are unpaused every frame).
            if (s_videoSound != nullptr && s_videoSound->setPaused != nullptr)
                for (void* stream : {m_music, m_dialogue})
                    if (stream != nullptr)
                        s_videoSound->setPaused(stream, false);
            // The subtitles follow the dialogue's channel while it plays.
            uint32_t position = 0;
            if (m_dialogue != nullptr && s_videoSound->position != nullptr && s_videoSound->position(m_dialogue, &position))
            {
                // Moving from 4000 to 4016 ms advances the captions by 0.016 s, whatever the frame
                // took, so they stay with the speech if the frame rate varies.
                step = muloSubtitle_SpeechStep(m_lastDialogueMs, position);
                m_lastDialogueMs = position;
                m_lastDialoguePosition = float(position) / 1000.0f;
            }
            else
            {
                m_lastDialoguePosition = 0.0f;
            }
            if (m_subtitles != nullptr)
                m_subtitles->Advance(step);
        }
    }
    muloQuillaneFocusObject::UpdateScreen();
}

void muloVideoFocusObject::RunFrame()
{
    // Holds back the base's whole frame while a started stream has not yet reported.
    if (!m_musicReady || !m_dialogueReady)
        return;
    muloQuillaneFocusObject::RunFrame();
}

// Drawn from back to front: video, movie, captions. Another order would let the full-screen video
// cover the rest.
void muloVideoFocusObject::RenderScreen()
{
    if (pmViewport* viewport = pmViewportStack_GetTop())
    {
        sgQuillane::BeginUIViewport(viewport);
        pmImmediate2D_SetProjectionMode(pmIm2DProjectionMode_UnitSquare);
        m_video->DrawFullScreen();
        sgQuillane::EndUIViewport(viewport);
    }
    muloQuillaneFocusObject::RenderScreen();
    if (m_subtitles != nullptr)
        m_subtitles->Render();
}

// ---------------------------------------------------------------------------
// The behaviour

muloVideoFocusObjectBehaviour::muloVideoFocusObjectBehaviour()
{
    // Calls the base directly because this class's own SetAttribute does not know "configuration"
    // and would drop it.
    muloQuillaneFocusObjectBehaviour::SetAttribute(crString("configuration"), crString("Briefing"));
}

// Names not listed here are ignored and are not passed on to the base.
void muloVideoFocusObjectBehaviour::SetAttribute(const crString& name, const crString& value)
{
    const char* key = name.c_str();
    if (std::strcmp(key, "animation") == 0)
        m_animation = value;
    else if (std::strcmp(key, "video") == 0)
        m_video = value;
    else if (std::strcmp(key, "dbPath") == 0)
        m_dbPath = value;
    else if (std::strcmp(key, "dbObject") == 0)
        m_dbObject = value;
    else if (std::strcmp(key, "waitForCaching") == 0)
        m_waitForCaching = IsTrue(value);
    else if (std::strcmp(key, "checkCompletion") == 0)
        m_checkCompletion = IsTrue(value);
    else if (std::strcmp(key, "endCommand") == 0)
        m_endCommand = value;
}

// Settles what to play and what to post afterwards. With no queue, or an item whose conditions
// fail, m_video keeps its earlier value and the choice keeps its default sound and skip settings.
// It changes m_video, m_endCommand and m_savedEndCommand, so the result depends on earlier
// activations.
muloVideoChoice muloVideoFocusObjectBehaviour::ChooseVideo()
{
    muloVideoChoice choice;
    const char* key = m_dbObject.empty() ? MetaValue("feCurrentMission") : m_dbObject.c_str();
    char path[fiMaxPath];
    crCStr_Format(path, sizeof(path), "%s/%s", m_dbPath.c_str(), key);
    muloVideoQueue* queue = dynamic_cast<muloVideoQueue*>(dbObjectManager::Instance()->FindObjectByPath(path));
    if (queue != nullptr)
    {
        const muloVideoQueueItem* item = queue->NextItem();
        if (item != nullptr && MissionsCompleted(*item) &&
            (!m_checkCompletion || std::strcmp(MetaValue("feLastMissionStatus"), "Complete") == 0))
        {
            m_video = item->FileName;
            choice.music = item->MusicPath;
            choice.dialogue = item->DialoguePath;
            choice.skippable = item->Skippable;
            // FileName "intro" with a language named "french" becomes "intro_french".
            if (item->IsLocalised)
            {
                char name[fiMaxPath];
                crCStr_Format(name, sizeof(name), "%s_%s", item->FileName.c_str(),
                              coLocalisedStrings_GetLanguageName().c_str());
                m_video = crString(name);
            }
        }
        // Read after NextItem, so it tells whether the item just taken was the queue's final one.
        choice.last = queue->GetNextIndex() == int32_t(queue->Videos.size());
        if (choice.last)
        {
            if (std::strcmp(MetaValue("feCurrentMission"), "sq072_01") == 0)
            {
                // Saved when nothing is kept yet: after earlier videos of the queue m_endCommand
                // holds the command back to this node, which must not replace the real one.
                if (m_savedEndCommand.empty())
                    m_savedEndCommand = m_endCommand;
                m_endCommand = crString("goto:PlaneSelect");
            }
            else if (!m_savedEndCommand.empty())
            {
                m_endCommand = m_savedEndCommand;
                m_savedEndCommand = crString("");
            }
        }
        else if (m_savedEndCommand.empty())
        {
            // For two videos and the end command "X": the first activation keeps "X" aside and
            // posts "goto:" with this node's name, so the node is entered again; the second finds
            // the last video and puts "X" back. With more videos, those in between leave both
            // values as they are.
            m_savedEndCommand = m_endCommand;
            char command[fiMaxPath];
            crCStr_Format(command, sizeof(command), "goto:%s",
                          GetOwner() != nullptr ? GetOwner()->GetName().c_str() : "");
            m_endCommand = crString(command);
        }
    }
    choice.video = m_video;
    choice.endCommand = m_endCommand;
    return choice;
}

void muloVideoFocusObjectBehaviour::OnActivate()
{
    // Kept in a member because the base calls CreateFocusObject with nothing but the size.
    m_choice = ChooseVideo();
    muloQuillaneFocusObjectBehaviour::OnActivate();  // the pool, then CreateFocusObject
    // Undoes the "goto:PlaneSelect" replacement once the screen is made; m_choice has its own copy
    // of the command, so this playing still ends there.
    if (m_choice.last && !m_savedEndCommand.empty())
    {
        m_endCommand = m_savedEndCommand;
        m_savedEndCommand = crString("");
    }
}

muloQuillaneFocusObject* muloVideoFocusObjectBehaviour::CreateFocusObject(float width, float height)
{
    // With nothing to play, the end command is posted at once and no screen is made.
    if (m_choice.video.empty())
    {
        muloVideo_PostEndCommand(GetOwner(), m_choice.endCommand.c_str());
        return nullptr;
    }
    return new muloVideoFocusObject(GetOwner(), m_choice, m_animation.c_str(), width, height, m_waitForCaching);
}

void muloVideoFocusObjectBehaviour::OnDeactivate()
{
    if (fwMetaValues* values = fwMetaValues::GetInstance())
    {
        coMemoryPools::PushPool(coMemoryPoolType_GlobalMetagame);
        // Leaving the node uses up the mission's status, so a queue with "checkCompletion" passes
        // again only after "Complete" has been set anew.
        values->SetMetaValue("feLastMissionStatus", "");
        coMemoryPools::PopPool(coMemoryPoolType_GlobalMetagame);
    }
    muloQuillaneFocusObjectBehaviour::OnDeactivate();
}

void muloVideoFocusObjectBehaviour::OnStop()
{
    muloQuillaneFocusObjectBehaviour::OnStop();
    // Forgets the video, so one chosen before the stop is not replayed when the next activation
    // finds no item to play.
    m_video = crString("");
}

void muloVideoFocusObject_RegisterBehaviour(utlObjectFactory_Base* factory)
{
    // Removing the name first lets this registration take the place of an earlier one.
    factory->UnregisterType(crString("VideoFocusObject"));
    factory->RegisterType(crString("VideoFocusObject"),
                          [](const utlObjectDefinition&) -> utlObject* { return new muloVideoFocusObjectBehaviour(); });
}
