/*
 * Shows a remote player's ace kill on this machine. Two network messages come in through the Apply
 * methods, which reject bad ones and pass the rest to the matching On methods. The activation
 * message slows time around the attacker and, when the local player is the victim, starts the
 * blur; state changes then offer or close the battle camera and bring time back to normal. The
 * slow-down lives in the clock's event slot indexed by the attacker's id. Ramps are worked out
 * from network time, so a message that arrives late joins its ramp part way.
 */
#include "AI/Sequences/AI_EnemyKillZone.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "AI/Sequences/AI_AceKillParams.h"
#include "AI/Sequences/AI_AceKillZoneManager.h"
#include "AI/Sequences/AI_BattleCamera.h"
#include "AI/World/AI_ComponentAccess.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Player/AI_PlayerAircraftEntity.h"
#include "AI/Player/AI_PlayerInput.h"
#include "Core/CO_TimeManager.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_ObjectType.h"
#include "Debugging/CR_Debug.h"
#include "Graphics/Scene/Cameras/GFX_FullScreenEffects.h"
#include "Metagame/State/ME_GameState.h"
#include "Tracing/CR_Log.h"
#include "UTL_ScreenSpace.h"

namespace
{
// The ace-kill parameters of this kind of game; null when missing.
const aiAceKillParams* Params()
{
    return aiAceKillParams_Find(aiNetwork_IsNetworkGame());
}

// A negative id gives null without asking the manager, so the -1 that LocalPlayerId returns
// without a game state can be passed straight in.
aiEntity* FindEntity(int32_t id)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    return manager != nullptr && id >= 0 ? manager->GetEntity(id) : nullptr;
}

// The entity exists and another machine drives it.
bool IsRemotePlayer(int32_t id)
{
    const aiEntity* entity = FindEntity(id);
    const auto* physics = entity != nullptr ? static_cast<const aiPhysics*>(aiEntity_GetPhysicsData(*entity)) : nullptr;
    return physics != nullptr && (physics->m_networkFlags & aiPhysicsNetworkFlag_Remote) != 0;
}

int32_t LocalPlayerId()
{
    const meGameState* state = meGameState::GetInstance();
    return state != nullptr ? state->GetPlayerEntityId() : -1;
}

bool IsScale(float value)
{
    return std::isfinite(value) && value >= 0.0f && value <= 1.0f;
}

// Copies the bits and does not convert the value: 1.0 becomes 0x3F800000, not 1.
uint32_t FloatWord(float value)
{
    uint32_t word = 0;
    std::memcpy(&word, &value, sizeof(word));
    return word;
}

// The entity's temporal event slot, or false (logged) when the clock has none for it.
bool HasEventSlot(const coTimeManager* clock, int32_t entityId)
{
    // The sign test has to come before the cast, which would turn -1 into a huge index.
    if (clock != nullptr && entityId >= 0 && uint32_t(entityId) < clock->GetEventCount())
        return true;
    crLog_Warning("aiEKZManager - no temporal event for entity %d\n", entityId);
    return false;
}

aiBattleCam* BattleCam()
{
    return aiBattleCam::GetInstance();
}
} // namespace

aiEKZManager::aiEKZManager()
{
    dbObjectManager* objects = dbObjectManager::GetInstance();
    dbNamedObject* object = objects != nullptr ? objects->FindObjectByPath(aiEKZParameters_Path) : nullptr;
    // The type is checked before the static_cast below, which checks nothing itself.
    if (object == nullptr || object->GetObjectType() == nullptr ||
        !object->GetObjectType()->IsA(aiEKZParameters::GetStaticObjectType()))
    {
        crDebug_FatalError("Unable to load data from database: %s", aiEKZParameters_Path);
        return;
    }
    m_parameters = static_cast<const aiEKZParameters*>(object);
}

aiEKZManager::~aiEKZManager() = default;

// The result tells whether the message was accepted, not whether a sequence started on this
// machine; OnAceKillActivated reports that.
bool aiEKZManager::ApplyAceKillActivated(const aiEKZActivatedMessage& message)
{
    if (FindEntity(message.victimId) == nullptr || !IsRemotePlayer(message.attackerId) ||
        !IsScale(message.minimumScale) || !std::isfinite(message.startTime))
    {
        crLog_Warning("NV_AceKillActivated ignored: attacker %d, victim %d, minimum %f\n", message.attackerId,
                      message.victimId, double(message.minimumScale));
        return false;
    }
    OnAceKillActivated(message);
    return true;
}

bool aiEKZManager::ApplyAceKillStateChange(const aiEKZStateChangeMessage& message)
{
    // The state number is not tested here. An unknown one passes, then is logged and dropped by
    // the switch in OnAceKillStateChange.
    if (!IsRemotePlayer(message.attackerId) || message.targetType < 0 || message.targetType >= cnAKZTargetType_Count ||
        !IsScale(message.minimumScale) || !std::isfinite(message.startTime))
    {
        crLog_Warning("NV_AceKillStateChange ignored: attacker %d, state %d, target type %d, minimum %f\n",
                      message.attackerId, message.state, message.targetType, double(message.minimumScale));
        return false;
    }
    OnAceKillStateChange(message);
    return true;
}

// Only the victim's own machine starts the sequence, but the attacker's time event is set whoever
// the victim is. The result is true only when the sequence started.
bool aiEKZManager::OnAceKillActivated(const aiEKZActivatedMessage& message)
{
    bool started = false;
    if (m_state == 0 && message.victimId == LocalPlayerId())
        started = Start(message.attackerId);

    const float minimum = message.minimumScale;
    const aiAceKillParams* params = Params();
    const float duration = params != nullptr ? params->SwitchToAKZCameraTime : 0.0f;
    coTemporalEvent event = coTemporalEvent_Default;
    event.target = minimum;
    // A zero switch time reaches the minimum at once.
    event.rate = duration > 0.0f ? -((1.0f - minimum) / duration) : 0.0f;
    event.type = message.eventType;
    if (message.eventType == 0)
    {
        event.ids[0] = message.attackerId;
        event.ids[1] = message.victimId;
    }
    else if (message.eventType == 1)
    {
        // The event's ids and values are integer words, so the radii and the centre are stored as
        // raw float bits, and a reader must copy the bits back.
        event.ids[0] = int32_t(FloatWord(params != nullptr ? params->BubbleInnerRadius : 0.0f));
        event.ids[1] = int32_t(FloatWord(params != nullptr ? params->BubbleOuterRadius : 0.0f));
        for (int32_t i = 0; i < 3; ++i)
            event.values[i] = FloatWord(message.bubbleCentre[i]);
    }
    else
        crLog_Error("Invalid temporal event type %d!", int(message.eventType));

    const float now = ngTimeManager::GetNetworkTime();
    // A start time still ahead of the local network clock counts as zero elapsed. Without the max
    // the scale would begin above 1.
    const float elapsed = std::max(now, message.startTime) - message.startTime;
    // With a minimum of 0.2 and a switch time of 2 seconds the rate is -0.4 per second: a message
    // 1 second old starts at 0.6, and one 3 seconds old gives -0.2, which the clamp below raises
    // to 0.2.
    const float scale = duration > 0.0f ? event.rate * elapsed + 1.0f : minimum;
    event.scale = std::max(std::min(scale, 1.0f), minimum);

    coTimeManager* clock = coTimeManager::GetInstance();
    if (HasEventSlot(clock, message.attackerId))
        clock->SetEvent(uint32_t(message.attackerId), event);
    return started;
}

// Refuses while the local player's own ace kill is busy or a sequence is already under way. The
// bombing view is left before the blur goes on.
bool aiEKZManager::Start(int32_t attackerId)
{
    const aiAceKillZoneManager* aceKill = aiAceKillZoneManager::GetInstance();
    if ((aceKill != nullptr && !aceKill->IsIdle()) || m_state != 0)
        return false;
    if (aiPlayerAircraftEntity* player = aiPlayerInput::GetPlayer(); player != nullptr && player->m_input != nullptr)
        if (player->m_input->IsBombingMode())
            player->m_input->LeaveBombingView();
    m_attacker = attackerId;
    gfxFullScreenEffects_SetRadialBlur(0.1f, 0.3f, 0.1f, 0.5f, 0.5f);
    gfxFullScreenEffects_SetBlurMode(gfxBlurMode_RadialBlur);
    return true;
}

// Clears the sequence state and the blur but leaves the clock alone; the time scale comes back
// through a state change message.
void aiEKZManager::EndSequence(bool)
{
    m_state = 0;
    m_attacker = -1;
    gfxFullScreenEffects_SetBlurMode(gfxBlurMode_None);
}

// States 1 and 2 touch only the battle camera, and only for the victim. State 4 ramps time back
// and stops there, while 3, 5 and 6 ramp back and also run the common end.
void aiEKZManager::OnAceKillStateChange(const aiEKZStateChangeMessage& message)
{
    const bool onLocalPlayer = message.victimId == LocalPlayerId();
    aiBattleCam* battleCam = BattleCam();
    const float minimum = message.minimumScale;
    // The ramp back to normal time over a duration; a zero duration lands at once.
    auto rampBack = [&](float duration) {
        // From a minimum of 0.25 over 3 seconds the rate is 0.25 per second. With no duration, a
        // rate of 0 and a starting scale of 1 give normal time without dividing by zero.
        if (duration > 0.0f)
            SetAttackerTimeScale(message.attackerId, message.startTime, (1.0f - minimum) / duration, minimum);
        else
            SetAttackerTimeScale(message.attackerId, message.startTime, 0.0f, 1.0f);
        gfxFullScreenEffects_SetBlurMode(gfxBlurMode_None);
    };
    switch (message.state)
    {
    case 1:
        if (onLocalPlayer && battleCam != nullptr)
            battleCam->OfferBattleCam(FindEntity(message.attackerId));
        return;
    case 2:
        if (onLocalPlayer && battleCam != nullptr && battleCam->GetState() == aiBattleCamState_Active)
            battleCam->LeaveBattleCam();
        return;
    case 4:
    case 5:
        m_targetType = message.targetType;
        {
            // The length of the ramp depends on the kind of target; a type without parameters gets
            // zero and returns to normal time at once.
            const aiAceKillTargetTypeParams* type = aiAceKillParams_FindType(message.targetType);
            rampBack(type != nullptr ? type->SlowMotionSuccessDuration : 0.0f);
        }
        // State 4 keeps the attacker, the battle camera and the ace-kill overlay as they are.
        if (message.state == 4)
            return;
        break;
    case 3:
    case 6:
        rampBack(Params() != nullptr ? Params()->SwitchFromAKZCameraTime : 0.0f);
        break;
    default:
        crLog_Error("Invalid Ace Kill state %d!", int(message.state));
        return;
    }
    // The common end of states 3, 5 and 6.
    if (message.attackerId == m_attacker)
        m_attacker = -1;
    if (battleCam != nullptr && battleCam->GetState() == aiBattleCamState_Active)
        battleCam->LeaveBattleCam();
    gfxFullScreenAKZ_SetCentre(maVector3D(0.0f, 0.0f, 0.0f));
    gfxFullScreenAKZ_SetOpacity(0.0f);
}

// Works out where the ramp should be now. With a start time of 10, a rate of 0.25 and a minimum of
// 0.25, the scale is 0.5 at time 11 and reaches 1 at time 13, where the clamp holds it.
void aiEKZManager::SetAttackerTimeScale(int32_t entityId, float startTime, float rate, float minimum)
{
    const float now = ngTimeManager::GetNetworkTime();
    const float scale = std::clamp((std::max(now, startTime) - startTime) * rate + minimum, 0.0f, 1.0f);
    coTimeManager* clock = coTimeManager::GetInstance();
    if (HasEventSlot(clock, entityId))
        clock->SetEventScale(uint32_t(entityId), scale, rate, 1.0f);
}

void aiEKZManager::UpdatePlayerScreenPosition()
{
    const aiEntity* player = FindEntity(LocalPlayerId());
    const auto* physics = player != nullptr ? static_cast<const aiPhysics*>(aiEntity_GetPhysicsData(*player)) : nullptr;
    // Without a player or its physics data the last stored position stays.
    if (physics == nullptr)
        return;
    maVector2D screen(0.0f, 0.0f);
    utlScreenSpace_WorldToScreen(physics->m_trajectory.m_position, &screen);
    // The position is stored as an offset from 0.5, so a screen x of 0.75 becomes 0.25 and one of
    // 0.25 becomes -0.25.
    m_playerScreenX = screen.x - 0.5f;
    m_playerScreenY = screen.y - 0.5f;
}
