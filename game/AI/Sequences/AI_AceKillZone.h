#pragma once
// The ace-kill zone: the enemy aircraft the mode has found ahead of the player (the best
// candidate in range and the best in the cone), the group's statistics, the current target and
// the group's extents across the view.

#include <cstdint>
#include <vector>

#include "Maths/MA_Vector.h"

class aiAceKillWorld;
class aiAceKillZoneManager;

class aiAceKillZone
{
public:
    aiAceKillZone();

    // Rebuilds both slots and the statistics; true when a candidate is in range.
    bool SelectTargets(aiAceKillZoneManager& manager);
    // Statistics, current target, highlighting (state 2) and extents.
    void UpdateZone(aiAceKillZoneManager& manager);
    // No in-range member is a living target.
    bool AreAllTargetsGone(const aiAceKillWorld& world) const;
    bool Contains(int32_t entityId) const;
    bool HasTargetInRange() const { return !inRange.empty(); }
    void Clear();

    // Entity ids.
    std::vector<int32_t> inRange;
    std::vector<int32_t> inCone;
    maVector3D centroid = maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D averageVelocity = maVector3D(0.0f, 0.0f, 0.0f);
    float averageDistance = 0.0f;
    float averageConeDistance = 0.0f;
    float radius = 0.0f;
    int32_t currentTarget = -1;
    float horizontalExtent = 0.0f;
    float verticalExtent = 0.0f;

private:
    void ChooseTarget(aiAceKillZoneManager& manager);
    void ComputeExtents(aiAceKillZoneManager& manager);
};

// The aim direction of the crosshair ray: normalised end - start, zero when shorter than 2^-23
// squared.
maVector3D aiAceKillZone_AimDirection(const maVector3D& start, const maVector3D& end);
