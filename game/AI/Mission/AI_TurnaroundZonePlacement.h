#pragma once
// Turnaround zones keep the player's aircraft inside the playing area without a hard wall:
// between a zone's inner and outer limits (around a cylinder, a capsule or a rectangle, under
// a ceiling band and over an optional floor band) the zone adds steering to the player's
// controls that grows linearly to full strength at the outer limit. A pilot voice line warns
// when the player first crosses 15 % of a band. The player aircraft's update runs the zones
// (aiScriptManager::UpdateTurnaroundZones), not the script manager's update.

#include <cstdint>

#include "AI/Scripting/AI_ScriptedObject.h"
#include "Maths/MA_Matrix.h"
#include "Maths/MA_Vector.h"

class aiEntity;
class aiTurnaroundZonePlacement;

// The three steering demands the zones write (the player Logic record's steering offsets):
// pitch correction, bank correction and a third value the zones only clear.
struct aiTurnaroundDemands
{
    float pitch = 0.0f;
    float bank = 0.0f;
    float third = 0.0f;
};

// The player's state a zone steers from: position (y up) and the rows of its orientation
// (right, up, forward); the frame of the control scheme in use.
struct aiTurnaroundPlayerFrame
{
    maVector3D position = maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D right = maVector3D(1.0f, 0.0f, 0.0f);
    maVector3D up = maVector3D(0.0f, 1.0f, 0.0f);
    maVector3D forward = maVector3D(0.0f, 0.0f, 1.0f);
    // The player AI steering (dataflow switch 51): steer towards points instead of writing the
    // corrections directly; tooLow is the player's ground-clearance test.
    bool aiSteering = false;
    bool tooLow = false;
};

class aiTurnaroundZone : public aiScriptedObject
{
public:
    // Banter lines and the value they are played with.
    static constexpr int32_t kLeavingAreaLine = 580;
    static constexpr int32_t kTooHighLine = 640;
    static constexpr int32_t kLineValue = 10;
    static constexpr float kWarningFraction = 0.15f;

    aiTurnaroundZone() = default;
    ~aiTurnaroundZone() override = default;

    // The scripted-object fields, then shape, ends, size, centre, radii, heights and floors;
    // the pending centre is CentreOn.
    void InitFromPlacement(const aiTurnaroundZonePlacement& placement);

    // Stops following; the id is resolved at the next steering.
    void SetCentreOn(int32_t placementId);
    // Resolves the pending centre (entity, entity list, else fatal) and follows the entity.
    void UpdateCentre();

    // One frame of steering for the player: clears the demands, applies ceiling, floor and
    // ring, plays the warnings.
    void Steer(const aiTurnaroundPlayerFrame& player, aiTurnaroundDemands& demands);
    // Ceiling fraction (0 below the inner height).
    float ApplyCeiling(const aiTurnaroundPlayerFrame& player, aiTurnaroundDemands& demands) const;
    void ApplyFloor(const aiTurnaroundPlayerFrame& player, aiTurnaroundDemands& demands) const;
    // The point of the zone's shape nearest to the position (horizontally for the rectangle).
    maVector3D NearestPoint(const maVector3D& position) const;

    // Saved: active state and pending centre, in which a followed entity is saved as its
    // placement id. Loading forgets the entity: the id is resolved again at the next steering.
    uint32_t GetCheckpointSize() const { return 8; }
    void SaveCheckpoint(aiCheckpointWriter& out) const;
    // An active state other than 0 or 1 is refused.
    const char* CheckCheckpoint(aiCheckpointReader in) const;
    void LoadCheckpoint(aiCheckpointReader in);

    // aiTurnaroundZoneShape: cylinder 0, capsule 1, rectangle 2.
    int32_t shape = 0;
    maVector3D capsuleStart = maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D capsuleEnd = maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D rectangleSize = maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D centre = maVector3D(0.0f, 0.0f, 0.0f);
    float innerRadius = 0.0f;
    float outerRadius = 0.0f;
    float innerHeight = 0.0f;
    float outerHeight = 0.0f;
    float innerFloor = -1.0f;
    float outerFloor = -1.0f;
    float lastRingFraction = 0.0f;
    float lastCeilingFraction = 0.0f;
    // 0 fixed, 1 following centreEntity.
    int32_t centreMode = 0;
    int32_t pendingCentre = -1;
    int32_t centreEntity = -1;
};

// The player frame of an entity: its world matrix, or the control frame in control scheme 2;
// switch 51 and the ground-clearance test from the dataflow constants.
aiTurnaroundPlayerFrame aiTurnaroundZone_PlayerFrame(const aiEntity& player);

// A fraction k in [0, 1] of a band from its inner to its outer limit; a band of no width is
// full strength once passed.
float aiTurnaroundZone_BandFraction(float value, float inner, float outer);
