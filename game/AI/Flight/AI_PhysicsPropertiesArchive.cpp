/*
 * Holds one mission's physics tuning: flight rows copied out of the database, and pointers to the
 * vehicle, train, spotlight and ship records. The constructor fixes the table sizes,
 * AddFlightPhysicsProperties then appends rows and the setters fill slots by index. Flight rows
 * are copies, so later database edits do not reach them, while the other records are shared with
 * their owner. Publishing exposes the row table to the flight jobs, and it has to be withdrawn
 * before the table is freed.
 */
#include "AI/Flight/AI_PhysicsPropertiesArchive.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "AI/Mission/AI_MissionSpec.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "systemsproxy/DataFlow/DF_Constants.h"
#include "systemsproxy/DataFlow/DF_Store.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_ObjectType.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorPlaneProperties.h"
#include "Memory/MEM_PoolTable.h"
#include "Metagame/State/ME_GameState.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"

namespace
{
// Indexed by Kind, so the order must match that enum: Kind_Ship is 3 and picks the last name. Used
// for the message in Set.
const char* const k_setNames[] = {"SetVehiclePhysicsProperties", "SetTrainPhysicsProperties",
                                  "SetSpotlightPhysicsProperties", "SetShipPhysicsProperties"};
}

aiPhysicsPropertiesArchive::aiPhysicsPropertiesArchive(int32_t flightCapacity, int32_t vehicleCount, int32_t trainCount,
                                                       int32_t searchlightCount, int32_t shipCount)
{
    m_networkGame = aiNetwork_IsNetworkGame();
    dbObjectManager* objects = dbObjectManager::GetInstance();
    dbNamedObject* global = objects != nullptr ? objects->FindObjectByPath("global/ai/GlobalPhysicsProperties") : nullptr;
    // The path alone does not prove the type, so IsA has to pass before the static_cast. A missing
    // object manager, a missing object or a wrong type all lead to the default record below.
    if (global != nullptr && global->GetObjectType() != nullptr &&
        global->GetObjectType()->IsA(aiGlobalPhysicsProperties::GetStaticObjectType()))
    {
        m_global = static_cast<aiGlobalPhysicsProperties*>(global);
    }
    else
    {
        m_global = new aiGlobalPhysicsProperties();
        // Remembers that this record was created here; one found in the database must not be
        // deleted by the destructor.
        m_ownsGlobal = m_global != nullptr;
    }

    const int32_t capacity = std::max(flightCapacity, 0);
    if (capacity > 0)
    {
        m_rows = static_cast<aiFlightPhysicsRow*>(mem_AllocateAligned(sizeof(aiFlightPhysicsRow) * size_t(capacity), 16));
        m_rowWords = new uint32_t[size_t(capacity)]();
        m_rowNames = new RowName[size_t(capacity)]();
        // m_capacity is set only when all three arrays exist. Otherwise it stays 0, so adding a
        // row returns -1 and no row store is created to publish.
        if (m_rows != nullptr && m_rowWords != nullptr && m_rowNames != nullptr)
        {
            // GetFlightPhysicsProperties accepts indexes up to the capacity, so rows not yet added
            // must read as zeros.
            std::memset(static_cast<void*>(m_rows), 0, sizeof(aiFlightPhysicsRow) * size_t(capacity));
            m_capacity = capacity;
            m_rowStore = new dfStore(uint32_t(capacity), sizeof(aiFlightPhysicsRow), m_rows);
        }
        else
        {
            crLog_Error("aiPhysicsPropertiesArchive - could not allocate %d flight rows\n", capacity);
        }
    }
    // Listed in Kind order, because the loop uses the position as the Kind.
    const int32_t counts[Kind_Count] = {vehicleCount, trainCount, searchlightCount, shipCount};
    for (int32_t kind = 0; kind < Kind_Count; ++kind)
    {
        const int32_t count = std::max(counts[kind], 0);
        // The array stays null and the count 0, so Set and Get reject every index for this kind.
        if (count == 0)
            continue;
        m_records[kind] = new dbNamedObject*[size_t(count)]();
        m_counts[kind] = m_records[kind] != nullptr ? count : 0;
    }
}

aiPhysicsPropertiesArchive::~aiPhysicsPropertiesArchive()
{
    // Comes first so that jobs can no longer look up the row table when it is freed below.
    WithdrawFlightRows();
    // Frees the pointer arrays only; the records in them belong to others.
    for (int32_t kind = Kind_Count - 1; kind >= 0; --kind)
        delete[] m_records[kind];
    delete m_rowStore;
    delete[] m_rowNames;
    delete[] m_rowWords;
    if (m_rows != nullptr)
        mem_Free(m_rows);
    if (m_ownsGlobal)
        delete m_global;
}

bool aiPhysicsPropertiesArchive::PublishFlightRows()
{
    // An id that is already in use is left alone, so this archive does not replace rows published
    // by another one.
    if (m_rowStore == nullptr || !dfConstants_IsInitialised() || dfConstants_IsValid(aiPhysicsLargeConstant_FlightRows))
        return false;
    dfConstants_RegisterLarge(aiPhysicsLargeConstant_FlightRows, m_rowStore);
    return true;
}

void aiPhysicsPropertiesArchive::WithdrawFlightRows()
{
    if (dfConstants_IsInitialised())
        dfConstants_UnregisterLarge(aiPhysicsLargeConstant_FlightRows, m_rowStore);
}

// Returns the old count as the index: with capacity 2, three calls give 0, 1 and -1. Names are not
// compared with earlier rows, so a caller wanting one row per type must check for repeats itself.
int32_t aiPhysicsPropertiesArchive::AddFlightPhysicsProperties(const char* planeName, bool forPlayer)
{
    if (m_flightCount >= m_capacity)
        return -1;
    const char* name = planeName != nullptr ? planeName : "";
    aiFlightPhysicsRow& row = m_rows[m_flightCount];
    if (const gfxSwarmActorPlaneProperties* plane = gfxSwarmActorPlaneProperties_Find(name))
    {
        // The network flag matters only for player rows; AI rows use PhysicsAI in either mode. It
        // is read at this moment, so a later SetNetworkGame leaves existing rows unchanged.
        if (!forPlayer)
            aiFlightPhysicsPropertiesProxy_CopyToRow(plane->PhysicsAI, nullptr, row);
        else if (m_networkGame)
            aiFlightPhysicsPropertiesProxy_CopyToRow(plane->PhysicsMultiplayer, &plane->PhysicsPlayer, row);
        else
            aiFlightPhysicsPropertiesProxy_CopyToRow(plane->PhysicsPlayer, nullptr, row);
    }
    else
    {
        crLog_Warning("The model %s didn't have it's physics properties in the database, using default values.\n", name);
        row = aiFlightPhysicsRow_GetDefault();
    }
    crCStr_Copy(m_rowNames[m_flightCount].name, name, sizeof(m_rowNames[m_flightCount].name));
    m_rowWords[m_flightCount] = forPlayer ? 1u : 0u;
    return m_flightCount++;
}

const aiFlightPhysicsRow* aiPhysicsPropertiesArchive::GetFlightPhysicsProperties(int32_t index) const
{
    // Bounded by capacity, unlike the name and player queries, which stop at the number of rows
    // added. With capacity 8 and 3 rows added, index 5 yields a zeroed row here but an empty name
    // there.
    return index >= 0 && index < m_capacity ? &m_rows[index] : nullptr;
}

const char* aiPhysicsPropertiesArchive::GetFlightName(int32_t index) const
{
    return index >= 0 && index < m_flightCount ? m_rowNames[index].name : "";
}

bool aiPhysicsPropertiesArchive::IsPlayerRow(int32_t index) const
{
    return index >= 0 && index < m_flightCount && (m_rowWords[index] & 1u) != 0;
}

bool aiPhysicsPropertiesArchive::Set(Kind kind, int32_t index, dbNamedObject* properties)
{
    if (index < 0 || index >= m_counts[kind])
    {
        crLog_Fatal("%s() index out of bounds", k_setNames[kind]);
        return false;
    }
    // A null pointer is accepted and empties the slot. The archive does not take ownership, so the
    // record must outlive its use here.
    m_records[kind][index] = properties;
    return true;
}

dbNamedObject* aiPhysicsPropertiesArchive::Get(Kind kind, int32_t index) const
{
    return index >= 0 && index < m_counts[kind] ? m_records[kind][index] : nullptr;
}

// These typed setters are the only callers of Set, which keeps each array to one record class. The
// static_casts in the getters below rely on that.
bool aiPhysicsPropertiesArchive::SetVehiclePhysicsProperties(int32_t index, aiVehiclePhysicsProperties* properties)
{
    return Set(Kind_Vehicle, index, properties);
}
bool aiPhysicsPropertiesArchive::SetTrainPhysicsProperties(int32_t index, aiTrainPhysicsProperties* properties)
{
    return Set(Kind_Train, index, properties);
}
bool aiPhysicsPropertiesArchive::SetSpotlightPhysicsProperties(int32_t index, aiSpotlightPhysicsProperties* properties)
{
    return Set(Kind_Spotlight, index, properties);
}
bool aiPhysicsPropertiesArchive::SetShipPhysicsProperties(int32_t index, aiShipPhysicsProperties* properties)
{
    return Set(Kind_Ship, index, properties);
}

aiVehiclePhysicsProperties* aiPhysicsPropertiesArchive::GetVehiclePhysicsProperties(int32_t index) const
{
    return static_cast<aiVehiclePhysicsProperties*>(Get(Kind_Vehicle, index));
}
aiTrainPhysicsProperties* aiPhysicsPropertiesArchive::GetTrainPhysicsProperties(int32_t index) const
{
    return static_cast<aiTrainPhysicsProperties*>(Get(Kind_Train, index));
}
aiSpotlightPhysicsProperties* aiPhysicsPropertiesArchive::GetSpotlightPhysicsProperties(int32_t index) const
{
    return static_cast<aiSpotlightPhysicsProperties*>(Get(Kind_Spotlight, index));
}
aiShipPhysicsProperties* aiPhysicsPropertiesArchive::GetShipPhysicsProperties(int32_t index) const
{
    return static_cast<aiShipPhysicsProperties*>(Get(Kind_Ship, index));
}
// The index does not say which table it belongs to: 2 may be valid for both vehicles and trains.
// The caller must pick the getter that matches the kind of physics record.
aiVehiclePhysicsProperties* aiPhysicsPropertiesArchive::GetVehiclePhysicsProperties(const aiPhysics& physics) const
{
    return GetVehiclePhysicsProperties(physics.m_propertiesIndex);
}
aiTrainPhysicsProperties* aiPhysicsPropertiesArchive::GetTrainPhysicsProperties(const aiPhysics& physics) const
{
    return GetTrainPhysicsProperties(physics.m_propertiesIndex);
}

// Changes the database object only; rows already copied into an archive keep their old values.
bool aiPhysicsPropertiesArchive::WriteFlightPhysicsProperties(const char* planeName, const aiFlightPhysicsRow& row,
                                                              FlightBlock block)
{
    gfxSwarmActorPlaneProperties* plane = gfxSwarmActorPlaneProperties_Find(planeName != nullptr ? planeName : "");
    if (plane == nullptr)
    {
        crLog_Warning("Couldn't find [%s] in the database to write it out", planeName != nullptr ? planeName : "");
        return false;
    }
    // The two flags select player over AI, then multiplayer over single player.
    switch (block)
    {
    case FlightBlock_AI:
        plane->StoreFlightPhysics(row, false, false);
        break;
    case FlightBlock_Player:
        plane->StoreFlightPhysics(row, true, false);
        break;
    case FlightBlock_Multiplayer:
        plane->StoreFlightPhysics(row, true, true);
        break;
    }
    return true;
}

// Each link may be absent, for instance when no mission is loaded, so callers must check for null.
aiPhysicsPropertiesArchive* aiPhysicsPropertiesArchive::GetCurrent()
{
    const meGameState* state = meGameState::GetInstance();
    const aiMissionSpec* spec = state != nullptr ? state->GetMissionSpec() : nullptr;
    return spec != nullptr ? spec->GetPhysicsPropertiesArchive() : nullptr;
}

const aiFlightPhysicsRow& aiFlightPhysicsRows_Get(const aiFlightPhysicsRow* rows, int32_t count, int32_t index)
{
    if (rows != nullptr && index >= 0 && index < count)
        return rows[index];
    static std::atomic<bool> s_reported{false};
    // exchange returns the previous value, so even when several threads get here together only one
    // sees false and logs. Later bad indexes go unreported.
    if (!s_reported.exchange(true))
        crLog_Warning("aiFlightPhysicsRows_Get - row %d outside the %d flight rows; flying with the default row\n",
                      index, count);
    return aiFlightPhysicsRow_GetDefault();
}
