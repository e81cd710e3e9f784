#pragma once
// The physics properties of a mission's actors: one plane entry per (plane actor, placement type)
// pair, player aircraft and wingmen, and one slot per vehicle, train, spotlight and ship actor.
// This holds what the mission loader numbers; the flight and vehicle models fill it in later.

#include <cstdint>

#include "String/CR_String.h"

class dbNamedObject;

class aiPhysicsPropertiesArchive
{
public:
    struct PlaneEntry
    {
        crString actorName;
        bool player = false;
    };

    aiPhysicsPropertiesArchive(int32_t planeCount, int32_t vehicleCount, int32_t trainCount, int32_t spotlightCount,
                               int32_t shipCount);
    ~aiPhysicsPropertiesArchive();

    // The index of a new plane entry, or -1 (logged) when the archive is full.
    int32_t AddPlaneProperties(const char* actorName, bool player);
    // Each false (logged) for an index outside the kind's slots.
    bool SetTrainPhysicsProperties(int32_t index, dbNamedObject* properties);
    bool SetVehiclePhysicsProperties(int32_t index, dbNamedObject* properties);
    bool SetSpotlightPhysicsProperties(int32_t index, dbNamedObject* properties);
    bool SetShipPhysicsProperties(int32_t index, dbNamedObject* properties);

    int32_t GetPlaneCapacity() const { return m_planeCapacity; }
    int32_t GetPlaneCount() const { return m_planeCount; }
    // Null out of range.
    const PlaneEntry* GetPlane(int32_t index) const;

    enum Kind
    {
        Kind_Vehicle,
        Kind_Train,
        Kind_Spotlight,
        Kind_Ship,
        Kind_Count
    };
    int32_t GetCapacity(Kind kind) const { return m_capacities[kind]; }
    // Null out of range or not set.
    dbNamedObject* GetProperties(Kind kind, int32_t index) const;

private:
    aiPhysicsPropertiesArchive(const aiPhysicsPropertiesArchive&) = delete;
    aiPhysicsPropertiesArchive& operator=(const aiPhysicsPropertiesArchive&) = delete;

    bool SetProperties(Kind kind, int32_t index, dbNamedObject* properties);

    PlaneEntry* m_planes = nullptr;
    int32_t m_planeCapacity = 0;
    int32_t m_planeCount = 0;
    dbNamedObject** m_properties[Kind_Count] = {};
    int32_t m_capacities[Kind_Count] = {};
};
