/*
 * Registers the four attack-pattern record classes and their attributes with the database, and
 * turns special attack moves and clock-face hours into positions and directions. A caller first
 * gets an index from aiSpecialAttackMove_Choose, where -1 means no move, and then hands that move
 * to aiSpecialAttackMove_GetPoint for a world position. The functions keep no state of their own;
 * the choice advances the random generator passed in.
 */
#include "AI/Combat/AI_AttackPatternParameters.h"

#include <algorithm>
#include <cmath>

#include "Database/DB_Registration.h"
#include "Debugging/CR_Debug.h"
#include "Maths/MA_Quaternion.h"
#include "Utility/UTL_Random.h"

DB_REGISTER_CLASS(aiFiringBurstParameters, dbNamedObject)
{
    DB_ATTRIBUTE(DurationVsPlayer);
    DB_ATTRIBUTE(IntervalVsPlayer);
    DB_ATTRIBUTE(WarningIntervalVsPlayer);
    DB_ATTRIBUTE(DurationVsAI);
    DB_ATTRIBUTE(IntervalVsAI);
    DB_ATTRIBUTE(WarningIntervalVsAI);
}

DB_REGISTER_CLASS(aiDogfightOvershootParameters, dbNamedObject)
{
    DB_ATTRIBUTE(ChanceOfOvershoot);
    DB_ATTRIBUTE(Duration);
    DB_ATTRIBUTE(InFrontWeight);
}

DB_REGISTER_CLASS(aiRocketSalvoParameters, dbNamedObject)
{
    DB_ATTRIBUTE(CountVsPlayer);
    DB_ATTRIBUTE(IntervalVsPlayer);
    DB_ATTRIBUTE(CountVsAI);
    DB_ATTRIBUTE(IntervalVsAI);
}

DB_REGISTER_CLASS(aiSpecialAttackMove, dbNamedObject)
{
    DB_ATTRIBUTE(Probability);
    DB_ATTRIBUTE(Distance);
    DB_ATTRIBUTE(RelativeAltitude);
    DB_ATTRIBUTE(Airspeed);
    DB_ATTRIBUTE(ClockFaceFromTarget);
}

dbObjectType* aiFiringBurstParameters::GetStaticObjectType()
{
    return dbClassTypeCache<aiFiringBurstParameters>::Get();
}

dbObjectType* aiDogfightOvershootParameters::GetStaticObjectType()
{
    return dbClassTypeCache<aiDogfightOvershootParameters>::Get();
}

dbObjectType* aiRocketSalvoParameters::GetStaticObjectType()
{
    return dbClassTypeCache<aiRocketSalvoParameters>::Get();
}

dbObjectType* aiSpecialAttackMove::GetStaticObjectType()
{
    return dbClassTypeCache<aiSpecialAttackMove>::Get();
}

int32_t aiSpecialAttackMove_Choose(const aiSpecialAttackMoveList& moves, float probability, utlRandom* generator)
{
    if (utlRandom_Float(generator) >= std::clamp(probability, 0.0f, 1.0f))
        return -1;
    const int32_t count = int32_t(moves.size());
    // The last move takes whatever chance the earlier ones leave. With two moves of Probability
    // 0.3 each, the first is taken in 30% of walks and the second in 70%.
    for (int32_t i = 0; i < count; ++i)
        if (utlRandom_Float(generator) < std::clamp(moves[size_t(i)].Probability, 0.0f, 1.0f) || i == count - 1)
            return i;
    return -1;
}

maVector3D aiSpecialAttackMove_GetPoint(const aiSpecialAttackMove& move, const maVector3D& targetPosition,
                                        const maVector3D& targetNose)
{
    constexpr float k_twoPi = 6.28318530717958647692f;
    maRotationAboutAxis turn;
    // Hour 3 gives 3 / 12 = 0.25 of a full turn, which carries a nose along +Z round to +X, the
    // right wing.
    turn.angle = std::clamp(move.ClockFaceFromTarget / 12.0f, 0.0f, 1.0f) * k_twoPi;
    turn.axis = maVector3D(0.0f, 1.0f, 0.0f);
    maQuaternion rotation;
    maQuaternion_FromRotationAboutAxis(&rotation, turn);
    maVector3D ahead, direction;
    maVector3D::HorizontalDirection(&ahead, targetNose, maVector3D(1.0f, 0.0f, 0.0f));
    maQuaternion_RotateVector(&direction, rotation, ahead);
    maVector3D::Normalised(&direction, direction);
    return maVector3D(targetPosition.x + direction.x * move.Distance, targetPosition.y + move.RelativeAltitude,
                      targetPosition.z + direction.z * move.Distance);
}

maVector3D* aiClockFace_Direction(maVector3D* out, int32_t hour)
{
    // 1:2 and 2:1 diagonals between the axes, not 30-degree steps.
    static const float k_rows[12][2] = {
        {0, 1}, {1, 2}, {2, 1}, {1, 0}, {2, -1}, {1, -2}, {0, -1}, {-1, -2}, {-2, -1}, {-1, 0}, {-2, 1}, {-1, 2},
    };
    if (hour < 0 || hour > 11)
    {
        crDebug_FatalError("Very bad getting here, clockface hour of %d!???\n", int(hour));
        *out = maVector3D(0.0f, 0.0f, 0.0f);
        // Leaving here keeps a bad hour from indexing outside the table if the error call returns.
        return out;
    }
    return maVector3D::Normalised(out, maVector3D(k_rows[hour][0], 0.0f, k_rows[hour][1]));
}
