#pragma once
// Propellers: the shared rates of "global/swarms/propellers/commonProperties" and the per-plane
// propeller description a plane record names (its disc texture and blade count), and the pool
// of the discs placed this frame (each a quad in the propeller's plane, drawn as it is placed).

#include <cstdint>

#include "Database/DB_NamedObject.h"
#include "Maths/MA_Matrix.h"
#include "Maths/MA_Vector.h"
#include "String/CR_String.h"

struct pmTexture;

class gfxSwarmActorPropellerCommonProperties : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    gfxSwarmActorPropellerCommonProperties() = default;
    ~gfxSwarmActorPropellerCommonProperties() override;

    float PropellerRotationsPerSecondMinSpeed = 29.7f;
    float PropellerRotationsPerSecondMaxSpeed = 30.02f;
    float CapPercentageForMinSpeed = 0.8f;
    // A damaged propeller shows its disc only while its spin is above this.
    float TexturePropellerThreshold = 0.2f;
    // A spinning-down propeller shows its blades once its spin is below this.
    float GeometryPropellerThreshold = 0.3f;
    // Spin lost per second while a damaged propeller spins down.
    float SpeedFallOffRate = 0.995f;
    float PlaneSelectNoseMultiplier = 1.0f;
    float PlaneSelectPropMultiplier = 1.0f;
};

class gfxSwarmActorPropellerPrototype : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    gfxSwarmActorPropellerPrototype() = default;
    ~gfxSwarmActorPropellerPrototype() override;

    crString TextureName;
    int32_t BladeCount = 4;

    // Not in the record: the disc texture (gfxSwarmActorPropeller_LoadTextures; null until then).
    pmTexture* texture = nullptr;
};

// The common properties in use: the record set at start-up, else the defaults.
const gfxSwarmActorPropellerCommonProperties& gfxSwarmActorPropeller_GetCommonProperties();
// Null goes back to the defaults.
void gfxSwarmActorPropeller_SetCommonProperties(const gfxSwarmActorPropellerCommonProperties* record);
float gfxSwarmActorPropeller_GetCapPercentage();
// Blade count of a prototype, 4 (the record's default) without one; at least 1.
int32_t gfxSwarmActorPropeller_GetBladeCount(const gfxSwarmActorPropellerPrototype* prototype);
// The angle a propeller turns in one update at a propeller speed (0 to 1):
// (1 / blades) x (min + (max - min) x speed) x 2 pi, min and max the rotations per second.
float gfxSwarmActorPropeller_GetAngularStep(const gfxSwarmActorPropellerPrototype* prototype, float speed);
// An angle taken into [0, 2 pi): propellers turn for the whole mission, the angles would lose
// their precision.
float gfxSwarmActorPropeller_WrapAngle(float angle);

// One disc placed this frame: the plane's axes (the first negated for a mirrored disc) at the hub.
struct alignas(16) gfxSwarmActorPropellerDisc
{
    maMatrix4x4 transform = maMatrix4x4_Identity;
    const gfxSwarmActorPropellerPrototype* prototype = nullptr;
    float alpha = 1.0f;
};

// A corner of a disc's quad.
struct gfxSwarmActorPropellerCorner
{
    maVector3D position;
    float u = 0.0f;
    float v = 0.0f;
};

// Start-up: the common properties looked up as "global/swarms/propellers/commonProperties" (the
// defaults without one) and the pool of capacity discs.
void gfxSwarmActorPropeller_Startup(uint32_t capacity);
// The pool of capacity discs (all the level's propellers at worst), nothing allocated per frame.
void gfxSwarmActorPropeller_StartPool(uint32_t capacity);
// Frees the pool and forgets the common properties; without a start-up logs the error and returns.
void gfxSwarmActorPropeller_Shutdown();
// Once a frame, before the planes are drawn.
void gfxSwarmActorPropeller_BeginFrame();
// Places count discs of a plane (hubs and hub directions in the plane's space) and draws each with
// its texture turned by the angle; false when the pool is full or the prototype null (rate-limited
// errors).
bool gfxSwarmActorPropeller_Add(const maMatrix4x4& plane, const maVector3D* hubs, const maVector3D* directions,
                                int32_t count, float angle, const gfxSwarmActorPropellerPrototype* prototype,
                                float alpha);
uint32_t gfxSwarmActorPropeller_GetCapacity();
uint32_t gfxSwarmActorPropeller_GetDiscCount();
const gfxSwarmActorPropellerDisc* gfxSwarmActorPropeller_GetDiscs();
// The texture rotation of an angle: r (cos -angle, sin -angle), r = 1 / sqrt 2.
void gfxSwarmActorPropeller_GetTextureRotation(float angle, float* a, float* b);
// The quad of a disc, corners in strip order (-X-Y, +X-Y, -X+Y, +X+Y; X, Y twice the first two
// rows), the texture coordinates turned by the rotation (a, b) about (0.5, 0.5).
void gfxSwarmActorPropeller_MakeQuad(const gfxSwarmActorPropellerDisc& disc, float a, float b,
                                     gfxSwarmActorPropellerCorner corners[4]);
// The draw of a placed disc (its texture rotation a, b); the graphics floor installs it
// (gfxSwarmActorPropeller_InstallDraw), without one discs are only placed.
using gfxSwarmActorPropellerDrawHook = void (*)(const gfxSwarmActorPropellerDisc& disc, float a, float b);
void gfxSwarmActorPropeller_SetDrawHook(gfxSwarmActorPropellerDrawHook hook);
