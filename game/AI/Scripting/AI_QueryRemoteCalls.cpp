// The query manager's side of its remote calls: the records of a pipe are read on the main
// thread and carried out in order; answers go to the callers' result slots.

#include <cstring>

#include "AI/Mission/AI_MovementPath.h"
#include "AI/Squads/AI_Query.h"
#include "AI/Squads/AI_QueryManager.h"
#include "AI/Scripting/AI_RemoteCalls.h"
#include "Tracing/CR_Log.h"
#include "WeaponSystem/WS_GroundTurrets.h"
#include "systemsproxy/Invoke/IV_Invoke.h"

namespace
{
// Reads the arguments of one record in order.
struct Arguments
{
    // Borrowed from the replay loop. Each read moves its position, so reads must follow the order
    // in which the caller packed the arguments.
    vnReceivePipe* pipe;

    // Copies raw bytes, so T must be trivially copyable and have the same size and layout on the
    // sending side.
    template <typename T> T Read()
    {
        T value;
        vnReceivePipe_Read(pipe, &value, sizeof(T));
        return value;
    }
    int32_t Int() { return Read<int32_t>(); }
    uint32_t Word() { return Read<uint32_t>(); }
    uint8_t Flag() { return Read<uint8_t>(); }
    aiQuery Query() { return Read<aiQuery>(); }
    maVector3D Point()
    {
        // Read as three packed floats and then built, so the size and padding of maVector3D do not
        // matter to the record.
        float xyz[3];
        vnReceivePipe_Read(pipe, xyz, sizeof(xyz));
        return maVector3D(xyz[0], xyz[1], xyz[2]);
    }
};

// The byte count sent is that of the type the query returns, so changing a query's return type
// changes what the caller's slot must hold. With ivResult_None the query has still run; only the
// answer is dropped.
template <typename T> void Answer(ivResult result, const T& value)
{
    if (result != ivResult_None)
        ivResult_Send(ivResults_GetGameRegistry(), result, &value, sizeof(T));
}

// Reads one record's arguments and calls the matching query. False means the record was not
// carried out and is counted as unhandled.
bool Carry(aiQueryManager& queries, uint32_t id, uint32_t size, ivResult result, vnReceivePipe* pipe)
{
    // A payload that is not the method's arguments would put the reader out of step with the
    // records: treated as a read past the record.
    const uint32_t expected = aiQueryMethod_GetPayloadSize(id);
    if (size != expected)
    {
        crLog_Error("aiQueryManager remote call 0x%X carries %u bytes for arguments of %u\n", id, size, expected);
        crLog_Fatal("Tried to read past the end of buffer in vnReceivePipe");
        // Reached if the fatal report returns. Nothing of the payload has been read, and the
        // replay loop steps over it to the next record.
        return false;
    }
    Arguments in{pipe};
    switch (id)
    {
    case aiQueryMethod_FindNearestUntargetedInList:
    {
        // The first argument goes into a local because C++ does not fix the order in which call
        // arguments are evaluated; two reads inside one call could come out swapped. The same
        // holds for each case below that reads more than one argument: at most one read stays
        // inside the call.
        const int32_t querier = in.Int();
        Answer(result, queries.FindNearestUntargetedInList(querier, in.Int()));
        return true;
    }
    case aiQueryMethod_FindNearestEnemy:
    {
        const int32_t querier = in.Int();
        Answer(result, queries.FindNearestEnemy(querier, in.Int()));
        return true;
    }
    case aiQueryMethod_FindNearestHarassingInList:
    {
        const int32_t querier = in.Int();
        Answer(result, queries.FindNearestHarassingInList(querier, in.Int()));
        return true;
    }
    case aiQueryMethod_GetTargetRecord: Answer(result, queries.GetTargetRecord(in.Int())); return true;
    // The Query-based searches take the result slot themselves instead of returning a value, so
    // Answer is not used for them.
    case aiQueryMethod_FindEntity: queries.FindEntity(result, in.Query()); return true;
    case aiQueryMethod_FindEntityInList:
    {
        // The query is read whole, then the list id, then a single flag byte; the payload has no
        // padding between them.
        const aiQuery query = in.Query();
        const int32_t list = in.Int();
        queries.FindEntityInList(result, query, list, in.Flag());
        return true;
    }
    case aiQueryMethod_FindTargetRecord: queries.FindTargetRecord(result, in.Query()); return true;
    case aiQueryMethod_FindTargetRecordInList:
    {
        const aiQuery query = in.Query();
        const int32_t list = in.Int();
        queries.FindTargetRecordInList(result, query, list, in.Flag());
        return true;
    }
    case aiQueryMethod_FindNearestWaypoint:
    {
        // Twelve bytes of point come before the word, so the point must be taken out first.
        const maVector3D point = in.Point();
        Answer(result, queries.FindNearestWaypoint(point, in.Word()));
        return true;
    }
    case aiQueryMethod_ChooseWaypointNear:
    {
        const maVector3D point = in.Point();
        Answer(result, queries.ChooseWaypointNearPoint(point, in.Word()));
        return true;
    }
    case aiQueryMethod_ChooseNextWaypoint:
    {
        const int32_t entity = in.Int();
        const int32_t waypoint = in.Int();
        Answer(result, queries.ChooseNextWaypoint(entity, waypoint, in.Word()));
        return true;
    }
    case aiQueryMethod_GetWaypointPosition: Answer(result, queries.GetWaypointPosition(in.Int())); return true;
    case aiQueryMethod_FindMovementPath:
    {
        const int32_t from = in.Int();
        Answer(result, queries.FindMovementPath(from, in.Int()));
        return true;
    }
    case aiQueryMethod_GetMovementPath:
    {
        // An index that names no path answers the path with no ids.
        const aiMovementPath* path = queries.GetMovementPath(in.Int());
        // The path is sent by value, so the caller's slot must have room for a whole
        // aiMovementPath, found or not.
        Answer(result, path != nullptr ? *path : aiMovementPath());
        return true;
    }
    case aiQueryMethod_CompletePathSequence:
    {
        const int32_t start = in.Int();
        Answer(result, queries.CompletePathSequence(start, in.Word()));
        return true;
    }
    case aiQueryMethod_GetTargetingKnowledge: Answer(result, queries.GetTargetingKnowledge(in.Int())); return true;
    // The three methods share one layout of entity, turret and target, so they are read together
    // and told apart afterwards by id.
    case aiQueryMethod_ForceTurretTarget:
    case aiQueryMethod_SetTurretTargetEntity:
    case aiQueryMethod_SetSharedTurretTarget:
    {
        const int32_t entity = in.Int();
        const int32_t turret = in.Int();
        const int32_t target = in.Int();
        // Forcing a target goes straight to the ground turrets; the other two go through the query
        // manager.
        if (id == aiQueryMethod_ForceTurretTarget)
            aiTurrets_ForceTarget(entity, turret, target);
        else if (id == aiQueryMethod_SetTurretTargetEntity)
            queries.SetTurretTargetEntity(entity, turret, target);
        else
            queries.SetSharedTurretTarget(entity, turret, target);
        return true;
    }
    case aiQueryMethod_SetTurretTargetFromQuery:
    case aiQueryMethod_SetSharedTurretTargetFromQuery:
    {
        // Here the query leads and the entity and turret follow, the reverse of the case above,
        // where the entity comes first.
        const aiQuery query = in.Query();
        const int32_t entity = in.Int();
        const int32_t turret = in.Int();
        if (id == aiQueryMethod_SetTurretTargetFromQuery)
            queries.SetTurretTargetFromQuery(query, entity, turret);
        else
            queries.SetSharedTurretTargetFromQuery(query, entity, turret);
        return true;
    }
    case aiQueryMethod_SetTurretTargetFromList:
    case aiQueryMethod_SetSharedTurretTargetFromList:
    {
        const aiQuery query = in.Query();
        const int32_t entity = in.Int();
        const int32_t turret = in.Int();
        const int32_t list = in.Int();
        // Read into a local like the rest, so that both branches can pass it on.
        const uint8_t fallBack = in.Flag();
        if (id == aiQueryMethod_SetTurretTargetFromList)
            queries.SetTurretTargetFromList(query, entity, turret, list, fallBack);
        else
            queries.SetSharedTurretTargetFromList(query, entity, turret, list, fallBack);
        return true;
    }
    case aiQueryMethod_SetKnowledgeTarget:
    {
        const int32_t entity = in.Int();
        queries.SetKnowledgeTarget(entity, in.Int());
        return true;
    }
    case aiQueryMethod_SetKnowledgeTargetToPlayer: queries.SetKnowledgeTargetToPlayer(in.Int()); return true;
    case aiQueryMethod_SetKnowledgeTargetFromQuery: queries.SetKnowledgeTargetFromQuery(in.Query()); return true;
    case aiQueryMethod_GetCloudFactor:
    {
        const int32_t first = in.Int();
        Answer(result, queries.GetCloudFactor(first, in.Int()));
        return true;
    }
    case aiQueryMethod_AllocateApproachSector: Answer(result, queries.AllocateApproachSector(in.Int())); return true;
    case aiQueryMethod_ReleaseApproachSector:
    {
        // Payload order is entity, sector, then a last word that is read inside the call.
        const int32_t entity = in.Int();
        const int32_t sector = in.Int();
        queries.ReleaseApproachSector(entity, sector, in.Int());
        return true;
    }
    // An id within the range but without a case ends here and counts as unhandled.
    default: return false;
    }
}

// Fits Carry to the plain function type the replay takes; user is the manager that
// DispatchRemoteCall passed in, so it must be an aiQueryManager.
bool HandleRecord(uint32_t id, uint32_t size, ivResult result, vnReceivePipe* pipe, void* user)
{
    return Carry(*static_cast<aiQueryManager*>(user), id, size, result, pipe);
}
} // namespace

aiReplayCounts aiQueryManager::DispatchRemoteCall(vnPipe* pipe)
{
    // A pipe that was never given a buffer yields zero records and is no error.
    if (pipe == nullptr || pipe->buffer == nullptr)
        return {};
    // The range picks out this manager's records. Records of other targets on the same pipe are
    // stepped over, yet they still add to the record count.
    return aiReplayProcRange(pipe, aiQueryMethod_First, aiQueryMethod_Last, HandleRecord, this);
}
