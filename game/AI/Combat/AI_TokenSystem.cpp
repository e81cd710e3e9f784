/*
 * Limits who may attack or defend against whom by handing out tokens on a target. A token is
 * recorded twice, as the target's id in the requester's held slots and as the requester's id in
 * the target's onMe slots, and both sides have to change together. Calls posted through
 * aiTokenInvoke are replayed by HandleTokenProc: releases and defend requests act at once, while
 * attack requests are scored and queued. Update reads the pipe first and then grants the queue,
 * lowest score first. PrepareForMission sizes the queue and the pipe; after ReleaseMissionStorage
 * the capacity is zero and attack requests are refused until the next preparation.
 */
#include "AI/Combat/AI_TokenSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "AI/World/AI_ComponentAccess.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/World/AI_EntityModify.h"
#include "AI/Decisions/AI_LogicProperties.h"
#include "AI/Decisions/AI_LogicPropertiesArchive.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Scripting/AI_RemoteCalls.h"
#include "AI/Combat/AI_Tokens.h"
#include "AI/Events/EV_EventQueue.h"
#include "DevSupport/Messages/DS_DebugMessage.h"
#include "Maths/MA_Scalar.h"
#include "Tracing/CR_Log.h"

namespace
{
// Null for a negative id or while there is no entity manager, so -1 can stand for "nobody"
// throughout.
aiEntity* EntityOf(int32_t id)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    return manager != nullptr && id >= 0 ? manager->GetEntity(id) : nullptr;
}

// Passes null through, so that TokensOf(EntityOf(id)) needs a single null check for a missing
// entity and a missing record alike.
aiTokens* TokensOf(const aiEntity* entity)
{
    return entity != nullptr ? static_cast<aiTokens*>(aiEntity_GetTokensData(*entity)) : nullptr;
}

int32_t PlayerId()
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    return manager != nullptr ? manager->GetPlayerEntityId() : -1;
}

int32_t PlacementIdOf(const aiEntity* entity)
{
    return entity != nullptr ? entity->GetPlacementID() : -1;
}

// The type indexes the maximum, held and onMe arrays, so it has to pass here before it is used as
// a subscript.
bool ValidType(int32_t type)
{
    return type == aiTokenType_Attack || type == aiTokenType_Defend;
}

// There is no client side of network play yet: this machine is never a client in play.
bool IsNetworkClientInPlay()
{
    return false;
}

void RaiseTokenEvent(int32_t requester, int32_t target, int32_t type, aiTokenEventKind kind)
{
    if (!IsNetworkClientInPlay())
        return;
    evEvent_TokenRequest event;
    event.requesterId = requester;
    event.targetId = target;
    event.attack = type == aiTokenType_Attack ? 1 : 0;
    event.action = kind;
    evEventManager_RaiseEvent(26, &event);
}

// The requester's experience level from its logic properties; -1 when it has none.
int32_t ExperienceOf(const aiEntity& entity)
{
    const aiLogicHead* logic = static_cast<const aiLogicHead*>(aiEntity_GetComponentData(entity, aiEntityComponentType_Logic));
    const aiLogicPropertiesArchive* archive = aiLogicPropertiesArchive::GetInstance();
    // The index is compared with aiLogicProperties_NoIndex before the archive is asked for the
    // entry.
    if (logic == nullptr || archive == nullptr || logic->propertiesIndex == aiLogicProperties_NoIndex)
        return -1;
    const aiLogicProperties* properties = archive->GetEntry(logic->propertiesIndex);
    return properties != nullptr ? int32_t(properties->ExpLevel) : -1;
}

// A level within Boss to Rookie costs 0.2 per step, so level 3 gives 0.6; a level outside that
// range costs the full 1.0. Lower scores are served first, so a small level helps the requester.
float ExperienceTerm(int32_t level)
{
    return level >= aiExperienceLevel_Boss && level <= aiExperienceLevel_Rookie ? 0.2f * float(level) : 1.0f;
}

// Angle in degrees between a unit vector and the nose of an orientation, over 180.
float AngleTerm(const maQuaternion& orientation, const maVector3D& direction)
{
    maVector3D nose;
    // The nose is the local +Z axis turned into world space. At a right angle to the direction the
    // dot product is 0, the angle 90 degrees and the term 0.5; straight along it the term is 0,
    // straight away from it 1.
    maQuaternion_RotateVector(&nose, orientation, maVector3D(0.0f, 0.0f, 1.0f));
    const float dot = nose.x * direction.x + nose.y * direction.y + nose.z * direction.z;
    return maRadiansToDegrees(maFastArcCos(dot)) / 180.0f;
}

// NaN sorts after every number so that the order stays strict.
bool Before(const aiTokenReservation& a, const aiTokenReservation& b)
{
    const bool aNan = std::isnan(a.score);
    const bool bNan = std::isnan(b.score);
    // Exactly one score is NaN here: a goes first only if b is the NaN. Without this, comparisons
    // with NaN would break the ordering std::sort requires.
    if (aNan != bNan)
        return bNan;
    if (!aNan && a.score != b.score)
        return a.score < b.score;
    // Equal scores, or two NaNs, fall back to the lower requester id and then the lower target id,
    // so the grant order does not depend on the order of arrival.
    if (a.requester != b.requester)
        return a.requester < b.requester;
    return a.target < b.target;
}

// Sends one 32-bit answer; ivResult_None means that nobody is waiting for it.
void Answer(ivResult result, int32_t value)
{
    if (result != ivResult_None)
        ivResult_Send(ivResults_GetGameRegistry(), result, &value, sizeof(value));
}

aiReplayCounts ReceiveTokenPipe(vnPipe* pipe)
{
    aiTokenSystem* system = aiTokenSystem::GetInstance();
    // Without a system the replay gets an empty id range (1 to 0) and a handler that accepts
    // nothing, so no token call is carried out.
    if (system == nullptr)
        return aiReplayProcRange(
            pipe, 1, 0, [](uint32_t, uint32_t, ivResult, vnReceivePipe*, void*) { return false; }, nullptr);
    return system->ReadInvokePipe(pipe);
}

// Carries out one posted call and returns whether its id was known. The two words come in the
// order in which Post wrote them: requester and target, or entity and type for the first-holder
// query.
bool HandleTokenProc(uint32_t id, uint32_t, ivResult result, vnReceivePipe* in, void* user)
{
    aiTokenSystem& system = *static_cast<aiTokenSystem*>(user);
    // Words that the read does not fill stay -1, which EntityOf turns into null, so an incomplete
    // call finds no entity.
    int32_t words[2] = {-1, -1};
    vnReceivePipe_Read(in, words, sizeof(words));
    switch (id)
    {
    // The result handle goes into the queue with the request, because a queued attack request is
    // answered only in the grant pass. The defend request and the holder query below are answered
    // on the spot.
    case aiTokenProc_ReserveAttack: system.ReserveAttackToken(result, words[0], words[1]); return true;
    case aiTokenProc_ReleaseAttack: system.ReleaseToken(words[0], words[1], aiTokenType_Attack); return true;
    case aiTokenProc_RequestDefend:
        Answer(result, system.RequestToken(words[0], words[1], aiTokenType_Defend));
        return true;
    case aiTokenProc_ReleaseDefend: system.ReleaseToken(words[0], words[1], aiTokenType_Defend); return true;
    case aiTokenProc_FirstHolder: Answer(result, system.GetFirstTokenHolder(words[0], words[1])); return true;
    default: return false;
    }
}

// Empties the slots; the record of each id in them drops self through drop (the other side of
// the token).
void EmptySlots(uint32_t* slots, uint32_t count, int32_t type, int32_t self,
                bool (*drop)(aiTokens& record, int32_t type, int32_t id))
{
    for (uint32_t i = 0; i < count; ++i)
    {
        if (slots[i] == aiTokens_Empty)
            continue;
        // The other entity may be gone or have no record; the slot is emptied all the same.
        if (aiTokens* other = TokensOf(EntityOf(int32_t(slots[i]))))
            drop(*other, type, self);
        slots[i] = aiTokens_Empty;
    }
}

template <class... Words>
void Post(uint32_t id, ivResult result, Words... words)
{
    // The braces reject narrowing, so the arguments must fit int32_t as they are. Their order here
    // is the order HandleTokenProc reads.
    const int32_t payload[] = {words...};
    ivInvoke_Post(ivInvokeTarget_TokenSystem, id, payload, sizeof(payload), result);
}
} // namespace

// Tells apart the reasons for having no free token, so that ReportFreeTokenState can speak up for
// a missing record or a zero maximum and stay silent when the entity is missing or its slots are
// merely full.
aiTokenSystem::FreeTokenState aiTokenSystem::GetFreeTokenState(int32_t target, int32_t type) const
{
    const aiEntity* entity = EntityOf(target);
    if (entity == nullptr || !ValidType(type))
        return FreeToken_NoEntity;
    const aiTokens* tokens = TokensOf(entity);
    if (tokens == nullptr)
        return FreeToken_NoRecord;
    if (tokens->maximum[type] == 0)
        return FreeToken_NoneEver;
    // The maximum may exceed the slots that exist, so it is capped before the scan. With a maximum
    // of 2, only slots 0 and 1 count, whatever the array could hold.
    const uint32_t used = std::min(tokens->maximum[type], aiTokens_OnMeSlots);
    for (uint32_t i = 0; i < used; ++i)
        if (tokens->onMe[type][i] == aiTokens_Empty)
            return FreeToken_Free;
    return FreeToken_Full;
}

void aiTokenSystem::ReportFreeTokenState(FreeTokenState state, int32_t target, int32_t type, int32_t asker) const
{
    if (state != FreeToken_NoRecord && state != FreeToken_NoneEver)
        return;
    // The test for -1 matters when there is no player: PlayerId is then -1 too, and an unknown
    // asker would otherwise pass for the player and go unreported.
    if (asker == PlayerId() && asker != -1)
        return;
    const int32_t placement = PlacementIdOf(EntityOf(target));
    if (state == FreeToken_NoRecord)
        dsReportError("script", "Someone is trying to get a %s token on %d, but he has no aiToken component (is he "
                                "dead?)\n",
                      aiTokenType_Name(type), placement);
    else
        dsReportError("script", "Someone is trying to get a %s token on %d, but they will fail, as he has no tokens "
                                "(EVER)\n",
                      aiTokenType_Name(type), placement);
}

// Only a query: no slot is taken, so a later RequestToken can still be refused if somebody else
// gets there first.
bool aiTokenSystem::HasFreeToken(int32_t target, int32_t type, int32_t asker) const
{
    const FreeTokenState state = GetFreeTokenState(target, type);
    ReportFreeTokenState(state, target, type, asker);
    return state == FreeToken_Free;
}

// Looks at the holder's side of the token, so the target's record is not needed.
bool aiTokenSystem::HoldsTokenOn(int32_t holder, int32_t target, int32_t type) const
{
    const aiTokens* tokens = TokensOf(EntityOf(holder));
    return tokens != nullptr && aiTokens_HoldsOn(*tokens, type, target);
}

bool aiTokenSystem::HoldsAnyToken(int32_t entity, int32_t type) const
{
    const aiTokens* tokens = TokensOf(EntityOf(entity));
    return tokens != nullptr && aiTokens_HoldsAny(*tokens, type);
}

// Returns 1 when the token is granted and 0 when it is refused. It needs a record on both
// entities, a free held slot of the requester and a free onMe slot of the target. An existing
// token between the two is not looked for, so a repeated request is handled like a new one.
int32_t aiTokenSystem::RequestToken(int32_t requester, int32_t target, int32_t type)
{
    const aiEntity* asker = EntityOf(requester);
    const aiEntity* wanted = EntityOf(target);
    aiTokens* mine = TokensOf(asker);
    aiTokens* theirs = TokensOf(wanted);
    if (mine == nullptr || theirs == nullptr || !ValidType(type))
        return 0;
    const bool player = requester == PlayerId() && requester != -1;
    // A zero maximum is reported as a script error, except for the player, whose request is
    // refused silently.
    if (theirs->maximum[type] == 0)
    {
        if (!player)
            dsReportError("script", "%d is trying to get a %s token on %d, but they will fail, as he has no tokens "
                                    "(EVER)\n",
                          PlacementIdOf(asker), aiTokenType_Name(type), PlacementIdOf(wanted));
        return 0;
    }
    const uint32_t used = std::min(theirs->maximum[type], aiTokens_OnMeSlots);
    // The player always gets a token: every holder of this type gives its token up.
    if (player)
        EmptySlots(theirs->onMe[type], used, type, target, aiTokens_DropHeld);
    uint32_t* held = std::find(std::begin(mine->held[type]), std::end(mine->held[type]), aiTokens_Empty);
    if (held == std::end(mine->held[type]))
        return 0;
    // Both slots are found before either is written, so a refusal never leaves a token recorded on
    // one side only.
    uint32_t* onMe = std::find(theirs->onMe[type], theirs->onMe[type] + used, aiTokens_Empty);
    if (onMe == theirs->onMe[type] + used)
        return 0;
    *onMe = uint32_t(requester);
    *held = uint32_t(target);
    if (type == aiTokenType_Attack)
        aiEntityModify::RecordAttacker(target, requester);
    RaiseTokenEvent(requester, target, type, aiTokenEventKind_Granted);
    return 1;
}

// Both records must be found; otherwise neither side is changed.
void aiTokenSystem::ReleaseToken(int32_t requester, int32_t target, int32_t type)
{
    aiTokens* mine = TokensOf(EntityOf(requester));
    aiTokens* theirs = TokensOf(EntityOf(target));
    if (mine != nullptr && theirs != nullptr)
    {
        aiTokens_DropHeld(*mine, type, target);
        aiTokens_DropHolder(*theirs, type, requester);
    }
    RaiseTokenEvent(requester, target, type, aiTokenEventKind_Released);
}

// Clears the entity out of the token system in both roles: the tokens it holds on others and the
// tokens others hold on it.
void aiTokenSystem::ReleaseAllTokens(int32_t entity)
{
    // Noted before the record is looked up, so an entity without tokens is listed too. The list is
    // emptied in ReleaseMissionStorage.
    released.push_back(entity);
    aiTokens* tokens = TokensOf(EntityOf(entity));
    for (int32_t type = 0; type < aiTokenType_Count; ++type)
    {
        if (tokens != nullptr)
        {
            // The drop functions are crossed on purpose: a target in the held slots must forget
            // this entity as a holder, while a holder in the onMe slots must forget it as a
            // target.
            EmptySlots(tokens->held[type], aiTokens_HeldSlots, type, entity, aiTokens_DropHolder);
            EmptySlots(tokens->onMe[type], std::min(tokens->maximum[type], aiTokens_OnMeSlots), type, entity,
                       aiTokens_DropHeld);
        }
        RaiseTokenEvent(entity, -1, aiTokenType_Attack, aiTokenEventKind_AllReleased);
    }
}

int32_t aiTokenSystem::GetFirstTokenHolder(int32_t entity, int32_t type) const
{
    const aiTokens* tokens = TokensOf(EntityOf(entity));
    return tokens != nullptr ? aiTokens_FirstHolder(*tokens, type) : -1;
}

// Weighted mean of four terms, where lower is better because the grant pass sorts upwards.
// Dividing by the sum of the weights keeps the scale when a weight is changed; if the weights add
// up to zero, the score is 0.
float aiTokenSystem::Score(const aiTokenScoreInput& input) const
{
    const maVector3D d(input.targetPosition.x - input.requesterPosition.x,
                       input.targetPosition.y - input.requesterPosition.y,
                       input.targetPosition.z - input.requesterPosition.z);
    const float s = d.x * d.x + d.y * d.y + d.z * d.z;
    const float distance = std::sqrt(s);
    float range = 1.0f;
    const float band = MaxTokenRange - MinTokenRange;
    // Inside the band the term runs from 0 at the near edge to 1 at the far edge: with a band of
    // 100 to 1100, a distance of 600 gives 0.5. Nearer or farther than the band it stays at 1, the
    // worst value. The comparison uses squares, and its negated form lets a NaN distance through
    // into the score, which then sorts last.
    if (!(s < MinTokenRange * MinTokenRange || s > MaxTokenRange * MaxTokenRange))
        range = band > 0.0f ? (distance - MinTokenRange) / band : 0.0f;
    // On the target's position there is no direction: both angle terms are 0.
    float toTarget = 0.0f;
    float fromTarget = 0.0f;
    if (distance > 0.0f)
    {
        const maVector3D n(d.x / distance, d.y / distance, d.z / distance);
        // 0 when the requester's nose points straight at the target, 1 when it points straight
        // away.
        toTarget = AngleTerm(input.requesterOrientation, n);
        // The reversed direction runs from the target back to the requester, so this term is 0
        // when the target faces the requester. A head-on pair therefore scores best on both
        // angles.
        fromTarget = AngleTerm(input.targetOrientation, maVector3D(-n.x, -n.y, -n.z));
    }
    const float experience = ExperienceTerm(input.experienceLevel);
    const float weights = RangeWeight + ToTargetWeight + FromTargetWeight + ExperienceWeight;
    const float sum = RangeWeight * range + ToTargetWeight * toTarget + FromTargetWeight * fromTarget +
                      ExperienceWeight * experience;
    return weights != 0.0f ? sum / weights : 0.0f;
}

// The queue never grows past the capacity reserved in PrepareForMission, so push_back does not
// reallocate during a mission.
bool aiTokenSystem::AddReservation(const aiTokenReservation& reservation)
{
    if (m_reservationCapacity == 0 || m_reservations.size() >= m_reservationCapacity)
    {
        crLog_Warning("Out of space to reserve Attack Token Requests!\n");
        return false;
    }
    m_reservations.push_back(reservation);
    return true;
}

bool aiTokenSystem::Queue(ivResult result, int32_t requester, int32_t target)
{
    // A full queue is tested before any scoring work. AddReservation then logs the warning and
    // returns false, so the placeholder score of 0 is never stored.
    if (m_reservationCapacity == 0 || m_reservations.size() >= m_reservationCapacity)
        return AddReservation({result, requester, target, 0.0f});
    const aiEntity* asker = EntityOf(requester);
    const aiEntity* wanted = EntityOf(target);
    // A missing, dead or dying entity on either side is refused without a warning.
    if (asker == nullptr || wanted == nullptr || asker->IsDeadOrDying() || wanted->IsDeadOrDying())
        return false;
    // Positions and orientations are taken now; the score is not refreshed if the two move before
    // the grant pass.
    const aiTokenScoreInput input = {asker->GetPosition(), asker->GetOrientation(), wanted->GetPosition(),
                                     wanted->GetOrientation(), ExperienceOf(*asker)};
    return AddReservation({result, requester, target, Score(input)});
}

void aiTokenSystem::ReserveAttackToken(ivResult result, int32_t requester, int32_t target)
{
    if (Queue(result, requester, target))
        return;
    // Refused at once, so that the asker does not wait for an answer that never comes.
    ++m_droppedReservations;
    ++m_droppedThisFrame;
    Answer(result, 0);
}

aiReplayCounts aiTokenSystem::ReadInvokePipe(vnPipe* pipe)
{
    return aiReplayProcRange(pipe, aiTokenProc_First, aiTokenProc_Last, HandleTokenProc, this);
}

void aiTokenReservations_Sort(aiTokenReservation* reservations, uint32_t count)
{
    std::sort(reservations, reservations + count, Before);
}

// Each grant takes slots, so on a target with one free token the lowest score gets it and the next
// request from an ordinary entity is answered 0. The whole queue is cleared afterwards: a refused
// asker has to reserve again.
void aiTokenSystem::GrantReservations()
{
    aiTokenReservations_Sort(m_reservations.data(), uint32_t(m_reservations.size()));
    for (const aiTokenReservation& reservation : m_reservations)
        Answer(reservation.result, RequestToken(reservation.requester, reservation.target, aiTokenType_Attack));
    m_reservations.clear();
}

void aiTokenSystem::Update(float)
{
    // The whole pipe is read before anything is granted, so a token released in this batch is
    // available to an attack request from the same batch, even one posted earlier.
    if (m_pipe.buffer != nullptr)
    {
        ReadInvokePipe(&m_pipe);
        // Without this the same calls would be replayed at the next update.
        vnPipe_ClearCount(&m_pipe);
    }
    GrantReservations();
    if (m_droppedThisFrame != 0)
        crLog_Warning("aiTokenSystem: %u attack token requests refused without a grant pass this frame (%u in all)\n",
                      m_droppedThisFrame, m_droppedReservations);
    m_droppedThisFrame = 0;
}

void aiTokenSystem::PrepareForMission(uint32_t complexAircraft)
{
    // For 10 aircraft this gives 80 * 11 + 4 = 884 bytes, and the queue below gets 4 * 10 + 4 = 44
    // places.
    const uint32_t pipeBytes = 80 * (complexAircraft + 1) + 4;
    // A pipe larger than the start-up one lives in its own buffer, allocated in the mission's
    // pool and freed with the mission; the start-up buffer is never reallocated there.
    std::fill(m_pipeStorage.begin(), m_pipeStorage.end(), uint8_t(0));
    if (pipeBytes <= kPipeBytes)
    {
        // Swapping with an empty vector gives the memory back, which clear() would not do.
        std::vector<uint8_t>().swap(m_missionPipeStorage);
        // The pipe is told the mission's size, not the full kPipeBytes of the buffer behind it.
        m_pipe = {m_pipeStorage.data(), pipeBytes, vnPipe_NotOpen};
    }
    else
    {
        m_missionPipeStorage.assign(size_t(pipeBytes) + 4, 0);
        m_pipe = {m_missionPipeStorage.data(), pipeBytes, vnPipe_NotOpen};
    }
    m_reservations.clear();
    m_reservationCapacity = 4 * complexAircraft + 4;
    m_reservations.reserve(m_reservationCapacity);
    m_droppedReservations = 0;
    m_droppedThisFrame = 0;
    // From here on, calls for the token system are handed to ReceiveTokenPipe.
    aiRemoteCalls_SetReceiver(ivInvokeTarget_TokenSystem, ReceiveTokenPipe);
}

void aiTokenSystem::ReleaseMissionStorage()
{
    m_reservations = std::vector<aiTokenReservation>();
    // With no capacity, AddReservation refuses everything, so a late attack request is answered 0
    // instead of being queued.
    m_reservationCapacity = 0;
    // The record of releases lives in the mission's pools: it goes with them.
    std::vector<int32_t>().swap(released);
    std::vector<uint8_t>().swap(m_missionPipeStorage);
    std::fill(m_pipeStorage.begin(), m_pipeStorage.end(), uint8_t(0));
    // The pipe may still point into the mission buffer just freed. It goes back to the start-up
    // buffer because Update reads through it whenever its pointer is not null.
    m_pipe = {m_pipeStorage.data(), kPipeBytes, vnPipe_NotOpen};
}

// Lists the holders by entity id, not placement id: attack holders 12 and 15 with no defender give
// "A[12,15] D[]".
crString aiTokenSystem::DescribeTokensOnEntity(int32_t entity) const
{
    const aiTokens* tokens = TokensOf(EntityOf(entity));
    if (tokens == nullptr)
        return crString("<can't have tokens taken>");
    std::string text;
    for (int32_t type = 0; type < aiTokenType_Count; ++type)
    {
        text += type == aiTokenType_Attack ? "A[" : "] D[";
        bool first = true;
        const uint32_t used = std::min(tokens->maximum[type], aiTokens_OnMeSlots);
        for (uint32_t i = 0; i < used; ++i)
        {
            if (tokens->onMe[type][i] == aiTokens_Empty)
                continue;
            if (!first)
                text += ",";
            text += std::to_string(int32_t(tokens->onMe[type][i]));
            first = false;
        }
    }
    text += "]";
    return crString(text.c_str());
}

// Lists the targets whose tokens the entity holds, for example "A(12) D(7)"; the text is empty
// when it holds none.
crString aiTokenSystem::DescribeTokensHeld(int32_t entity) const
{
    const aiTokens* tokens = TokensOf(EntityOf(entity));
    if (tokens == nullptr)
        return crString("<can't take tokens>");
    std::string text;
    for (int32_t type = 0; type < aiTokenType_Count; ++type)
    {
        for (uint32_t id : tokens->held[type])
        {
            if (id == aiTokens_Empty)
                continue;
            char item[32];
            std::snprintf(item, sizeof(item), "%c(%d)", type == aiTokenType_Attack ? 'A' : 'D', int32_t(id));
            if (!text.empty())
                text += " ";
            text += item;
        }
    }
    return crString(text.c_str());
}

void aiTokenSystem_ReleaseAllTokens(int32_t entityId)
{
    if (aiTokenSystem* tokens = aiTokenSystem::GetInstance())
        tokens->ReleaseAllTokens(entityId);
}

// Takes a placement id, unlike the other functions here, which take entity ids. An unknown
// placement and an entity without a token record end in the same script error.
void aiTokenSystem_SetAttackTokens(int32_t placementId, int32_t count)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    aiEntity* entity = manager != nullptr ? manager->FindEntityByPlacementId(placementId) : nullptr;
    aiTokens* tokens = TokensOf(entity);
    if (tokens == nullptr)
    {
        dsReportError("script", "Entity_SetAttackTokens(%d, %d) - Entity not found\n", placementId, count);
        return;
    }
    // A token record was found, so the entity cannot be null here.
    aiTokens_SetMaximum(*tokens, aiTokenType_Attack, entity->GetId(), count);
}

namespace aiTokenInvoke
{
// Only posts the request. The answer, 1 or 0, arrives through the result after the grant pass, or
// earlier with 0 if the request cannot be queued.
void ReserveAttackToken(int32_t requester, int32_t target, ivResult result)
{
    Post(aiTokenProc_ReserveAttack, result, requester, target);
}
void ReleaseAttackToken(int32_t requester, int32_t target)
{
    Post(aiTokenProc_ReleaseAttack, ivResult_None, requester, target);
}
// Unlike an attack request, this one is not scored or queued: it is decided when the call is
// replayed, in the order of the pipe.
void RequestDefendToken(int32_t requester, int32_t target, ivResult result)
{
    Post(aiTokenProc_RequestDefend, result, requester, target);
}
void ReleaseDefendToken(int32_t requester, int32_t target)
{
    Post(aiTokenProc_ReleaseDefend, ivResult_None, requester, target);
}
// The second word is a token type here, not an entity id. The answer is -1 when the entity has no
// token record.
void GetFirstTokenHolder(int32_t entity, int32_t type, ivResult result)
{
    Post(aiTokenProc_FirstHolder, result, entity, type);
}
} // namespace aiTokenInvoke
