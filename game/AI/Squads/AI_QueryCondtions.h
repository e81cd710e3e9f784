#pragma once
// The conditions a query's candidates must pass and the evaluation of a query over the occupancy
// tree. The same code runs on the main thread (ExecuteQuery) and in the stage-6 jobs: it reads
// only the tree and the records it is given and logs nothing unless asked to.

#include <cstdint>

#include "AI/Squads/AI_QueryManager.h"

struct utlAlignedBoxTree;
struct utlRandom;

// One predicate over (querier record, candidate record), as a small value so that jobs can copy
// it: accept every candidate, reject every candidate, or a test of team relation, attack tokens
// and readiness.
struct aiQueryPredicate
{
    enum Kind : uint8_t
    {
        AcceptAll = 0,
        RejectAll = 1,
        Test = 2,
    };
    enum Team : uint8_t
    {
        AnyTeam = 0,
        Enemies = 1,
        NotEnemies = 2,
    };
    enum Tokens : uint8_t
    {
        Untargeted = 0,
        FreeSlot = 1,
        AnyTokens = 3,
    };

    uint8_t kind = AcceptAll;
    uint8_t team = AnyTeam;
    uint8_t tokens = AnyTokens;
    uint8_t airborne = 0;

    bool Accepts(const aiEntityOccupancyData& querier, const aiEntityOccupancyData& candidate) const;
    bool operator==(const aiQueryPredicate& other) const = default;

    static aiQueryPredicate Accept() { return {}; }
    static aiQueryPredicate Reject() { return {RejectAll, AnyTeam, AnyTokens, 0}; }
};

// Candidate tests shared with the list searches.
// At least one attack token and every one free.
bool aiQueryConditions_IsUntargeted(const aiEntityOccupancyData& candidate);
// Some token free or held by the querier; false without tokens.
bool aiQueryConditions_HasFreeSlot(const aiEntityOccupancyData& candidate, uint16_t querierId);
// An aircraft (types 0-2) not flagged on the ground.
bool aiQueryConditions_IsAirborne(const aiEntityOccupancyData& candidate);

namespace aiQueryConditions
{
// Primary and fallback predicate of the query (defaults: accept, reject). A query type above 5
// logs an error when log is set and leaves the defaults.
void ResolveCondition(const aiQuery& query, aiQueryPredicate* primary, aiQueryPredicate* fallback, bool log = true);
} // namespace aiQueryConditions

// Evaluates the query over the tree for a querier whose record is given: the winner's entity id,
// or -1. Random picks draw from the generator. A query type above 5 answers -1 (logged when log).
aiEntityId aiQuery_Evaluate(const aiQuery& query, const utlAlignedBoxTree* tree,
                            const aiEntityOccupancyData& querier, utlRandom* random, bool log);
