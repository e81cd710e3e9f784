#pragma once
// Battle conductors stage a scripted fight between two entity lists so that the casualties
// follow a plan: over the battle time each group loses members down to its planned survivors,
// linearly in time. Every frame the conductor compares each group's losses with the plan (the
// group's fitness) and hands every living member its fitness; crossing 0.5 or 1.0 gives the
// member one more or one less attack token. When the time is up "On_Complete_Bridge" runs once
// per arming and the linear conductor logs a battle report.

#include <cstdint>

#include "AI/Scripting/AI_ScriptedObject.h"

class aiBattleConductorPlacement;
class aiEntity;
class aiRuntimeEntityList;
class aiScriptManager;
struct aiKnowledgeComplex;

class aiBattleConductor : public aiScriptedObject
{
public:
    aiBattleConductor() = default;
    ~aiBattleConductor() override = default;

    // Gives the members of both groups (bombers excepted) their group's priority in the chosen
    // slot; then current time 0 and the completion re-armed.
    void OnActivated() override;
    // Placement id, times, groups, priorities, slot, the completion script (compiled by the
    // owner under "BattleConductor(%d)On_Complete"), then the active state.
    virtual void InitFromPlacement(const aiBattleConductorPlacement& placement, aiScriptManager& owner);
    // The member's fitness, at least -1; 0 (reported) for an id in neither group.
    virtual float GetEntityFitness(int32_t entityId) = 0;
    // Advances the time (unless paused), completes once, hands out fitness.
    virtual void Update(float timeStep);

    // Stores the fitness in the member's record and steps its attack-token maximum by the
    // thresholds 0.5 and 1.0 crossed (+1 or -1 each).
    static void SetMemberFitness(aiKnowledgeComplex& knowledge, float fitness, int32_t entityId);
    // The number of thresholds crossed from old to new, signed.
    static int32_t FitnessStep(float oldFitness, float newFitness);

    // Script operations (found by placement id by the script functions; SetActive is the base's).
    void SetPaused(bool paused) { m_paused = paused; }
    // Both re-arm the completion.
    void SetBattleTime(float seconds);
    void SetCurrentTime(float seconds);
    // Fitness 0 for every living member of both groups; false (reported) while active.
    bool ResetFitness();

    bool IsPaused() const { return m_paused; }
    float GetCurrentTime() const { return m_currentTime; }
    float GetBattleTime() const { return m_battleTime; }
    int32_t GetGroup(int32_t which) const { return which == 0 ? m_groupOne : m_groupTwo; }
    bool IsCompleted() const { return m_completed; }
    int32_t GetCompletionScript() const { return m_completionScript; }
    int32_t GetPrioritySlot() const { return m_prioritySlot; }

protected:
    // The group's list; null when it does not exist.
    static aiRuntimeEntityList* GroupList(int32_t listId);
    // The living member: exists, active, neither dying nor dead.
    static aiEntity* LivingMember(int32_t entityId);
    // Living members as the entity manager counts them (0 for a missing list).
    static int32_t LivingCount(int32_t listId);
    // Calls visit(entity) for every living member of group one, then group two.
    template <class Visit>
    void ForEachLivingMember(Visit&& visit) const;

    aiScriptManager* m_owner = nullptr;
    bool m_paused = false;
    float m_currentTime = 0.0f;
    float m_battleTime = 0.0f;
    int32_t m_groupOne = -1;
    int32_t m_groupTwo = -1;
    int32_t m_groupOnePriority = -1;
    int32_t m_groupTwoPriority = -1;
    bool m_completed = false;
    int32_t m_completionScript = -1;
    // 0 primary, 1 secondary, 2 tertiary.
    int32_t m_prioritySlot = 0;
};

class aiLinearBattleConductor : public aiBattleConductor
{
public:
    aiLinearBattleConductor() = default;
    ~aiLinearBattleConductor() override = default;

    // The linear placement's survivor counts after the base fields (before activation).
    void InitFromPlacement(const aiBattleConductorPlacement& placement, aiScriptManager& owner) override;
    float GetEntityFitness(int32_t entityId) override;
    // The base update, then the battle report once the time is up.
    void Update(float timeStep) override;

    // Losses planned by now minus losses so far: (t / T)(n - s) - (n - living); with a battle
    // time of 0 every planned loss counts.
    static float GroupFitness(float currentTime, float battleTime, int32_t members, int32_t survivors,
                              int32_t living);
    float GetGroupFitness(int32_t which) const;
    // The report's text (as logged).
    void WriteReport();
    bool IsReportWritten() const { return m_reportWritten; }

    // Saved: active state, current time, the two survivor counts; the completion and report
    // flags are not kept.
    uint32_t GetCheckpointSize() const { return 16; }
    void SaveCheckpoint(aiCheckpointWriter& out) const;
    // An active state other than 0 or 1, or a time that is not a number, is refused.
    const char* CheckCheckpoint(aiCheckpointReader in) const;
    void LoadCheckpoint(aiCheckpointReader in);

    int32_t groupOneSurvivors = 0;
    int32_t groupTwoSurvivors = 0;

private:
    bool m_reportWritten = false;
};

// The accuracy of a side: hit / fired, 1 when nothing was fired.
float aiBattleConductor_Accuracy(float fired, float hit);
