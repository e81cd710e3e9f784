/*
 * Holds physics properties in tables whose sizes are fixed at construction. Planes are appended
 * and get their index from AddPlaneProperties, while vehicles, trains, spotlights and ships are
 * stored at an index the caller chooses. The archive owns its arrays but not the database objects
 * they point to, so those must outlive their use through it.
 */
#include "AI/AI_PhysicsPropertiesArchive.h"

#include <algorithm>

#include "Tracing/CR_Log.h"

namespace
{
// Indexed by Kind, so the order must follow that enum.
const char* const k_kindNames[aiPhysicsPropertiesArchive::Kind_Count] = {"vehicle", "train", "spotlight", "ship"};
}

aiPhysicsPropertiesArchive::aiPhysicsPropertiesArchive(int32_t planeCount, int32_t vehicleCount, int32_t trainCount,
                                                       int32_t spotlightCount, int32_t shipCount)
{
    // A negative count is treated as 0 and allocates nothing.
    m_planeCapacity = std::max(planeCount, 0);
    if (m_planeCapacity > 0)
        m_planes = new PlaneEntry[size_t(m_planeCapacity)];
    if (m_planes == nullptr)
        m_planeCapacity = 0;
    // Also in Kind order, since the loop uses the position as the kind.
    const int32_t counts[Kind_Count] = {vehicleCount, trainCount, spotlightCount, shipCount};
    for (int32_t kind = 0; kind < Kind_Count; ++kind)
    {
        const int32_t count = std::max(counts[kind], 0);
        if (count == 0)
            continue;
        // The trailing parentheses zero the pointers, so an entry never set reads as null.
        m_properties[kind] = new dbNamedObject*[size_t(count)]();
        m_capacities[kind] = m_properties[kind] != nullptr ? count : 0;
    }
}

aiPhysicsPropertiesArchive::~aiPhysicsPropertiesArchive()
{
    delete[] m_planes;
    // Frees the pointer arrays only, not the objects; deleting a null array is harmless.
    for (dbNamedObject** properties : m_properties)
        delete[] properties;
}

int32_t aiPhysicsPropertiesArchive::AddPlaneProperties(const char* actorName, bool player)
{
    if (m_planeCount >= m_planeCapacity)
    {
        crLog_Error("aiPhysicsPropertiesArchive: no room for the plane properties of %s (%d entries)\n",
                    actorName != nullptr ? actorName : "", m_planeCapacity);
        return -1;
    }
    PlaneEntry& entry = m_planes[m_planeCount];
    entry.actorName = crString(actorName != nullptr ? actorName : "");
    entry.player = player;
    // Returns the index of the entry just filled, then counts it. Names are not compared, so
    // adding an actor twice gives two entries.
    return m_planeCount++;
}

const aiPhysicsPropertiesArchive::PlaneEntry* aiPhysicsPropertiesArchive::GetPlane(int32_t index) const
{
    // Bounded by the count, not the capacity, so entries not yet filled stay out of reach.
    return index >= 0 && index < m_planeCount ? &m_planes[index] : nullptr;
}

bool aiPhysicsPropertiesArchive::SetProperties(Kind kind, int32_t index, dbNamedObject* properties)
{
    if (index < 0 || index >= m_capacities[kind])
    {
        crLog_Error("aiPhysicsPropertiesArchive: %s index %d outside 0..%d\n", k_kindNames[kind], index,
                    m_capacities[kind] - 1);
        return false;
    }
    // Replaces an earlier pointer without deleting it; null is accepted and empties the entry.
    m_properties[kind][index] = properties;
    return true;
}

bool aiPhysicsPropertiesArchive::SetTrainPhysicsProperties(int32_t index, dbNamedObject* properties)
{
    return SetProperties(Kind_Train, index, properties);
}

bool aiPhysicsPropertiesArchive::SetVehiclePhysicsProperties(int32_t index, dbNamedObject* properties)
{
    return SetProperties(Kind_Vehicle, index, properties);
}

bool aiPhysicsPropertiesArchive::SetSpotlightPhysicsProperties(int32_t index, dbNamedObject* properties)
{
    return SetProperties(Kind_Spotlight, index, properties);
}

bool aiPhysicsPropertiesArchive::SetShipPhysicsProperties(int32_t index, dbNamedObject* properties)
{
    return SetProperties(Kind_Ship, index, properties);
}

dbNamedObject* aiPhysicsPropertiesArchive::GetProperties(Kind kind, int32_t index) const
{
    // Null can mean a bad kind, a bad index or an entry never set; unlike SetProperties, nothing
    // is logged.
    if (kind < 0 || kind >= Kind_Count || index < 0 || index >= m_capacities[kind])
        return nullptr;
    return m_properties[kind][index];
}
