#pragma once
// How a pilot kind attacks: gun bursts, rocket salvos, the overshoot at the end of an attack run
// and the special attack positions round the player. Database records held by value in the
// pilot's logic properties (AI_LogicProperties.h); read-only while missions run. Also the
// clock-face directions round an aircraft.

#include <cstdint>

#include "Database/DB_NamedObject.h"
#include "Database/DB_Vector.h"
#include "Maths/MA_Vector.h"

class dbObjectType;
struct utlRandom;

// Gun bursts: the VsPlayer values against the human player's aircraft, the VsAI values against
// any other target. Seconds.
class aiFiringBurstParameters : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~aiFiringBurstParameters() override {}

    float DurationVsPlayer = 1.0f;
    float IntervalVsPlayer = 2.0f;
    // Time the player must stay in the aim cone before the first shot of a burst.
    float WarningIntervalVsPlayer = 0.25f;
    float DurationVsAI = 0.5f;
    float IntervalVsAI = 2.0f;
    float WarningIntervalVsAI = 0.0f;
};

// The end of an attack run.
class aiDogfightOvershootParameters : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~aiDogfightOvershootParameters() override {}

    // The overshoot duration a run gets when it is set up: Duration when the draw (uniform in
    // [0, 1)) is below ChanceOfOvershoot, else 0.
    float GetRunOvershoot(float draw) const { return draw < ChanceOfOvershoot ? Duration : 0.0f; }

    float ChanceOfOvershoot = 1.0f;
    // Seconds flown past the target.
    float Duration = 2.5f;
    // Slerp weight of the overshoot steering's aim orientation.
    float InFrontWeight = 0.5f;
};

class aiRocketSalvoParameters : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~aiRocketSalvoParameters() override {}

    // Salvos fired at the player per attack run; 0 fires none.
    uint32_t CountVsPlayer = 1;
    float IntervalVsPlayer = 2.0f;
    // Kept with the record; no behaviour reads them.
    uint32_t CountVsAI = 1;
    float IntervalVsAI = 2.0f;
};

// One candidate position round the player.
class aiSpecialAttackMove : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~aiSpecialAttackMove() override {}

    // Chance (clamped to 0..1) that the move is taken when the list is walked.
    float Probability = 0.0f;
    // Horizontal distance from the target, metres.
    float Distance = 0.0f;
    // Height above (negative: below) the target.
    float RelativeAltitude = 0.0f;
    float Airspeed = 0.0f;
    // Hour round the target: 0 and 12 ahead, 3 off its right wing, 6 behind, 9 off its left wing;
    // fractions allowed, values outside 0..12 act as the nearer end.
    float ClockFaceFromTarget = 0.0f;
};

typedef dbVector<aiSpecialAttackMove> aiSpecialAttackMoveList;

// The special attack move chosen for a re-attack on the player, or -1 for none: a first draw
// against probability (clamped to 0..1) decides whether any move is flown; then the list is
// walked with a new draw per move, taking the first whose draw is below its Probability, and the
// last move when none was taken. An empty list gives -1. Draws from the given generator.
int32_t aiSpecialAttackMove_Choose(const aiSpecialAttackMoveList& moves, float probability, utlRandom* generator);

// The point of a move round a target at targetPosition whose nose points along targetNose:
// the nose flattened to the horizontal (+X when it has no horizontal part), turned about +Y by
// clamp(ClockFaceFromTarget / 12, 0, 1) turns, times Distance, plus RelativeAltitude up.
maVector3D aiSpecialAttackMove_GetPoint(const aiSpecialAttackMove& move, const maVector3D& targetPosition,
                                        const maVector3D& targetNose);

// The unit direction of a whole clock-face hour (0 to 11) in a frame whose +Z is 12 o'clock and
// +X 3 o'clock, Y up. Hours 1, 2, 4, 5, 7, 8, 10 and 11 lie on the 1:2 and 2:1 diagonals. Any
// other hour is a fatal error and gives the zero vector.
maVector3D* aiClockFace_Direction(maVector3D* out, int32_t hour);
