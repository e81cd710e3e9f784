/*
 * Estimates the speed of friendly aircraft ahead of the player and how far they agree on it.
 * Update finds the player and its speed-matching record and hands them to UpdateFor, which visits
 * a box ahead; each visited entity comes back through CandidateVisitor to OnCandidate, which
 * filters and weights it into the candidate list. The list then yields the target speed and the
 * spread that sets the strength. The helper reads its parameters from the published record, the
 * same one that aiSpeedMatching_SetStrength writes.
 */
#include "AI/Player/AI_SpeedMatching.h"
#include "Maths/MA_VectorValue.h"

#include <cmath>

#include "AI/World/AI_ComponentAccess.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/Flight/AI_FlightJobs.h"
#include "AI/Squads/AI_QueryManager.h"
#include "AI/Mission/AI_Team.h"
#include "Tracing/CR_Log.h"

namespace
{
constexpr float kSpeedMatchingDegreesToRadians = 0.017453292f;
// A squared distance, compared before any root is taken; it stands for about 0.00035 units.
constexpr float kMinimumDistanceSquared = 1.1920929e-7f;

maVector3D ForwardOf(const maQuaternion& orientation)
{
    maVector3D forward;
    maQuaternion_GetZAxis(&forward, orientation);
    return forward;
}

using maVectorOps::Dot;

// The aircraft kinds: simple and complex AI aircraft and player aircraft.
bool IsAircraftType(int32_t type)
{
    return type == aiEntityType_SimpleAIAircraft || type == aiEntityType_ComplexAIAircraft ||
           type == aiEntityType_PlayerAircraft;
}

// Adapts the query's visitor interface to the helper. It holds only a reference and lives on
// UpdateFor's stack for the length of one visit. A null record is skipped and the visit goes on.
class CandidateVisitor : public aiOccupancyVisitor
{
public:
    explicit CandidateVisitor(aiSpeedMatchingHelper& helper) : m_helper(helper) {}
    unsigned char Visit(aiEntityOccupancyData* data) override
    {
        return data == nullptr || m_helper.OnCandidate(*data) ? 1 : 0;
    }

private:
    aiSpeedMatchingHelper& m_helper;
};
} // namespace

float SpeedMatching_Ramp(float dot, float limit)
{
    // Written as negated comparisons so that NaN also gives 0. With a limit of 0.5 (60 degrees), a
    // dot of 0.75 gives 0.5, and 1 gives the full weight.
    if (!(dot > limit) || !(limit < 1.0f))
        return 0.0f;
    return (dot - limit) / (1.0f - limit);
}

// ---------------------------------------------------------------------------
// Candidates

void aiSpeedMatchingHelper::Candidate::Evaluate(const aiEntityOccupancyData& data, const aiSpeedMatchingParams& params,
                                                const maVector3D& playerPosition, const maVector3D& playerForward)
{
    // Cleared first so that the early return below leaves a weight of 0, which makes OnCandidate
    // drop the record.
    distanceWeight = 0.0f;
    headingWeight = 0.0f;
    bearingWeight = 0.0f;
    occupancy = data;

    const maVector3D d(data.position.x - playerPosition.x, data.position.y - playerPosition.y,
                       data.position.z - playerPosition.z);
    // Range is tested on squares to save the root for records that pass. The lower bound drops a
    // record at the player's own position and keeps the division by distance below defined.
    const float lengthSquared = Dot(d, d);
    if (!(lengthSquared < params.DistanceThreshold * params.DistanceThreshold) ||
        !(lengthSquared > kMinimumDistanceSquared))
        return;
    speed = data.speed;

    headingWeight = SpeedMatching_Ramp(Dot(ForwardOf(data.orientation), playerForward),
                                       std::cos(params.MaxAngleOff * kSpeedMatchingDegreesToRadians));

    // Each ramp only applies where it has width, so none divides by zero.
    const float distance = std::sqrt(lengthSquared);
    // With a near ramp of 200, a far ramp of 800 and a threshold of 1000, distances of 100, 500
    // and 900 weigh 0.5, 1 and 0.5. Being inside the near ramp implies that its width is above 0,
    // and the threshold test above does the same for the far one.
    if (distance < params.NearRampDistance)
        distanceWeight = distance / params.NearRampDistance;
    else if (distance > params.FarRampDistance)
        distanceWeight = 1.0f - (distance - params.FarRampDistance) / (params.DistanceThreshold - params.FarRampDistance);
    else
        distanceWeight = 1.0f;

    const maVector3D direction(d.x / distance, d.y / distance, d.z / distance);
    // Heading compares where the other aircraft points, bearing where it lies as seen from the
    // player. The weights are multiplied, so an aircraft behind the player or flying the wrong way
    // counts for nothing.
    bearingWeight = SpeedMatching_Ramp(Dot(direction, playerForward), std::cos(params.MaxAngleToTarget * kSpeedMatchingDegreesToRadians));
}

void aiSpeedMatchingHelper::CandidateList::Reserve(int32_t capacity)
{
    // A negative capacity becomes 0, which makes the list full from the start and admits no
    // candidates.
    m_capacity = capacity > 0 ? size_t(capacity) : 0;
    m_candidates.reserve(m_capacity);
}

void aiSpeedMatchingHelper::CandidateList::Reset(const maVector3D& playerPosition, const maVector3D& playerForward,
                                                 int32_t playerTeam)
{
    position = playerPosition;
    forward = playerForward;
    team = playerTeam;
    visited = 0;
    // Clearing a vector keeps its storage, so refilling up to the reserved capacity each frame
    // does not allocate.
    m_candidates.clear();
}

float aiSpeedMatchingHelper::CandidateList::WeightedSpeed() const
{
    float weighted = 0.0f;
    float total = 0.0f;
    for (const Candidate& candidate : m_candidates)
    {
        // Speeds of 100 and 200 with weights 0.25 and 0.75 give 175.
        weighted += candidate.Weight() * candidate.speed;
        total += candidate.Weight();
    }
    return total > 0.0f ? weighted / total : 0.0f;
}

float aiSpeedMatchingHelper::CandidateList::Spread(float targetSpeed) const
{
    if (m_candidates.size() <= 1)
        return 0.0f;
    // Each speed against the target, weighted: agreeing aircraft give no spread whatever their
    // weights.
    float sum = 0.0f;
    float total = 0.0f;
    for (const Candidate& candidate : m_candidates)
    {
        const float difference = candidate.speed - targetSpeed;
        sum += candidate.Weight() * difference * difference;
        total += candidate.Weight();
    }
    return total > 0.0f ? std::sqrt(sum / total) : 0.0f;
}

// ---------------------------------------------------------------------------
// The helper

aiSpeedMatchingHelper::aiSpeedMatchingHelper(const aiSpeedMatchingParams* params, bool networkGame)
{
    if (params == nullptr)
    {
        crLog_Warning("Unable to find aiSpeedMatchingParams!!!\n");
        return;
    }
    aiPlayerSupport_PublishSpeedMatching(*params, networkGame);
    // Points at the published record, not at the caller's, so later changes to that record take
    // effect here too. It has to be published before maxCandidates is read from it.
    m_params = &aiPlayerSupport_GetSpeedMatchingParams();
    m_list.Reserve(m_params->maxCandidates);
}

bool aiSpeedMatchingHelper::OnCandidate(const aiEntityOccupancyData& data)
{
    ++m_list.visited;
    if (m_params == nullptr)
        return false;
    if (aiTeam_AreEnemies(aiTeam(m_list.team), aiTeam(data.team)) || !IsAircraftType(data.type))
        return true;
    // Goes on visiting when full, so visited still counts the rest. The candidates kept are the
    // first ones accepted, not the heaviest.
    if (m_list.IsFull())
        return true;
    Candidate candidate;
    candidate.Evaluate(data, *m_params, m_list.position, m_list.forward);
    if (candidate.Weight() > 0.0f)
        m_list.Add(candidate);
    return true;
}

void aiSpeedMatchingHelper::UpdateFor(const maVector3D& position, const maQuaternion& orientation, int32_t team,
                                      aiSpeedMatching& data, const BoxVisit& visit)
{
    const maVector3D forward = ForwardOf(orientation);
    // Reset comes before the enabled check, so a disabled helper shows an empty list and not the
    // last frame's candidates.
    m_list.Reset(position, forward, team);
    if (!IsEnabled())
        return;
    // Zeroed before the visit, so a frame without candidates leaves no strength, although
    // m_targetSpeed keeps its old value.
    data.m_strength = 0.0f;

    // The box is an axis-aligned cube with the threshold as its side, centred half that far ahead.
    // From the origin facing +z with a threshold of 1000 it spans -500 to 500 in x and y and 0 to
    // 1000 in z. It is only a coarse filter; Evaluate applies the exact limits.
    const float half = m_params->DistanceThreshold * 0.5f;
    const maVector3D centre(position.x + forward.x * half, position.y + forward.y * half, position.z + forward.z * half);
    const float box[6] = {centre.x - half, centre.y - half, centre.z - half,
                          centre.x + half, centre.y + half, centre.z + half};
    CandidateVisitor visitor(*this);
    if (visit)
        visit(box, visitor);
    else
        aiQueryManager::VisitEntitiesInBox(box, visitor);

    if (m_list.GetCandidates().empty())
        return;
    data.m_targetSpeed = m_list.WeightedSpeed();
    const float spread = m_list.Spread(data.m_targetSpeed);
    const float limit = m_params->ConfidenceSpread;
    // A zero spread limit trusts only agreeing candidates.
    const float confidence = limit > 0.0f ? 1.0f - spread / limit : (spread > 0.0f ? 0.0f : 1.0f);
    data.m_strength = confidence > 0.0f ? confidence : 0.0f;
}

// Does nothing, and leaves the record as it was, unless the helper is enabled and the player
// exists with a speed-matching component.
void aiSpeedMatchingHelper::Update()
{
    if (!IsEnabled())
        return;
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    const aiEntity* player = manager != nullptr ? manager->GetEntity(manager->GetPlayerEntityId()) : nullptr;
    if (player == nullptr)
        return;
    auto* data = static_cast<aiSpeedMatching*>(aiEntity_GetComponentData(*player, aiEntityComponentType_SpeedMatching));
    if (data == nullptr)
        return;
    UpdateFor(player->GetPosition(), player->GetOrientation(), int32_t(player->team), *data);
}

// Stores the value as given, without clamping it.
void aiSpeedMatching_SetStrength(float strength)
{
    aiPlayerSupport_GetSpeedMatchingParams().InterpolationStrength = strength;
}
