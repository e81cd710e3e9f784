/*
 * Turns typed calls into packed byte records addressed to the query manager, so that a caller
 * never works on the manager's data itself. Each proxy builds a temporary Payload, chains its
 * arguments in the order the record needs, and ends the chain with Ask when an answer is expected
 * or with Send when it is not. Ask reserves the result slot before posting, because the record
 * carries the handle. A separate table gives the byte count of each method's arguments and has to
 * agree with the chains: when one changes, the other must follow.
 */
#include "AI/Squads/AI_Query.h"

#include <cstring>

#include "AI/Squads/AI_QueryManager.h"
#include "systemsproxy/Invoke/IV_Invoke.h"

namespace
{
// The query travels as its raw bytes, so a change to aiQuery moves the arguments packed after it
// and the sizes derived from this constant.
constexpr uint32_t kQueryBytes = sizeof(aiQuery);

// Arguments packed in order, no padding; the largest payload is a query and four words.
class Payload
{
public:
    Payload& Word(uint32_t word) { return Bytes(&word, 4); }
    Payload& Int(int32_t value) { return Bytes(&value, 4); }
    Payload& Flag(bool value)
    {
        // A bool is written as one byte holding 0 or 1, so the record does not depend on the
        // compiler's size for bool. The chains add a flag last, which keeps the words before it at
        // multiples of four.
        const uint8_t byte = value ? 1 : 0;
        return Bytes(&byte, 1);
    }
    Payload& Point(const maVector3D& point)
    {
        // Copying the components one by one makes the point 12 bytes long, whatever layout or
        // padding maVector3D has.
        const float xyz[3] = {point.x, point.y, point.z};
        return Bytes(xyz, sizeof(xyz));
    }
    Payload& Query(const aiQuery& query) { return Bytes(&query, kQueryBytes); }

    // Posts without an answer.
    void Send(uint32_t method) const
    {
        // The result of the post is dropped and no handle goes along, so the caller gets no sign
        // of whether the order was carried out.
        ivInvoke_Post(ivInvokeTarget_QueryManager, method, m_bytes, m_size, ivResult_None);
    }
    // Reserves a result slot tagged with the method and posts; no slot, no call.
    ivResult Ask(uint32_t method) const
    {
        // The slot comes first because the post needs its handle.
        ivResult handle = ivResult_Allocate(method);
        if (handle == ivResult_None)
            return ivResult_None;
        // After a failed post no answer can arrive, so the slot is given back instead of staying
        // reserved.
        if (!ivInvoke_Post(ivInvokeTarget_QueryManager, method, m_bytes, m_size, handle))
            ivResult_Release(&handle);
        return handle;
    }

private:
    Payload& Bytes(const void* data, uint32_t n)
    {
        // Appends at the current end and moves the end on, so the order of the chained calls is
        // the order in the record. A point and a mask, for example, land at offsets 0 and 12 and
        // leave m_size at 16.
        std::memcpy(m_bytes + m_size, data, n);
        m_size += n;
        return *this;
    }
    // Left uninitialised, as only the first m_size bytes are posted. With a 48-byte query there is
    // room for 64 bytes; the longest chain, a query, three ids and a flag, fills 61. The buffer
    // belongs to a temporary, so it is valid only until the proxy's statement ends.
    uint8_t m_bytes[kQueryBytes + 16];
    uint32_t m_size = 0;
};
} // namespace

// Sizes are grouped by value, not by method order. Every listed method has at least 4 bytes of
// arguments, so 0 can only mean an unknown id. A new method needs a case here as well as a proxy.
uint32_t aiQueryMethod_GetPayloadSize(uint32_t method)
{
    switch (method)
    {
    case aiQueryMethod_GetTargetRecord:
    case aiQueryMethod_GetWaypointPosition:
    case aiQueryMethod_GetMovementPath:
    case aiQueryMethod_GetTargetingKnowledge:
    case aiQueryMethod_SetKnowledgeTargetToPlayer:
    case aiQueryMethod_AllocateApproachSector: return 4;
    case aiQueryMethod_FindNearestUntargetedInList:
    case aiQueryMethod_FindNearestEnemy:
    case aiQueryMethod_FindNearestHarassingInList:
    case aiQueryMethod_FindMovementPath:
    case aiQueryMethod_CompletePathSequence:
    case aiQueryMethod_SetKnowledgeTarget:
    case aiQueryMethod_GetCloudFactor: return 8;
    case aiQueryMethod_ChooseNextWaypoint:
    case aiQueryMethod_ForceTurretTarget:
    case aiQueryMethod_SetTurretTargetEntity:
    case aiQueryMethod_SetSharedTurretTarget:
    case aiQueryMethod_ReleaseApproachSector: return 12;
    case aiQueryMethod_FindNearestWaypoint:
    case aiQueryMethod_ChooseWaypointNear: return 16;
    case aiQueryMethod_FindEntity:
    case aiQueryMethod_FindTargetRecord:
    case aiQueryMethod_SetKnowledgeTargetFromQuery: return kQueryBytes;
    case aiQueryMethod_FindEntityInList:
    // The 5 extra bytes are a list id and a flag, 4 + 1.
    case aiQueryMethod_FindTargetRecordInList: return kQueryBytes + 5;
    case aiQueryMethod_SetTurretTargetFromQuery:
    case aiQueryMethod_SetSharedTurretTargetFromQuery: return kQueryBytes + 8;
    case aiQueryMethod_SetTurretTargetFromList:
    // The 13 extra bytes are entity, turret and list ids plus a flag, 3 * 4 + 1.
    case aiQueryMethod_SetSharedTurretTargetFromList: return kQueryBytes + 13;
    default: return 0;
    }
}

namespace aiQueryInvoke
{
ivResult FindNearestUntargetedInList(int32_t querier, int32_t listId)
{
    return Payload().Int(querier).Int(listId).Ask(aiQueryMethod_FindNearestUntargetedInList);
}

ivResult FindNearestEnemy(int32_t querier, int32_t kind)
{
    return Payload().Int(querier).Int(kind).Ask(aiQueryMethod_FindNearestEnemy);
}

ivResult FindNearestHarassingInList(int32_t querier, int32_t listId)
{
    return Payload().Int(querier).Int(listId).Ask(aiQueryMethod_FindNearestHarassingInList);
}

ivResult GetTargetRecord(int32_t entity)
{
    return Payload().Int(entity).Ask(aiQueryMethod_GetTargetRecord);
}

ivResult FindEntity(const aiQuery& query)
{
    return Payload().Query(query).Ask(aiQueryMethod_FindEntity);
}

ivResult FindEntityInList(const aiQuery& query, int32_t listId, bool fallBack)
{
    return Payload().Query(query).Int(listId).Flag(fallBack).Ask(aiQueryMethod_FindEntityInList);
}

ivResult FindTargetRecord(const aiQuery& query)
{
    return Payload().Query(query).Ask(aiQueryMethod_FindTargetRecord);
}

ivResult FindTargetRecordInList(const aiQuery& query, int32_t listId, bool fallBack)
{
    return Payload().Query(query).Int(listId).Flag(fallBack).Ask(aiQueryMethod_FindTargetRecordInList);
}

ivResult FindNearestWaypoint(const maVector3D& point, uint32_t hintMask)
{
    return Payload().Point(point).Word(hintMask).Ask(aiQueryMethod_FindNearestWaypoint);
}

ivResult ChooseWaypointNear(const maVector3D& point, uint32_t hintMask)
{
    return Payload().Point(point).Word(hintMask).Ask(aiQueryMethod_ChooseWaypointNear);
}

ivResult ChooseNextWaypoint(int32_t entity, int32_t waypoint, uint32_t hintMask)
{
    return Payload().Int(entity).Int(waypoint).Word(hintMask).Ask(aiQueryMethod_ChooseNextWaypoint);
}

ivResult GetWaypointPosition(int32_t waypoint)
{
    return Payload().Int(waypoint).Ask(aiQueryMethod_GetWaypointPosition);
}

ivResult FindMovementPath(int32_t fromWaypoint, int32_t toWaypoint)
{
    return Payload().Int(fromWaypoint).Int(toWaypoint).Ask(aiQueryMethod_FindMovementPath);
}

// Takes the path index that FindMovementPath answers with, so that answer has to be read before
// this call can be made.
ivResult GetMovementPath(int32_t pathIndex)
{
    return Payload().Int(pathIndex).Ask(aiQueryMethod_GetMovementPath);
}

ivResult CompletePathSequence(int32_t startWaypoint, uint32_t hintMask)
{
    return Payload().Int(startWaypoint).Word(hintMask).Ask(aiQueryMethod_CompletePathSequence);
}

ivResult GetTargetingKnowledge(int32_t entity)
{
    return Payload().Int(entity).Ask(aiQueryMethod_GetTargetingKnowledge);
}

void ForceTurretTarget(int32_t entity, int32_t turret, int32_t target)
{
    Payload().Int(entity).Int(turret).Int(target).Send(aiQueryMethod_ForceTurretTarget);
}

void SetTurretTargetEntity(int32_t entity, int32_t turret, int32_t target)
{
    Payload().Int(entity).Int(turret).Int(target).Send(aiQueryMethod_SetTurretTargetEntity);
}

// The query goes first here, while the variants that name a target start with the entity; the
// receiver has to unpack each method in its own order.
void SetTurretTargetFromQuery(const aiQuery& query, int32_t entity, int32_t turret)
{
    Payload().Query(query).Int(entity).Int(turret).Send(aiQueryMethod_SetTurretTargetFromQuery);
}

void SetTurretTargetFromList(const aiQuery& query, int32_t entity, int32_t turret, int32_t listId, bool fallBack)
{
    Payload().Query(query).Int(entity).Int(turret).Int(listId).Flag(fallBack).Send(
        aiQueryMethod_SetTurretTargetFromList);
}

void SetSharedTurretTarget(int32_t entity, int32_t turret, int32_t target)
{
    Payload().Int(entity).Int(turret).Int(target).Send(aiQueryMethod_SetSharedTurretTarget);
}

void SetSharedTurretTargetFromQuery(const aiQuery& query, int32_t entity, int32_t turret)
{
    Payload().Query(query).Int(entity).Int(turret).Send(aiQueryMethod_SetSharedTurretTargetFromQuery);
}

void SetSharedTurretTargetFromList(const aiQuery& query, int32_t entity, int32_t turret, int32_t listId,
                                   bool fallBack)
{
    Payload().Query(query).Int(entity).Int(turret).Int(listId).Flag(fallBack).Send(
        aiQueryMethod_SetSharedTurretTargetFromList);
}

void SetKnowledgeTarget(int32_t entity, int32_t target)
{
    Payload().Int(entity).Int(target).Send(aiQueryMethod_SetKnowledgeTarget);
}

void SetKnowledgeTargetToPlayer(int32_t entity)
{
    Payload().Int(entity).Send(aiQueryMethod_SetKnowledgeTargetToPlayer);
}

// No entity id goes along, so whatever identifies the entity concerned has to be in the query
// itself.
void SetKnowledgeTargetFromQuery(const aiQuery& query)
{
    Payload().Query(query).Send(aiQueryMethod_SetKnowledgeTargetFromQuery);
}

ivResult GetCloudFactor(int32_t first, int32_t second)
{
    return Payload().Int(first).Int(second).Ask(aiQueryMethod_GetCloudFactor);
}

ivResult AllocateApproachSector(int32_t entity)
{
    return Payload().Int(entity).Ask(aiQueryMethod_AllocateApproachSector);
}

// All three arguments are plain 4-byte integers, so swapping two of them would change neither the
// payload size nor anything the compiler checks.
void ReleaseApproachSector(int32_t entity, int32_t sector, int32_t band)
{
    Payload().Int(entity).Int(sector).Int(band).Send(aiQueryMethod_ReleaseApproachSector);
}
} // namespace aiQueryInvoke
