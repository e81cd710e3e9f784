/*
 * Works out how strongly active slow-motion events slow one entity at one point, and manages the
 * published rows that the answer is read from. aiTimeManager_PublishEvents registers the time
 * manager's event store as a constant, and aiTimeManager_Install hands the time manager a function
 * that reads it. Each query then fetches rows, count and time step from the constants and reduces
 * them to the smallest factor that applies. Until the store is registered, queries answer 1, so
 * time runs unslowed.
 */
#include "AI/World/AI_TimeManager.h"

#include <algorithm>
#include <cstring>

#include "Tracing/CR_Log.h"
#include "systemsproxy/DataFlow/DF_Constants.h"

namespace
{
float WordAsFloat(uint32_t word)
{
    // Sphere rows hold their radii and centre as float bits in integer words. Copying the bytes
    // keeps the bits, where a numeric cast would convert the integer's value instead.
    float value;
    std::memcpy(&value, &word, sizeof(value));
    return value;
}

float FactorFromConstants(int32_t entity, const maVector3D& position, uint32_t framesAhead)
{
    return coTimeManager_GetLocalTimeStepReckoned(entity, position.x, position.y, position.z, framesAhead);
}
} // namespace

float coTimeManager_LocalFactorOfRows(const coTemporalEvent* rows, uint32_t count, float frameStep, int32_t entityId,
                                      const maVector3D& position, uint32_t framesAhead)
{
    float result = 1.0f;
    if (rows == nullptr)
        return result;
    count = std::min(count, coTimeManager_MaxTemporalRows);
    for (uint32_t i = 0; i < count; ++i)
    {
        const coTemporalEvent& row = rows[i];
        // Written as a negated comparison so that a NaN scale ends the rows too.
        if (!(row.scale < 1.0f))
            break;
        // The scale framesAhead frames on, not passing the target.
        float reckoned = row.scale + row.rate * frameStep * float(framesAhead);
        // The clamp follows the direction of travel. Scale 0.5 with rate -2, a step of 0.02 and 3
        // frames ahead gives 0.38, which a target of 0.4 holds at 0.4.
        reckoned = row.rate < 0.0f ? std::max(reckoned, row.target) : std::min(reckoned, row.target);
        // A row that cannot lower the result is dropped before any distance work. This also lets
        // the cases below assign the reckoned scale directly, since it is already known to be
        // smaller.
        if (!(result > reckoned))
            continue;
        switch (row.type)
        {
        case coTemporalEventType_Sphere:
        {
            const float inner = WordAsFloat(uint32_t(row.ids[0]));
            const float outer = WordAsFloat(uint32_t(row.ids[1]));
            const maVector3D centre(WordAsFloat(row.values[0]), WordAsFloat(row.values[1]), WordAsFloat(row.values[2]));
            const float d2 = maVector3D::LengthSquared(
                maVector3D(position.x - centre.x, position.y - centre.y, position.z - centre.z));
            const float outer2 = outer * outer;
            const float inner2 = inner * inner;
            if (d2 < outer2)
            {
                if (d2 <= inner2)
                    result = reckoned;
                else
                {
                    // Linear in squared distance: 1 at the outer radius, the event's scale at the inner.
                    const float blend = ((outer2 - d2) / (outer2 - inner2)) * (reckoned - 1.0f) + 1.0f;
                    // With radii 10 and 20, a reckoned scale of 0.4 and a distance of 15, the
                    // blend is 175 / 300 x -0.6 + 1 = 0.65. It can exceed an earlier row's factor,
                    // hence the minimum. Equal radii never reach the division.
                    result = std::min(result, blend);
                }
            }
            break;
        }
        case coTemporalEventType_Entity:
            if (entityId == row.ids[0] || entityId == row.ids[1])
                result = reckoned;
            break;
        default:
            crLog_Error("Invalid temporal event type %d inside coTimeManager_GetLocalTimeStepReckoned! This is much "
                        "badness.",
                        int(row.type));
            break;
        }
    }
    return result;
}

float coTimeManager_GetLocalTimeStepReckoned(int32_t entityId, float x, float y, float z, uint32_t framesAhead)
{
    if (!dfConstants_IsInitialised() || !dfConstants_IsValid(coTimeConstant_ActiveEvents))
        return 1.0f;
    // Only the rows the time manager published: the active count, within the store.
    const int32_t published = dfConstants_GetInt(coTimeConstant_ActiveEventCount);
    const uint32_t stored = dfConstants_GetSize(coTimeConstant_ActiveEvents) / uint32_t(sizeof(coTemporalEvent));
    // A negative count must be caught before the unsigned conversion, which would turn it into a
    // huge one.
    const uint32_t count = published > 0 ? std::min(uint32_t(published), stored) : 0;
    const auto* rows = static_cast<const coTemporalEvent*>(dfConstants_Get(coTimeConstant_ActiveEvents));
    return coTimeManager_LocalFactorOfRows(rows, count, dfConstants_GetFloat(coTimeConstant_ScaledTimeStep), entityId,
                                           maVector3D(x, y, z), framesAhead);
}

void aiTimeManager_Install()
{
    coTimeManager_SetLocalFactorFunction(FactorFromConstants);
}

bool aiTimeManager_PublishEvents()
{
    const coTimeManager* time = coTimeManager::GetInstance();
    dfStore* store = time != nullptr ? time->GetActiveEventStore() : nullptr;
    // An id already registered is left alone, so a second call without a withdrawal between
    // returns false.
    if (store == nullptr || !dfConstants_IsInitialised() || dfConstants_IsValid(coTimeConstant_ActiveEvents))
        return false;
    dfConstants_RegisterLarge(coTimeConstant_ActiveEvents, store);
    return true;
}

void aiTimeManager_WithdrawEvents()
{
    const coTimeManager* time = coTimeManager::GetInstance();
    if (time != nullptr && dfConstants_IsInitialised())
        dfConstants_UnregisterLarge(coTimeConstant_ActiveEvents, time->GetActiveEventStore());
}
