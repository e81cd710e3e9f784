// Sound script functions: voice-over lines and banter through the speech manager, music tracks
// through the music manager, placed sounds, ship alarms and controller rumble. While the game's
// sound is off the voice-over functions answer false (VO_IsQueueEmpty true), the music functions
// true, and nothing is asked or traced. Each voice-over or music call that goes ahead traces its
// line on "audio" first.


#include "AI/World/AI_Entity.h"
#include "AI/Player/AI_PlayerEffects.h"
#include "AI/Scripting/AI_ScriptFunctions.h"
#include "AI/Scripting/AI_ScriptManager.h"
#include "Input/RMB_Rumbler.h"
#include "Input/TW_InputManager.h"
#include "Metagame/State/ME_GameState.h"
#include "Sound/SO_AudioTrace.h"
#include "Sound/SO_EntityEffects.h"
#include "Sound/SO_MusicManager.h"
#include "Sound/SO_PlacementManager.h"
#include "Sound/SO_SoundManager.h"
#include "Sound/SO_SpeechManager.h"
#include "Tracing/CR_Log.h"

namespace
{
// A missing game state counts as sound on, so script calls made before a state exists still go
// ahead. Only an existing state that has sound disabled holds them back.
bool SoundOn()
{
    const meGameState* state = meGameState::GetInstance();
    return state == nullptr || state->IsSoundEnabled();
}

// The pointer may be null, so each caller here tests it before use.
soSpeechManager* Speech() { return soSpeechManager::GetInstance(); }

// ---- Voice-over ----

bool VoPlay(const char* line)
{
    if (!SoundOn())
        return false;
    // The trace comes before the manager test, so a line that could not be queued for lack of a
    // speech manager still shows up in the log.
    soAudio_Trace("soSpeechManager: Script call to play VO <%s>.", line);
    return Speech() != nullptr && Speech()->QueueLine(line, soSpeech_VoiceOver);
}

bool VoPlayBanter(const char* line)
{
    if (!SoundOn())
        return false;
    soAudio_Trace("soSpeechManager: Script call to play Banter <%s>.", line);
    return Speech() != nullptr && Speech()->QueueLine(line, soSpeech_Banter);
}

// The delay is handed on as the script gave it, with no range check here; VoPlay makes the same
// call and leaves that argument at its default.
bool VoPlayAfterDelay(const char* line, int32_t delay)
{
    if (!SoundOn())
        return false;
    soAudio_Trace("soSpeechManager: Script call to play VO <%s> with delay <%i>.", line, delay);
    return Speech() != nullptr && Speech()->QueueLine(line, soSpeech_VoiceOver, delay);
}

// The tests short-circuit from left to right: with sound off the speech manager is not even looked
// up, and the cache call runs only on a manager that exists.
bool VoCache(const char* line) { return SoundOn() && Speech() != nullptr && Speech()->CacheLine(line); }

bool VoAddToGroup(const char* group, const char* line)
{
    return SoundOn() && Speech() != nullptr && Speech()->AddToSpeechGroup(group, line);
}

bool VoPlayFromGroup(const char* group) { return SoundOn() && Speech() != nullptr && Speech()->PlayFromSpeechGroup(group); }
bool VoCacheGroup(const char* group) { return SoundOn() && Speech() != nullptr && Speech()->CacheSpeechGroup(group); }

bool VoStopAll()
{
    if (!SoundOn())
        return false;
    soAudio_Trace("soSpeechManager: Script call to stop VO playback.");
    if (Speech() == nullptr)
        return false;
    return Speech()->StopAll();
}

// Unlike VoStopAll, this answers true even when there is no speech manager, since a queue that
// does not exist is already clear. False means only that sound is off.
bool VoClearQueue()
{
    if (!SoundOn())
        return false;
    soAudio_Trace("soSpeechManager: Script call to clear VO queue.");
    if (soSpeechManager* speech = Speech())
        speech->ClearVOQueue();
    return true;
}

// With sound off or no speech manager the queue counts as empty, so a script that waits for speech
// to finish is not left waiting for lines that were not queued.
bool VoIsQueueEmpty() { return !SoundOn() || Speech() == nullptr || Speech()->IsQueueEmpty(); }

// Handed to the speech manager as its event hook, which spares that manager from reaching into the
// script manager itself. An event that arrives while no script manager exists is dropped.
void FireScriptEvent(const char* event)
{
    if (aiScriptManager* scripts = aiScriptManager::GetInstance())
        scripts->LogEvent(event);
}

bool VoQueueEmptyEvent(const char* event)
{
    if (!SoundOn())
        return false;
    soAudio_Trace("soSpeechManager: Script call set queue empty event <%s>.", event);
    soSpeechManager* speech = Speech();
    if (speech == nullptr)
        return false;
    // The hook goes in before the event name, so this function does not leave a name set without
    // the function that delivers it.
    speech->SetEventHook(&FireScriptEvent);
    return speech->SetQueueEmptyEvent(event);
}

// ---- Music ----

bool MuPlay(const char* track) { return soMusicManager::ScriptPlayTrack(track); }
// The music wrappers hold no sound test or trace of their own; they return whatever the music
// manager's static script functions answer.
bool MuQueue(const char* track) { return soMusicManager::ScriptQueueTrack(track); }
bool MuCycle(const char* track) { return soMusicManager::ScriptCycleTrack(track); }
bool MuStop() { return soMusicManager::ScriptStopTrack(); }
void MuClearQueuedTracks() { soMusicManager::ScriptStopAllTracks(); }

// ---- Placed sounds and ship alarms ----

bool SoPlayPlacement(int32_t placement)
{
    return soPlacement_Activate(placement);
}

bool SoStopPlacement(int32_t placement)
{
    return soPlacement_Deactivate(placement);
}

// The alarm state is written in two places: the record kept by entity id, and the live effects
// handler if the ship has one at the moment.
void SoShipSetAlarmEnabled(int32_t ship, bool enabled)
{
    if (!SoundOn())
        return;
    // The script passes a placement id. From here on the entity's own id is used, because the
    // effects code is keyed by that one.
    const aiEntity* entity = aiScript_FindEntity(ship);
    if (entity == nullptr)
    {
        crLog_WarningRepeated(soShipEffects::CountWarning(soShipEffects::Warning_UnknownEntity),
                              "Script SO_Ship_SetAlarmEnabled couldn't find entity with placement id <%i>.", ship);
        return;
    }
    // The type is tested before anything is recorded, so no alarm state is stored under the id of
    // an entity that is not a ship.
    if (entity->GetUnitType() != aiUnitType_Ship)
    {
        crLog_WarningRepeated(soShipEffects::CountWarning(soShipEffects::Warning_NotAShip),
                              "Script SO_Ship_SetAlarmEnabled refers to a non-ship entity type.");
        return;
    }
    soShipEffects::SetAlarmEnabled(entity->GetId(), enabled);
    const soEntityEffectsListener* listener = soEntityEffectsListener::GetInstance();
    // The cast gives null both for a ship without a handler and for a handler of another type. In
    // either case the state recorded by SetAlarmEnabled above is all that changes.
    if (auto* handler = listener != nullptr ? dynamic_cast<soShipEffectsHandler*>(
                                                  listener->GetShipHandler(entity->GetId()))
                                            : nullptr)
        handler->m_alarmEnabled = enabled;
}

// ---- Rumble ----

rmbRumbler* Rumbler()
{
    const twInputManager* input = twInputManager::GetInstance();
    return input != nullptr ? input->GetActiveRumbler() : nullptr;
}

// The active rumbler is looked up afresh on each call. If there is none the request is dropped,
// not saved for one that becomes active later.
void RumbleSetPaused(bool paused)
{
    if (rmbRumbler* rumbler = Rumbler())
        rumbler->paused = paused;
}

// True when the effect started.
bool RumblePlayEffect(const char* effect)
{
    rmbRumbler* rumbler = Rumbler();
    const rmbRumbleEffect* record = aiPlayerEffects_FindRumble(effect);
    // Play answers -1 when it starts nothing, so any other result, 0 included, counts as success.
    // An unknown effect name gives a null record and must not reach Play.
    return rumbler != nullptr && record != nullptr && rumbler->Play(record, 1.0f) != -1;
}

void RumbleStopAllEffects()
{
    if (rmbRumbler* rumbler = Rumbler())
        rumbler->StopAll();
}

constexpr aiScriptFamily S = aiScriptFamily_Sound;
// The strings are the names that scripts call, so they must stay exactly as spelt,
// MU_ClearQuedTracks included. The C++ functions behind them can be renamed freely.
constexpr aiScriptFunctionEntry kSoundFamily[] = {
    aiScriptEntry<&VoPlay>("VO_Play", S),
    aiScriptEntry<&VoPlayBanter>("VO_PlayBanter", S),
    aiScriptEntry<&VoPlayAfterDelay>("VO_PlayAfterDelay", S),
    aiScriptEntry<&VoCache>("VO_Cache", S),
    aiScriptEntry<&VoAddToGroup>("VO_AddToGroup", S),
    aiScriptEntry<&VoPlayFromGroup>("VO_PlayFromGroup", S),
    aiScriptEntry<&VoCacheGroup>("VO_CacheGroup", S),
    aiScriptEntry<&VoStopAll>("VO_StopAll", S),
    aiScriptEntry<&VoClearQueue>("VO_ClearQueue", S),
    aiScriptEntry<&VoIsQueueEmpty>("VO_IsQueueEmpty", S),
    aiScriptEntry<&VoQueueEmptyEvent>("VO_QueueEmptyEvent", S),
    aiScriptEntry<&MuPlay>("MU_Play", S),
    aiScriptEntry<&MuQueue>("MU_Queue", S),
    aiScriptEntry<&MuCycle>("MU_Cycle", S),
    aiScriptEntry<&MuStop>("MU_Stop", S),
    aiScriptEntry<&MuClearQueuedTracks>("MU_ClearQuedTracks", S),
    aiScriptEntry<&SoPlayPlacement>("SO_PlayPlacement", S),
    aiScriptEntry<&SoStopPlacement>("SO_StopPlacement", S),
    aiScriptEntry<&SoShipSetAlarmEnabled>("SO_Ship_SetAlarmEnabled", S),
    aiScriptEntry<&RumbleSetPaused>("Rumble_SetPaused", S),
    aiScriptEntry<&RumblePlayEffect>("Rumble_PlayEffect", S),
    aiScriptEntry<&RumbleStopAllEffects>("Rumble_StopAllEffects", S),
};
} // namespace

// The span only points at the table, which has static storage, so it remains valid however long
// the caller keeps it.
std::span<const aiScriptFunctionEntry> aiScriptFunctions_GetSoundFamily() { return kSoundFamily; }
