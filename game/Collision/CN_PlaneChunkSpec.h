#pragma once
// The specification of one part that can break off an aircraft: which part it is, how it
// dangles before it comes loose and how it flies afterwards (rotations in degrees per second).

#include <cstdint>

#include "Database/DB_NamedObject.h"
#include "Database/DB_Vector.h"
#include "Maths/MA_Matrix.h"
#include "Maths/MA_Vector.h"
#include "String/CR_String.h"

class gfxSwarmActorPlane;

enum cnPlaneChunkType : int32_t
{
    cnPlaneChunkType_LeftWing = 0,
    cnPlaneChunkType_RightWing,
    cnPlaneChunkType_Rudder,
    cnPlaneChunkType_FuselageFront,
    cnPlaneChunkType_FuselageBack,
    cnPlaneChunkType_EngineCover,
    cnPlaneChunkType_LeftAileron,
    cnPlaneChunkType_RightAileron,
    cnPlaneChunkType_LeftElevator,
    cnPlaneChunkType_RightElevator,
    cnPlaneChunkType_FuselageTail,
    cnPlaneChunkType_LeftHoriStab,
    cnPlaneChunkType_RightHoriStab,
    cnPlaneChunkType_Cowling_0_0,
    cnPlaneChunkType_Cowling_0_1,
    cnPlaneChunkType_Cowling_1_0,
    cnPlaneChunkType_Cowling_1_1,
    cnPlaneChunkType_Cowling_2_0,
    cnPlaneChunkType_Cowling_2_1,
    cnPlaneChunkType_Cowling_3_0,
    cnPlaneChunkType_Cowling_3_1,
    cnPlaneChunkType_LeftWingBase,
    cnPlaneChunkType_RightWingBase,
    cnPlaneChunkType_LeftWingTip,
    cnPlaneChunkType_RightWingTip,
    cnPlaneChunkType_None,
    cnPlaneChunkType_Count
};

// One resolved chunk node: its matrix in level of detail 0, with the translation moved by
// -CentreOfMass, and its render node in levels of detail 0 to 2 (-1 when absent).
struct cnPlaneChunkNode
{
    static constexpr int32_t LodCount = 3;
    maMatrix4x4 matrix;
    int16_t lodNodes[LodCount];
};

class cnPlaneChunkSpec : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    cnPlaneChunkSpec();
    ~cnPlaneChunkSpec() override;
    cnPlaneChunkSpec(const cnPlaneChunkSpec&) = delete;
    cnPlaneChunkSpec& operator=(const cnPlaneChunkSpec&) = delete;

    // Stores the actor, rebuilds the chunk nodes from ChunkNodeNames and makes both dangle axes
    // unit length ((1, 0, 0) when too short). Null: every node is absent.
    void Bind(gfxSwarmActorPlane* actor);

    // Forgets the actor and frees the chunk nodes Bind made.
    void ReleaseBinding();
    gfxSwarmActorPlane* GetBoundActor() const { return m_actor; }
    int32_t GetChunkNodeCount() const { return m_chunkNodeCount; }
    const cnPlaneChunkNode* GetChunkNode(int32_t index) const;

private:
    void FreeChunkNodes();

    gfxSwarmActorPlane* m_actor = nullptr;

public:
    cnPlaneChunkType ChunkType = cnPlaneChunkType_None;

private:
    int32_t m_chunkNodeCount = 0;
    cnPlaneChunkNode* m_chunkNodes = nullptr;

public:
    maVector3D CentreOfMass{0.0f, 0.0f, 0.0f};
    maVector3D DangleAxisOfRotation{0.0f, 0.0f, 0.0f};
    maVector3D DangleAxisOfRotationSecondary{0.0f, 0.0f, 0.0f};
    float DangleMinRotation = 0.0f;
    float DangleMaxRotation = 0.0f;
    float DangleMinRotationSecondary = 0.0f;
    float DangleMaxRotationSecondary = 0.0f;
    maVector3D DanglePivotPoint{0.0f, 0.0f, 0.0f};
    float DangleDuration = 0.0f;
    float DangleJitterStrength = 0.0f;
    float DangleJitterStrengthSecondary = 0.0f;
    maVector3D DangleOffset{0.0f, 0.0f, 0.0f};
    maVector3D InitialRotationalVelocity{0.0f, 0.0f, 0.0f};
    maVector3D InitialRotationalVelocityVariance{0.0f, 0.0f, 0.0f};
    float RotationTransitionTime = 0.0f;
    maVector3D FinalRotationalVelocity{0.0f, 0.0f, 0.0f};
    maVector3D FinalRotationalVelocityVariance{0.0f, 0.0f, 0.0f};
    float CurrentVelocityFactor = 0.0f;
    maVector3D AdditiveInitialLocalVelocity{0.0f, 0.0f, 0.0f};
    maVector3D AdditiveInitialLocalVelocityVariance{0.0f, 0.0f, 0.0f};
    maVector3D Acceleration{0.0f, 0.0f, 0.0f};
    float AccelerationVariancePercent = 0.0f;
    dbVector<crString> ChunkNodeNames;
};
