#pragma once
// The job side of slow motion: the factor by which the published temporal events (dataflow
// constant 62, the first constant-43 rows) slow time down for one entity at one point. Only
// reads the published constants, so it runs on workers and on the main thread alike.

#include <cstdint>

#include "Core/CO_TimeManager.h"
#include "Maths/MA_Vector.h"

// Rows examined at most.
constexpr uint32_t coTimeManager_MaxTemporalRows = 32;

// Event types of a temporal row.
constexpr int32_t coTemporalEventType_Entity = 0;
constexpr int32_t coTemporalEventType_Sphere = 1;

// The factor of the rows (at most count, at most 32; a row with scale >= 1 ends them) for the
// entity at the position, each row's scale reckoned framesAhead frames of frameStep ahead:
// the smallest applicable factor, 1 when none applies. Rows of an unknown type log an error
// and are skipped.
float coTimeManager_LocalFactorOfRows(const coTemporalEvent* rows, uint32_t count, float frameStep, int32_t entityId,
                                      const maVector3D& position, uint32_t framesAhead);

// The same over the published rows: constant 62 limited to the count in constant 43 and to the
// registered store's size, with the frame step of constant 2. 1 without published rows.
float coTimeManager_GetLocalTimeStepReckoned(int32_t entityId, float x, float y, float z, uint32_t framesAhead);

// Installs the reckoned factor as the time manager's local factor (coTimeManager_GetLocalTimeStepAt
// then multiplies it in while events are active); idempotent.
void aiTimeManager_Install();

// Registers the time manager's active event store as constant 62 for the mission (false when
// there is no time manager, no event storage, no constants, or the id is taken); the
// withdrawal forgets it again when it is still that store.
bool aiTimeManager_PublishEvents();
void aiTimeManager_WithdrawEvents();
