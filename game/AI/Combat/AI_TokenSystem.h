#pragma once
// The main-thread keeper of attack and defend tokens ("TokenSystem", a database object and a
// singleton). It is the only code that changes aiTokens records. Jobs reach it with remote calls
// (aiTokenInvoke below); attack-token requests from jobs are reserved, scored and granted once a
// frame in score order, so the best placed attackers win a target's few tokens.

#include <cstdint>
#include <vector>

#include "Database/DB_NamedObject.h"
#include "Maths/MA_Quaternion.h"
#include "Maths/MA_Vector.h"
#include "String/CR_String.h"
#include "Utility/CR_Singleton.h"
#include "systemsproxy/Invoke/IV_Results.h"
#include "systemsproxy/VerennaProxy/VN_Pipe.h"

struct aiReplayCounts;

// Procedures of the token system's remote calls (two words each: requester, target; for the
// holder query entity, type).
enum aiTokenProc : uint32_t
{
    aiTokenProc_ReserveAttack = 0x0A175001, // answered 1 / 0 in the grant pass
    aiTokenProc_ReleaseAttack = 0x0A175002,
    aiTokenProc_RequestDefend = 0x0A175003, // answered 1 / 0 at once
    aiTokenProc_ReleaseDefend = 0x0A175004,
    aiTokenProc_FirstHolder = 0x0A175005,   // answered with the entity id or -1
};
constexpr uint32_t aiTokenProc_First = aiTokenProc_ReserveAttack;
constexpr uint32_t aiTokenProc_Last = aiTokenProc_FirstHolder;

// Kinds of the token event (game event 26).
enum aiTokenEventKind : uint8_t
{
    aiTokenEventKind_Granted = 0,
    aiTokenEventKind_Released = 1,
    aiTokenEventKind_AllReleased = 2,
};

struct aiTokenReservation
{
    ivResult result;
    int32_t requester;
    int32_t target;
    float score;
};
static_assert(sizeof(aiTokenReservation) == 16);

// Where the score of a reservation comes from: both poses and the requester's experience level.
struct aiTokenScoreInput
{
    maVector3D requesterPosition;
    maQuaternion requesterOrientation;
    maVector3D targetPosition;
    maQuaternion targetOrientation;
    int32_t experienceLevel;
};

class aiTokenSystem : public dbNamedObject, public crSingleton<aiTokenSystem>
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    // Pipe size before a mission has prepared the system.
    static constexpr uint32_t kPipeBytes = 4096;

    // Named "TokenSystem"; becomes the singleton (a second one is logged and replaces the first).
    aiTokenSystem();
    ~aiTokenSystem() override;

    // Entities are entity ids of the running entity manager; an id outside its table or an
    // empty entry is no entity.
    bool HasFreeToken(int32_t target, int32_t type, int32_t asker) const;
    // The free-token test without its reports: what HasFreeToken answers and would say.
    enum FreeTokenState : int32_t
    {
        FreeToken_NoEntity,  // no such entity (or no such type): false, nothing said
        FreeToken_NoRecord,  // no aiTokens component: false, reported
        FreeToken_NoneEver,  // a maximum of 0: false, reported
        FreeToken_Full,      // every slot below the maximum taken: false
        FreeToken_Free,      // a slot free: true
    };
    FreeTokenState GetFreeTokenState(int32_t target, int32_t type) const;
    // The report HasFreeToken makes for that state, unless the asker is the player.
    void ReportFreeTokenState(FreeTokenState state, int32_t target, int32_t type, int32_t asker) const;
    bool HoldsTokenOn(int32_t holder, int32_t target, int32_t type) const;
    bool HoldsAnyToken(int32_t entity, int32_t type) const;
    // 1 granted, 0 refused.
    int32_t RequestToken(int32_t requester, int32_t target, int32_t type);
    void ReleaseToken(int32_t requester, int32_t target, int32_t type);
    void ReleaseAllTokens(int32_t entity);
    int32_t GetFirstTokenHolder(int32_t entity, int32_t type) const;

    // Queues an attack-token request for this frame's grant pass. A request that cannot be
    // queued (no room, an entity missing, dead or dying) is answered 0 at once and counted.
    void ReserveAttackToken(ivResult result, int32_t requester, int32_t target);
    // Queues a reservation already scored (false, nothing queued, when the list is full).
    bool AddReservation(const aiTokenReservation& reservation);
    // Replays this system's procedures of a pipe; {records seen, records handled}.
    aiReplayCounts ReadInvokePipe(vnPipe* pipe);
    // Once a frame: the own pipe, then the grant pass.
    void Update(float timeStep);
    // Sorts the reservations by (score, requester, target), requests each in turn, answers it
    // and empties the list.
    void GrantReservations();

    // Sizes the pipe and the reservation list for a mission of that many complex AI aircraft.
    void PrepareForMission(uint32_t complexAircraft);
    void ReleaseMissionStorage();

    // Lower is better: range, angle off each nose and experience, weighted.
    float Score(const aiTokenScoreInput& input) const;

    // "A[1,2] D[]" / "<can't have tokens taken>"; "A(3) D(4)" / "<can't take tokens>".
    crString DescribeTokensOnEntity(int32_t entity) const;
    crString DescribeTokensHeld(int32_t entity) const;

    vnPipe* GetPipe() { return &m_pipe; }
    const std::vector<aiTokenReservation>& GetReservations() const { return m_reservations; }
    // Requests answered 0 without a grant pass (no room, entity missing, dead or dying).
    uint32_t GetDroppedReservations() const { return m_droppedReservations; }

    float RangeWeight = 1.0f;
    float ToTargetWeight = 1.0f;
    float FromTargetWeight = 1.0f;
    float ExperienceWeight = 1.0f;
    float TokenRestrictedWeight = 4.0f;
    float MinTokenRange = 100.0f;
    float MaxTokenRange = 1000.0f;

    // Entities whose tokens were all released, in call order (read by the life-cycle tests).
    std::vector<int32_t> released;

private:
    bool Queue(ivResult result, int32_t requester, int32_t target);

    std::vector<aiTokenReservation> m_reservations;
    uint32_t m_reservationCapacity = 0;
    uint32_t m_droppedReservations = 0;
    uint32_t m_droppedThisFrame = 0;
    std::vector<uint8_t> m_pipeStorage;         // start-up pipe, kPipeBytes
    std::vector<uint8_t> m_missionPipeStorage;  // a mission's larger pipe, empty otherwise
    vnPipe m_pipe = {};
};

// Sorts by (score, requester, target); scores that are not numbers sort last.
void aiTokenReservations_Sort(aiTokenReservation* reservations, uint32_t count);

// Main-thread shortcut used by the entity life cycle (nothing without a token system).
void aiTokenSystem_ReleaseAllTokens(int32_t entityId);
// Script function: the attack maximum of the entity with that placement id.
void aiTokenSystem_SetAttackTokens(int32_t placementId, int32_t count);

// Job side: each writes one record into the bound pipe (fatal on the main thread).
namespace aiTokenInvoke
{
void ReserveAttackToken(int32_t requester, int32_t target, ivResult result);
void ReleaseAttackToken(int32_t requester, int32_t target);
void RequestDefendToken(int32_t requester, int32_t target, ivResult result);
void ReleaseDefendToken(int32_t requester, int32_t target);
void GetFirstTokenHolder(int32_t entity, int32_t type, ivResult result);
} // namespace aiTokenInvoke
