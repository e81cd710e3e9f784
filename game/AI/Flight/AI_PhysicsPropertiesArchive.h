#pragma once
// The physics properties of one mission, built by the mission loader: a packed table of flight
// rows (one per distinct aircraft type and use, published to the jobs as large dataflow
// constant 56), the vehicle, train, searchlight and ship records of the placements (not owned)
// and the global record.

#include <cstdint>

#include "AI/Flight/AI_PhysicsProperties.h"
#include "AI/Flight/AI_PhysicsRecord.h"

class dbNamedObject;
class dfStore;

class aiPhysicsPropertiesArchive
{
public:
    // Which flight block of a plane's properties object.
    enum FlightBlock : int32_t
    {
        FlightBlock_AI = 0,
        FlightBlock_Player,
        FlightBlock_Multiplayer,
    };

    // Allocates the tables (negative counts count as 0). The global record is
    // "global/ai/GlobalPhysicsProperties" when it exists and has that type, else an owned
    // default one. The network-game flag is taken from the game here.
    aiPhysicsPropertiesArchive(int32_t flightCapacity, int32_t vehicleCount, int32_t trainCount,
                               int32_t searchlightCount, int32_t shipCount);
    ~aiPhysicsPropertiesArchive();

    // Chooses the multiplayer block for the player (set by the constructor from the game).
    void SetNetworkGame(bool networkGame) { m_networkGame = networkGame; }
    bool IsNetworkGame() const { return m_networkGame; }

    // Copies the named plane's block into the next row and returns its index; a plane without
    // a properties object gets the default row (with a warning). -1 when the table is full.
    int32_t AddFlightPhysicsProperties(const char* planeName, bool forPlayer);

    // Each stores the record at the index; out of range logs FATAL, stores nothing, false.
    bool SetVehiclePhysicsProperties(int32_t index, aiVehiclePhysicsProperties* properties);
    bool SetTrainPhysicsProperties(int32_t index, aiTrainPhysicsProperties* properties);
    bool SetSpotlightPhysicsProperties(int32_t index, aiSpotlightPhysicsProperties* properties);
    bool SetShipPhysicsProperties(int32_t index, aiShipPhysicsProperties* properties);

    // Null out of range or not set.
    aiVehiclePhysicsProperties* GetVehiclePhysicsProperties(int32_t index) const;
    aiTrainPhysicsProperties* GetTrainPhysicsProperties(int32_t index) const;
    aiSpotlightPhysicsProperties* GetSpotlightPhysicsProperties(int32_t index) const;
    aiShipPhysicsProperties* GetShipPhysicsProperties(int32_t index) const;
    // The same through a physics record's m_propertiesIndex.
    aiVehiclePhysicsProperties* GetVehiclePhysicsProperties(const aiPhysics& physics) const;
    aiTrainPhysicsProperties* GetTrainPhysicsProperties(const aiPhysics& physics) const;

    // The row, or null at or above the capacity (or negative).
    const aiFlightPhysicsRow* GetFlightPhysicsProperties(int32_t index) const;
    int32_t GetCapacity() const { return m_capacity; }
    int32_t GetFlightCount() const { return m_flightCount; }
    const aiFlightPhysicsRow* GetFlightRows() const { return m_rows; }
    // The plane name a row was made for ("" out of range) and whether it was for the player.
    const char* GetFlightName(int32_t index) const;
    bool IsPlayerRow(int32_t index) const;
    // The row table as a dataflow store of capacity rows (for large constant 56).
    dfStore* GetFlightRowStore() const { return m_rowStore; }
    // Registers the row store as large constant 56 for the flight jobs (false when there are
    // no rows, no constants or another store holds the id); the archive withdraws it when it
    // goes, so no job reads freed rows.
    bool PublishFlightRows();
    void WithdrawFlightRows();
    const aiGlobalPhysicsProperties* GetGlobalPhysicsProperties() const { return m_global; }
    int32_t GetVehicleCount() const { return m_counts[Kind_Vehicle]; }
    int32_t GetTrainCount() const { return m_counts[Kind_Train]; }
    int32_t GetSpotlightCount() const { return m_counts[Kind_Spotlight]; }
    int32_t GetShipCount() const { return m_counts[Kind_Ship]; }

    // Editor write-back: copies the row into the chosen block of "global/swarms/planes/<name>";
    // the multiplayer block keeps the fields equal to the single-player block at -1. False
    // (warning) when the object is missing.
    static bool WriteFlightPhysicsProperties(const char* planeName, const aiFlightPhysicsRow& row, FlightBlock block);

    // The running mission's archive, or null.
    static aiPhysicsPropertiesArchive* GetCurrent();

private:
    aiPhysicsPropertiesArchive(const aiPhysicsPropertiesArchive&) = delete;
    aiPhysicsPropertiesArchive& operator=(const aiPhysicsPropertiesArchive&) = delete;

    enum Kind
    {
        Kind_Vehicle,
        Kind_Train,
        Kind_Spotlight,
        Kind_Ship,
        Kind_Count
    };
    bool Set(Kind kind, int32_t index, dbNamedObject* properties);
    dbNamedObject* Get(Kind kind, int32_t index) const;

    struct RowName
    {
        char name[32];
    };

    int32_t m_flightCount = 0;
    aiGlobalPhysicsProperties* m_global = nullptr;
    aiFlightPhysicsRow* m_rows = nullptr;   // capacity rows, 16-byte aligned
    uint32_t* m_rowWords = nullptr;         // per row: bit 0 made for the player
    int32_t m_capacity = 0;
    dbNamedObject** m_records[Kind_Count] = {};
    int32_t m_counts[Kind_Count] = {};
    RowName* m_rowNames = nullptr;
    dfStore* m_rowStore = nullptr;
    bool m_ownsGlobal = false;
    bool m_networkGame = false;
};

// Row lookup for the jobs: the row at the index, or the default row when the index lies
// outside the table (an unset -1 included), logged once per process.
const aiFlightPhysicsRow& aiFlightPhysicsRows_Get(const aiFlightPhysicsRow* rows, int32_t count, int32_t index);
