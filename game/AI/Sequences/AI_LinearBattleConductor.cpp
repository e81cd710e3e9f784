/*
 * Drives a staged fight frame by frame: the clock advances with the game's time scale, the
 * completion script runs once the clock passes the battle time, and the gap between planned and
 * actual losses is handed to the living members as their fitness. The base class owns the clock,
 * the completion and the spreading of fitness; the linear class supplies the formula and a closing
 * report. InitFromPlacement has to come first, since it sets the groups and the script that
 * OnActivated and Update work on. Groups are held as list ids and looked up on each use, so a
 * missing list is skipped.
 */
#include "AI/Sequences/AI_LinearBattleConductor.h"

#include <algorithm>
#include <cmath>

#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityList.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/Decisions/AI_Knowledge.h"
#include "AI/Mission/AI_PlacementRecords.h"
#include "AI/Mission/AI_MissionSpec.h"
#include "AI/Scripting/AI_ScriptManager.h"
#include "AI/Mission/AI_Team.h"
#include "AI/Combat/AI_Tokens.h"
#include "Core/CO_TimeManager.h"
#include "DevSupport/Messages/DS_DebugMessage.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_StatisticsCollector.h"
#include "Tracing/CR_Log.h"

namespace
{
// Shots of the primary weapons, as the statistics count them.
constexpr int32_t kRoundsFiredPrimary = 25;
constexpr int32_t kRoundsHitPrimary = 26;

// The game's time scale (1 without a time manager).
float GameTimeScale()
{
    const coTimeManager* time = coTimeManager::GetInstance();
    return time != nullptr ? time->GetCurrentScale(coTimeScale_Simulation) : 1.0f;
}

const aiEntityManager* Manager()
{
    return aiEntityManager::GetInstance();
}
} // namespace

// ---------------------------------------------------------------------------
// Members

aiRuntimeEntityList* aiBattleConductor::GroupList(int32_t listId)
{
    const aiEntityManager* manager = Manager();
    return manager != nullptr && listId != -1 ? manager->GetEntityList(listId) : nullptr;
}

aiEntity* aiBattleConductor::LivingMember(int32_t entityId)
{
    const aiEntityManager* manager = Manager();
    aiEntity* entity = manager != nullptr ? manager->GetEntity(entityId) : nullptr;
    if (entity == nullptr || !entity->IsActive() || entity->IsDeadOrDying())
        return nullptr;
    return entity;
}

int32_t aiBattleConductor::LivingCount(int32_t listId)
{
    const aiRuntimeEntityList* list = GroupList(listId);
    return list != nullptr ? int32_t(list->GetLiveCount()) : 0;
}

template <class Visit>
void aiBattleConductor::ForEachLivingMember(Visit&& visit) const
{
    for (int32_t group : {m_groupOne, m_groupTwo})
    {
        const aiRuntimeEntityList* list = GroupList(group);
        if (list == nullptr)
            continue;
        const aiEntityList& ids = list->GetList();
        for (uint32_t i = 0; i < ids.GetCount(); ++i)
            if (aiEntity* entity = LivingMember(ids.GetMember(i)))
                visit(*entity);
    }
}

// ---------------------------------------------------------------------------
// The base conductor

void aiBattleConductor::InitFromPlacement(const aiBattleConductorPlacement& placement, aiScriptManager& owner)
{
    m_owner = &owner;
    placementId = placement.GetPlacementID();
    m_currentTime = 0.0f;
    m_battleTime = placement.BattleTime;
    m_groupOne = placement.GroupOne;
    m_groupTwo = placement.GroupTwo;
    m_groupOnePriority = placement.GroupOnePriority;
    m_groupTwoPriority = placement.GroupTwoPriority;
    m_prioritySlot = placement.PrioritySlot;
    m_completionScript =
        aiScriptedObject_AddScript(owner, placement.On_Complete, "BattleConductor(%d)On_Complete", placementId);
    // Without a script there is nothing to run, so the battle counts as completed from the start;
    // IsCompleted() being true does not prove that the time ran out.
    m_completed = m_completionScript == -1;
}

// Priorities are given only here, so an entity that joins a list later gets none before the next
// activation. The mission spec turns the placement's priority into an index; without a spec the
// index is -1.
void aiBattleConductor::OnActivated()
{
    const aiMissionSpec* spec = nullptr;
    if (const meGameState* game = meGameState::GetInstance())
        spec = game->GetMissionSpec();
    const int32_t groups[2][2] = {{m_groupOne, m_groupOnePriority}, {m_groupTwo, m_groupTwoPriority}};
    for (const auto& group : groups)
    {
        const aiRuntimeEntityList* list = GroupList(group[0]);
        if (list == nullptr)
        {
            dsReportError("script",
                          "BattleConductor(%d) has no entities: recyclers may be used incorrectly, the entities have "
                          "to be recycled before the conductor runs\n",
                          placementId);
            continue;
        }
        const int32_t priorityIndex = spec != nullptr ? spec->FindPriorityIndex(group[1]) : -1;
        const aiEntityList& ids = list->GetList();
        for (uint32_t i = 0; i < ids.GetCount(); ++i)
        {
            aiEntity* entity = LivingMember(ids.GetMember(i));
            if (entity != nullptr && entity->GetUnitType() != aiUnitType_Bomber)
                entity->SetPriority(m_prioritySlot, priorityIndex);
        }
    }
    m_currentTime = 0.0f;
    m_completed = m_completionScript == -1;
}

// Reaching a threshold exactly counts as being above it in both directions, so a rise and the fall
// back add up to 0. From 0.3 to 1.2 the step is 2; from 1.0 to 0.5 only the upper threshold is
// lost, giving -1.
int32_t aiBattleConductor::FitnessStep(float oldFitness, float newFitness)
{
    int32_t step = 0;
    for (float threshold : {1.0f, 0.5f})
    {
        if (oldFitness < threshold && threshold <= newFitness)
            ++step;
        if (newFitness < threshold && threshold <= oldFitness)
            --step;
    }
    return step;
}

void aiBattleConductor::SetMemberFitness(aiKnowledgeComplex& knowledge, float fitness, int32_t entityId)
{
    // The stored fitness is the starting point of the next step, so it has to be read before it is
    // overwritten; writing it elsewhere would put the token maximum out of step.
    const int32_t step = FitnessStep(knowledge.battleFitness, fitness);
    knowledge.battleFitness = fitness;
    if (step == 0)
        return;
    if (aiTokens* tokens = aiTokens_OfEntity(entityId))
        aiTokens_ChangeMaximum(*tokens, aiTokenType_Attack, entityId, step);
}

void aiBattleConductor::Update(float timeStep)
{
    // The step is scaled so that the plan slows with the game: at a scale of 0.5 a step of 0.1 s
    // adds 0.05 s.
    if (!m_paused)
        m_currentTime += timeStep * GameTimeScale();
    if (m_currentTime > m_battleTime)
    {
        // Holding the clock at the end keeps the planned share at 1: with a battle time of 60,
        // 60.1 becomes 60. Later frames pass the limit again, and m_completed keeps the script
        // from running twice.
        m_currentTime = m_battleTime;
        if (!m_completed)
        {
            if (m_completionScript != -1 && m_owner != nullptr)
                m_owner->RunScriptAndCall(m_completionScript, "On_Complete_Bridge", "iii", placementId,
                                          LivingCount(m_groupOne), LivingCount(m_groupTwo));
            m_completed = true;
        }
    }
    // Done even while paused or after the end, because losses go on changing the fitness when the
    // clock stands still.
    ForEachLivingMember([this](aiEntity& entity) {
        if (aiKnowledgeComplex* knowledge = aiKnowledge_GetComplex(entity))
            SetMemberFitness(*knowledge, GetEntityFitness(entity.GetId()), entity.GetId());
    });
}

// The current time is kept, so a longer battle relaxes the plan at once. Going from 60 s to 90 s
// at time 60 lowers the planned share from 1 to 2/3: a group of 8 with 2 survivors is then due 4
// losses, not 6.
void aiBattleConductor::SetBattleTime(float seconds)
{
    m_battleTime = seconds;
    m_completed = m_completionScript == -1;
}

void aiBattleConductor::SetCurrentTime(float seconds)
{
    m_currentTime = seconds;
    m_completed = m_completionScript == -1;
}

bool aiBattleConductor::ResetFitness()
{
    if (state == 1)
    {
        dsReportError("script",
                      "BattleConductor_ResetFitness(%d) - conductor was Active, resetting fitness won't do anything!\n",
                      placementId);
        return false;
    }
    // Going through SetMemberFitness also takes back the tokens gained: a member at 1.2 has its
    // maximum lowered by two.
    ForEachLivingMember([](aiEntity& entity) {
        if (aiKnowledgeComplex* knowledge = aiKnowledge_GetComplex(entity))
            SetMemberFitness(*knowledge, 0.0f, entity.GetId());
    });
    return true;
}

// ---------------------------------------------------------------------------
// The linear conductor

void aiLinearBattleConductor::InitFromPlacement(const aiBattleConductorPlacement& placement, aiScriptManager& owner)
{
    aiBattleConductor::InitFromPlacement(placement, owner);
    // A placement of another type leaves the survivor counts as they are, 0 on a new conductor,
    // which plans the loss of the whole group.
    if (const auto* linear = dynamic_cast<const aiLinearBattleConductorPlacement*>(&placement))
    {
        groupOneSurvivors = linear->GroupOneSurvivors;
        groupTwoSurvivors = linear->GroupTwoSurvivors;
    }
    // Activation comes once every field is taken over.
    SetActive(placement.IsActive());
}

// A positive result means fewer losses than planned, a negative one more. With 8 members, 2
// survivors and 6 living at 60 of 120 s, 3 losses are planned and 2 have happened, so the fitness
// is 1.
float aiLinearBattleConductor::GroupFitness(float currentTime, float battleTime, int32_t members, int32_t survivors,
                                            int32_t living)
{
    // A battle of no length has every planned loss behind it.
    const float planned = battleTime > 0.0f ? currentTime / battleTime : 1.0f;
    return planned * float(members - survivors) - float(members - living);
}

float aiLinearBattleConductor::GetGroupFitness(int32_t which) const
{
    const int32_t group = which == 0 ? m_groupOne : m_groupTwo;
    const aiRuntimeEntityList* list = GroupList(group);
    if (list == nullptr)
        return 0.0f;
    return GroupFitness(m_currentTime, m_battleTime, int32_t(list->GetList().GetCount()),
                        which == 0 ? groupOneSurvivors : groupTwoSurvivors, int32_t(list->GetLiveCount()));
}

float aiLinearBattleConductor::GetEntityFitness(int32_t entityId)
{
    for (int32_t which = 0; which < 2; ++which)
    {
        const aiRuntimeEntityList* list = GroupList(which == 0 ? m_groupOne : m_groupTwo);
        // The whole group shares one value, and an entity in both lists follows group one. The
        // floor of -1 lies below both thresholds, so it limits the stored value without affecting
        // the token steps.
        if (list != nullptr && list->GetList().Contains(entityId))
            return std::max(GetGroupFitness(which), -1.0f);
    }
    dsReportError("script", "Attempting to get Entity Fitness on entity(%d) who is not part of battle!\n", entityId);
    return 0.0f;
}

void aiLinearBattleConductor::Update(float timeStep)
{
    // The base update has to come first: it clamps the clock to exactly the battle time, which the
    // test below then meets. Re-arming the completion does not clear the report flag, so a
    // conductor logs one report through this path.
    aiBattleConductor::Update(timeStep);
    if (m_currentTime >= m_battleTime && !m_reportWritten)
        WriteReport();
}

float aiBattleConductor_Accuracy(float fired, float hit)
{
    return fired != 0.0f ? hit / fired : 1.0f;
}

void aiLinearBattleConductor::WriteReport()
{
    m_reportWritten = true;
    struct Side
    {
        float fired = 0.0f;
        float hit = 0.0f;
        int32_t group = -1;
    };
    Side total, allies, axis;
    const aiEntityManager* manager = Manager();
    const meStatisticsCollector* statistics = meGameState::GetStatistics();
    for (int32_t which = 0; which < 2 && manager != nullptr; ++which)
    {
        const aiRuntimeEntityList* list = GroupList(which == 0 ? m_groupOne : m_groupTwo);
        if (list == nullptr)
            continue;
        const aiEntityList& ids = list->GetList();
        for (uint32_t i = 0; i < ids.GetCount(); ++i)
        {
            // Looked up in the manager and not through LivingMember, so that aircraft already
            // dying still count with their shots.
            const aiEntity* entity = manager->GetEntity(ids.GetMember(i));
            if (entity == nullptr || (entity->currentType != aiEntityType_ComplexAIAircraft &&
                                      entity->currentType != aiEntityType_DyingAircraft))
                continue;
            const float fired = statistics != nullptr ? statistics->GetStatistic(entity->GetId(), kRoundsFiredPrimary) : 0.0f;
            const float hit = statistics != nullptr ? statistics->GetStatistic(entity->GetId(), kRoundsHitPrimary) : 0.0f;
            total.fired += fired;
            total.hit += hit;
            // Entities of other teams add to the total only, so it can exceed the two sides
            // together.
            Side* side = entity->team == aiTeam_Allies ? &allies : entity->team == aiTeam_Axis ? &axis : nullptr;
            if (side != nullptr)
            {
                side->fired += fired;
                side->hit += hit;
                side->group = which;
            }
        }
    }
    // This is the group value without the floor: a side that lost 3 more than planned shows -3
    // here while its members hold -1. A side with no counted aircraft shows 0.
    const float alliesFitness = allies.group != -1 ? GetGroupFitness(allies.group) : 0.0f;
    const float axisFitness = axis.group != -1 ? GetGroupFitness(axis.group) : 0.0f;
    crLog_Info("Battle over.\nShots Fired: %.2f\nShots Hit:%.2f\nAccuracy:%.2f\nAllies:\n Shots Fired:%.2f\n Shots "
               "Hit:%.2f\n Accuracy:%.2f\n Ending Fitness: %.2f\nAxis:\n Shots Fired:%.2f\n Shots Hit:%.2f\n "
               "Accuracy:%.2f\n Ending Fitness: %.2f\n",
               double(total.fired), double(total.hit), double(aiBattleConductor_Accuracy(total.fired, total.hit)),
               double(allies.fired), double(allies.hit), double(aiBattleConductor_Accuracy(allies.fired, allies.hit)),
               double(alliesFitness), double(axis.fired), double(axis.hit),
               double(aiBattleConductor_Accuracy(axis.fired, axis.hit)), double(axisFitness));
}

// CheckCheckpoint and LoadCheckpoint read these fields in the same order; a change here needs the
// same change there and in GetCheckpointSize().
void aiLinearBattleConductor::SaveCheckpoint(aiCheckpointWriter& out) const
{
    out.WriteInt(state);
    out.WriteFloat(m_currentTime);
    out.WriteInt(groupOneSurvivors);
    out.WriteInt(groupTwoSurvivors);
}

const char* aiLinearBattleConductor::CheckCheckpoint(aiCheckpointReader in) const
{
    const int32_t saved = in.ReadInt();
    if (saved != 0 && saved != 1)
        return "the active state is neither 0 nor 1";
    if (!std::isfinite(in.ReadFloat()))
        return "the current time is not a number";
    return nullptr;
}

void aiLinearBattleConductor::LoadCheckpoint(aiCheckpointReader in)
{
    // Assigning the state does not run OnActivated, which would put the clock back to 0 and hand
    // out the priorities again.
    state = in.ReadInt();
    m_currentTime = in.ReadFloat();
    groupOneSurvivors = in.ReadInt();
    groupTwoSurvivors = in.ReadInt();
}
