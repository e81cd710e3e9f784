#pragma once
// Speed matching: once a frame the helper gathers the friendly aircraft flying ahead of the
// player in roughly the player's direction, weights each by distance, heading and bearing, and
// writes the weighted speed and a confidence into the player's speed-matching record. The flight
// job then draws the throttle towards that speed with the published parameters (constant 64).

#include <cstdint>
#include <functional>
#include <vector>

#include "AI/World/AI_EntityOccupancy.h"
#include "AI/Player/AI_PlayerSupport.h"
#include "Maths/MA_Quaternion.h"
#include "Maths/MA_Vector.h"

struct aiSpeedMatching;

// (dot - limit) / (1 - limit) when dot > limit, else 0; limit is the cosine of an angle. A limit
// of 1 or more (an angle of 0) admits nothing.
float SpeedMatching_Ramp(float dot, float limit);

class aiSpeedMatchingHelper
{
public:
    struct Candidate
    {
        float distanceWeight = 0.0f;
        float headingWeight = 0.0f;
        float bearingWeight = 0.0f;
        float speed = 0.0f;
        aiEntityOccupancyData occupancy;

        void Evaluate(const aiEntityOccupancyData& data, const aiSpeedMatchingParams& params,
                      const maVector3D& playerPosition, const maVector3D& playerForward);
        float Weight() const { return distanceWeight * headingWeight * bearingWeight; }
    };

    class CandidateList
    {
    public:
        void Reserve(int32_t capacity);
        void Reset(const maVector3D& position, const maVector3D& forward, int32_t team);
        // Sum(w x speed) / Sum(w); 0 without weight.
        float WeightedSpeed() const;
        // sqrt(Sum(w (speed - target)^2) / Sum(w)); 0 with at most one candidate.
        float Spread(float targetSpeed) const;
        bool IsFull() const { return m_candidates.size() >= m_capacity; }
        void Add(const Candidate& candidate) { m_candidates.push_back(candidate); }

        const std::vector<Candidate>& GetCandidates() const { return m_candidates; }
        size_t GetCapacity() const { return m_capacity; }

        maVector3D position = maVector3D(0.0f, 0.0f, 0.0f);
        maVector3D forward = maVector3D(0.0f, 0.0f, 1.0f);
        int32_t team = 0;
        int32_t visited = 0;

    private:
        std::vector<Candidate> m_candidates;
        size_t m_capacity = 0;
    };

    // Visits the occupancy records in the box {min x, y, z, max x, y, z}.
    typedef std::function<void(const float box[6], aiOccupancyVisitor& visitor)> BoxVisit;

    // Without parameters (null) the warning "Unable to find aiSpeedMatchingParams!!!" is logged and
    // the helper stays off. Otherwise the parameters are published as constant 64 with the enabled
    // word of the game's kind.
    aiSpeedMatchingHelper(const aiSpeedMatchingParams* params, bool networkGame);

    // Once a frame, for the local player of the running entity manager.
    void Update();
    // One frame for a player at the position with the orientation and team: the candidates come
    // from the visit (the query manager's box visit when empty), the results go into the record.
    void UpdateFor(const maVector3D& position, const maQuaternion& orientation, int32_t team, aiSpeedMatching& data,
                   const BoxVisit& visit = BoxVisit());

    // True to go on visiting.
    bool OnCandidate(const aiEntityOccupancyData& data);

    bool IsEnabled() const { return m_params != nullptr && m_params->enabled != 0; }
    const aiSpeedMatchingParams* GetParams() const { return m_params; }
    const CandidateList& GetCandidateList() const { return m_list; }

private:
    aiSpeedMatchingParams* m_params = nullptr;
    CandidateList m_list;
};

// The script side's strength: InterpolationStrength of the published record. Main thread only,
// between simulation batches (the flight job reads the record on its worker).
void aiSpeedMatching_SetStrength(float strength);
