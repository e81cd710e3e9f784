/*
 * Keeps the soldiers of each infantry type in a fixed pool and groups them by the animation clock
 * they share. A soldier takes a slot, is attached to a store, and then a behaviour links him into
 * one phase of an animation set, in the list of his texture variant. The per-frame update moves
 * parachutes, sorts the attached soldiers by distance, picks their level of detail and hides the
 * far ones. It then advances the phases, posing those with a drawn member, so one pose serves a
 * whole phase. Maps keyed by actor id find the stores and the plane jump points.
 */
#include "Graphics/Scene/Swarms/GFX_SwarmInfantry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "Database/DB_ObjectManager.h"
#include "Graphics/Scene/Swarms/GFX_SwarmScaleFactorList.h"
#include <cstdio>
#include "Tracing/CR_Log.h"
#include "Utility/UTL_Random.h"

namespace
{
// A row's position is its set number. The behaviour table and k_parachuteSet refer to rows by that
// position, so a row inserted in the middle would shift them all.
constexpr gfxSwarmInfantryAnimationDescription k_sets[gfxSwarmInfantry_AnimationSetCount] = {
    {"walk", 2, gfxSwarmInfantryPlay_Loop, 0, 2.0f, 0.0f},
    {"walk_gun", 2, gfxSwarmInfantryPlay_Loop, 1, 2.0f, 0.0f},
    {"run", 2, gfxSwarmInfantryPlay_Loop, 0, 6.0f, 0.0f},
    {"run_gun", 2, gfxSwarmInfantryPlay_Loop, 1, 6.0f, 0.0f},
    {"idle", 2, gfxSwarmInfantryPlay_Loop, 0, 0.0f, 0.0f},
    {"idle_gun", 2, gfxSwarmInfantryPlay_Loop, 1, 0.0f, 0.0f},
    {"fall01", 5, gfxSwarmInfantryPlay_Once, 2, 0.0f, 0.0f},
    {"march_gun", 1, gfxSwarmInfantryPlay_Loop, 1, 2.0f, 0.0f},
    {"parachute", 1, gfxSwarmInfantryPlay_Pose, 0, 0.0f, 0.0f},
    {"attack_crouch", 1, gfxSwarmInfantryPlay_Pose, 1, 0.0f, 0.0f},
    {"attack_prone", 1, gfxSwarmInfantryPlay_Pose, 1, 0.0f, 0.0f},
    {"attack_stand", 1, gfxSwarmInfantryPlay_Pose, 1, 0.0f, 0.0f},
    {"explo_big01", 4, gfxSwarmInfantryPlay_Once, 2, 0.0f, 0.0f},
    {"explo_big02", 4, gfxSwarmInfantryPlay_Once, 2, 0.0f, 0.0f},
    {"none", 1, gfxSwarmInfantryPlay_Loop, 2, 0.0f, 0.0f},
};

// Set of each behaviour: unarmed, armed.
constexpr int32_t k_behaviourSets[gfxSwarmInfantry_BehaviourCount][2] = {
    {0, 1}, {2, 3}, {7, 7}, {4, 5}, {6, 6}, {8, 8}, {9, 9}, {10, 10}, {11, 11}, {12, 12}, {13, 13}, {14, 14},
};
// Must lead to k_parachuteSet in the table above (entry 5 is {8, 8}), because Update opens
// parachutes only for soldiers linked in that set.
constexpr int32_t k_parachuteBehaviour = 5;
constexpr int32_t k_idleBehaviour = 3;
constexpr int32_t k_parachuteSet = 8;

// A local static is built on first use, so registration works whatever the start-up order of other
// globals. The map holds plain pointers and never deletes a store.
std::map<uint32_t, gfxSwarmInfantryStore*>& Stores()
{
    static std::map<uint32_t, gfxSwarmInfantryStore*> stores;
    return stores;
}

std::map<uint32_t, gfxSwarmPlaneJumpPoints>& JumpPoints()
{
    static std::map<uint32_t, gfxSwarmPlaneJumpPoints> points;
    return points;
}

float MoveToward(float value, float target, float step)
{
    return value < target ? std::min(value + step, target) : std::max(value - step, target);
}
} // namespace

const gfxSwarmInfantryAnimationDescription* gfxSwarmInfantry_GetAnimationDescription(int32_t set)
{
    return set >= 0 && set < gfxSwarmInfantry_AnimationSetCount ? &k_sets[set] : nullptr;
}

// Entry 1 is {2, 3}, so behaviour 1 gives set 2 unarmed and set 3 ("run_gun") armed. Where both
// numbers are equal, the weapon makes no difference. A soldier just reset has behaviour -1 and
// would end in the error branch.
int32_t gfxSwarmInfantry_GetBehaviourSet(int32_t behaviour, bool armed)
{
    if (behaviour < 0 || behaviour >= gfxSwarmInfantry_BehaviourCount)
    {
        crLog_Error("gfxSwarmInfantry - behaviour %d is not one of 0..%d\n", behaviour, gfxSwarmInfantry_BehaviourCount - 1);
        return -1;
    }
    return k_behaviourSets[behaviour][armed ? 1 : 0];
}

// An invalid behaviour passes through as set -1, finds no row and yields speed 0. Behaviour 1 at
// scale 1.5 gives 6.0 * 1.5 = 9.0.
float gfxSwarmActorInfantry_GetBehaviourSpeed(int32_t behaviour, bool armed, float scale)
{
    const gfxSwarmInfantryAnimationDescription* row =
        gfxSwarmInfantry_GetAnimationDescription(gfxSwarmInfantry_GetBehaviourSet(behaviour, armed));
    return row != nullptr ? row->moveSpeed * scale : 0.0f;
}

std::string gfxSwarmActorInfantry_GetAnimationName(int32_t set)
{
    const gfxSwarmInfantryAnimationDescription* row = gfxSwarmInfantry_GetAnimationDescription(set);
    return row != nullptr ? row->name : "none";
}

// ---------------------------------------------------------------------------
// Phases

void gfxSwarmInfantryAnimationPhase::Unlink(gfxSwarmInfantryInstance& soldier)
{
    gfxSwarmInfantryAnimationPhase* old = soldier.phase;
    if (old == nullptr)
        return;
    // Without a predecessor the soldier heads a list. It is found by comparing every head rather
    // than by his variant, so the unlink still works if the variant changed after he was linked.
    if (soldier.previous != nullptr)
        soldier.previous->next = soldier.next;
    else
        for (gfxSwarmInfantryInstance*& head : old->heads)
            if (head == &soldier)
                head = soldier.next;
    if (soldier.next != nullptr)
        soldier.next->previous = soldier.previous;
    // Clearing the links and the phase makes a second Unlink return at once.
    soldier.previous = nullptr;
    soldier.next = nullptr;
    soldier.phase = nullptr;
}

void gfxSwarmInfantryAnimationPhase::Link(gfxSwarmInfantryInstance& soldier)
{
    // Leaves the old list first, since the single pair of links can serve only one list. Linking
    // again to the same phase just moves the soldier to the front.
    Unlink(soldier);
    // Forces the variant into the lists that exist: with three heads, variant 5 goes to list 2 and
    // -1 to list 0. At least one head must exist, or size() - 1 would wrap round; the store
    // allocates one even for zero variants.
    const size_t list = std::min(size_t(std::max(soldier.variant, 0)), heads.size() - 1);
    soldier.next = heads[list];
    if (soldier.next != nullptr)
        soldier.next->previous = &soldier;
    heads[list] = &soldier;
    soldier.phase = this;
}

int32_t gfxSwarmInfantryAnimationPhase::CountMembers() const
{
    int32_t count = 0;
    for (const gfxSwarmInfantryInstance* head : heads)
        for (const gfxSwarmInfantryInstance* soldier = head; soldier != nullptr; soldier = soldier->next)
            ++count;
    return count;
}

bool gfxSwarmInfantryAnimationPhase::HasVisibleMember() const
{
    for (const gfxSwarmInfantryInstance* head : heads)
        for (const gfxSwarmInfantryInstance* soldier = head; soldier != nullptr; soldier = soldier->next)
            if ((soldier->renderFlags & gfxSwarmInfantryFlag_Drawn) != 0)
                return true;
    return false;
}

int32_t gfxSwarmInfantryAnimationSet::FindPhaseNearTime(float time) const
{
    int32_t best = 0;
    float bestGap = 3.4028235e38f;
    for (const gfxSwarmInfantryAnimationPhase& phase : phases)
    {
        const float gap = std::fabs(phase.time - time);
        if (gap < bestGap)
        {
            bestGap = gap;
            best = phase.index;
        }
    }
    return best;
}

// ---------------------------------------------------------------------------
// Instances

void gfxSwarmInfantryInstance::Reset()
{
    // The actor pointer and the store's active list stay untouched here; Attach and Detach look
    // after those. All flags are cleared, the armed one too, so it has to be set again before a
    // behaviour is chosen.
    gfxSwarmInfantryAnimationPhase::Unlink(*this);
    matrix = maMatrix4x4_Identity;
    lod = 0;
    word = 0;
    parachute = 0.0f;
    renderFlags = 0;
    variant = 0;
    distance = 3.4028235e38f;
    behaviour = -1;
    helmetType = -1;
}

void gfxSwarmInfantryInstance::Attach(gfxSwarmInfantryStore& store, int32_t lodIndex, int32_t textureVariant,
                                      int32_t helmet)
{
    Reset();
    // The active list changes only when the store does, so attaching again to the same store does
    // not enter the soldier twice.
    if (actor != &store)
    {
        if (actor != nullptr)
            actor->RemoveActiveInstance(this);
        store.AddActiveInstance(this);
        actor = &store;
    }
    lod = lodIndex;
    // Keeps the variant within the store's count: 7 of three variants becomes 2, and a store with
    // none gives 0. The soldier stays outside every phase until a behaviour is set.
    variant = std::clamp(textureVariant, 0, std::max(store.GetVariantCount(), 1) - 1);
    helmetType = helmet;
}

void gfxSwarmInfantryInstance::Detach()
{
    if (actor != nullptr)
        actor->RemoveActiveInstance(this);
    actor = nullptr;
    Reset();
}

namespace
{
// The phase choices' generator: main thread only, seeded again for every level.
utlRandom s_phaseRandom;
bool s_phaseRandomSeeded = false;
}  // namespace

// The same seed and the same order of calls give the same phase choices again.
void gfxSwarmInfantry_SeedPhaseChoices(uint32_t seed)
{
    utlRandom_Initialise(&s_phaseRandom, seed);
    s_phaseRandomSeeded = true;
}

int32_t gfxSwarmInfantryInstance::SetBehaviour(int32_t newBehaviour)
{
    // The armed flag is read at the moment of the call. Changing it later leaves the soldier in
    // his old set until a behaviour is set again.
    const int32_t set = gfxSwarmInfantry_GetBehaviourSet(newBehaviour, (renderFlags & gfxSwarmInfantryFlag_Armed) != 0);
    if (set < 0)
        return -1;
    const int32_t phases = k_sets[set].phases;
    if (!s_phaseRandomSeeded)
        gfxSwarmInfantry_SeedPhaseChoices(gfxSwarmInfantry_PhaseSeed);
    // A set with a single phase draws no number, so it does not advance the shared random
    // sequence.
    const int32_t chosen = phases > 1 ? int32_t(utlRandom_UIntUpTo(&s_phaseRandom, uint32_t(phases - 1))) : 0;
    SetBehaviourPhase(newBehaviour, chosen);
    return chosen;
}

void gfxSwarmInfantryInstance::SetBehaviourPhase(int32_t newBehaviour, int32_t phaseIndex)
{
    const int32_t set = gfxSwarmInfantry_GetBehaviourSet(newBehaviour, (renderFlags & gfxSwarmInfantryFlag_Armed) != 0);
    if (set < 0)
        return;
    // The behaviour is recorded even without a store, but nothing is linked then, and a later
    // Attach resets it to -1. Attach first, then set the behaviour.
    behaviour = newBehaviour;
    if (actor == nullptr)
        return;
    std::vector<gfxSwarmInfantryAnimationPhase>& phases = actor->GetAnimationSet(set).phases;
    // An index outside the set is clamped: 9 in the five phases of "fall01" becomes 4.
    phases[size_t(std::clamp(phaseIndex, 0, int32_t(phases.size()) - 1))].Link(*this);
}

// Joins the phase whose clock is closest to the given time instead of a random one. Without a
// store it returns phase 0 and only records the behaviour.
int32_t gfxSwarmInfantryInstance::SetBehaviourNearTime(int32_t newBehaviour, float time)
{
    const int32_t set = gfxSwarmInfantry_GetBehaviourSet(newBehaviour, (renderFlags & gfxSwarmInfantryFlag_Armed) != 0);
    if (set < 0)
        return -1;
    const int32_t chosen = actor != nullptr ? actor->GetAnimationSet(set).FindPhaseNearTime(time) : 0;
    SetBehaviourPhase(newBehaviour, chosen);
    return chosen;
}

void gfxSwarmInfantryInstance::StartParachute(bool open)
{
    renderFlags |= gfxSwarmInfantryFlag_ParachuteOpening;
    // The value runs from -1 to 1 and negative values draw at zero size. At Update's rate of 2 per
    // second, a closed parachute stays invisible for half a second and then opens in another half.
    // An open one starts at 1, and the next update merely drops the opening flag.
    parachute = open ? 1.0f : -1.0f;
    SetBehaviour(k_parachuteBehaviour);
}

void gfxSwarmInfantryInstance::ReleaseParachute()
{
    // The opening flag must go, because Update folds only parachutes that have the closing flag
    // alone. Folding starts from the current value, so a full one takes 1 / 0.8 = 1.25 seconds.
    renderFlags &= ~gfxSwarmInfantryFlag_ParachuteOpening;
    renderFlags |= gfxSwarmInfantryFlag_ParachuteClosing;
    SetBehaviour(k_idleBehaviour);
}

void gfxSwarmInfantryInstance::GetWeaponPointTransform(maMatrix4x4* out) const
{
    // Without a poser, or when it cannot supply the point, the soldier's own matrix is used, so
    // the output is written either way.
    const gfxSwarmInfantryFiles* files = actor != nullptr ? actor->GetPoser() : nullptr;
    if (files == nullptr || !files->GetWeaponPointTransform(*this, out))
        *out = matrix;
}

// ---------------------------------------------------------------------------
// Stores

gfxSwarmInfantryStore::gfxSwarmInfantryStore(const char* typeName, uint32_t count, int32_t variantCount)
    : m_typeName(typeName != nullptr ? typeName : ""), m_variantCount(variantCount), m_inUse(count, 0),
      m_instances(count), m_sets(size_t(gfxSwarmInfantry_AnimationSetCount))
{
    // The phases link soldiers by address and soldiers point back to their phases, so the instance
    // and phase arrays must keep their size once soldiers are linked.
    for (int32_t set = 0; set < gfxSwarmInfantry_AnimationSetCount; ++set)
    {
        gfxSwarmInfantryAnimationSet& animationSet = m_sets[size_t(set)];
        animationSet.number = set;
        animationSet.row = &k_sets[set];
        animationSet.phases.resize(size_t(k_sets[set].phases));
        for (size_t i = 0; i < animationSet.phases.size(); ++i)
        {
            animationSet.phases[i].index = int32_t(i);
            animationSet.phases[i].heads.assign(size_t(std::max(variantCount, 1)), nullptr);
        }
    }
    m_active.reserve(count);
}

gfxSwarmInfantryStore::~gfxSwarmInfantryStore() = default;

// Call it while no soldier is linked: the heads are overwritten without unlinking their members.
void gfxSwarmInfantryStore::SetVariantCount(int32_t variantCount)
{
    m_variantCount = variantCount;
    for (gfxSwarmInfantryAnimationSet& animationSet : m_sets)
        for (gfxSwarmInfantryAnimationPhase& phase : animationSet.phases)
            phase.heads.assign(size_t(std::max(variantCount, 1)), nullptr);
}

void gfxSwarmInfantryStore::SetAnimationDuration(int32_t set, float duration)
{
    gfxSwarmInfantryAnimationSet& animationSet = m_sets[size_t(set)];
    animationSet.duration = duration;
    utlRandom random;
    // A fixed seed per set gives the same start times on every run while still spreading the
    // phases, so groups of soldiers do not move in step. Pose sets take the row's fixed time
    // instead.
    utlRandom_Initialise(&random, uint32_t(set) + 1);
    for (gfxSwarmInfantryAnimationPhase& phase : animationSet.phases)
        phase.time = animationSet.row->playMode == gfxSwarmInfantryPlay_Pose ? animationSet.row->poseTime
                                                                             : utlRandom_Float(&random) * duration;
}

void gfxSwarmInfantryStore::AddActiveInstance(gfxSwarmInfantryInstance* instance)
{
    m_active.push_back(instance);
}

void gfxSwarmInfantryStore::RemoveActiveInstance(gfxSwarmInfantryInstance* instance)
{
    // A linear search that keeps the order of the others; an instance that is not listed is
    // ignored.
    const auto found = std::find(m_active.begin(), m_active.end(), instance);
    if (found != m_active.end())
        m_active.erase(found);
}

int32_t gfxSwarmInfantryStore::CountInstancesAtLod(int32_t lodIndex, bool visibleOnly) const
{
    int32_t count = 0;
    for (size_t slot = 0; slot < m_instances.size(); ++slot)
        if (m_inUse[slot] != 0 && m_instances[slot].lod == lodIndex &&
            (!visibleOnly || (m_instances[slot].renderFlags & gfxSwarmInfantryFlag_Drawn) != 0))
            ++count;
    return count;
}

void gfxSwarmInfantryStore::SetAllVisible(bool on)
{
    // Covers every slot of the pool, used or not.
    for (gfxSwarmInfantryInstance& instance : m_instances)
        if (on)
            instance.renderFlags |= gfxSwarmInfantryFlag_Drawn;
        else
            instance.renderFlags &= ~gfxSwarmInfantryFlag_Drawn;
}

maVector3D gfxSwarmInfantryStore::GetParachuteScale(const gfxSwarmInfantryInstance& soldier)
{
    // While opening, the width lags behind the height: at 0.5 the scale is 0.25 wide and 0.6 high,
    // and full height comes at about 0.83. While closing, all axes shrink evenly, so 0.5 gives 0.5
    // each way.
    const float a = std::max(soldier.parachute, 0.0f);
    if ((soldier.renderFlags & gfxSwarmInfantryFlag_ParachuteClosing) != 0)
        return {a, a, a};
    return {a * a, std::min(1.2f * a, 1.0f), a * a};
}

void gfxSwarmInfantryStore::Update(float dt, const gfxSwarmInfantryView& view)
{
    // Parachutes of the soldiers hanging from them.
    for (gfxSwarmInfantryAnimationPhase& phase : m_sets[size_t(k_parachuteSet)].phases)
        for (gfxSwarmInfantryInstance* head : phase.heads)
            for (gfxSwarmInfantryInstance* soldier = head; soldier != nullptr; soldier = soldier->next)
                if ((soldier->renderFlags & gfxSwarmInfantryFlag_ParachuteOpening) != 0)
                {
                    soldier->parachute = MoveToward(soldier->parachute, 1.0f, 2.0f * dt);
                    if (soldier->parachute == 1.0f)
                        soldier->renderFlags &= ~gfxSwarmInfantryFlag_ParachuteOpening;
                }
    // A released parachute folds while its soldier already plays another set.
    for (gfxSwarmInfantryInstance* soldier : m_active)
        if ((soldier->renderFlags & (gfxSwarmInfantryFlag_ParachuteOpening | gfxSwarmInfantryFlag_ParachuteClosing)) ==
            gfxSwarmInfantryFlag_ParachuteClosing)
        {
            soldier->parachute = MoveToward(soldier->parachute, 0.0f, 0.8f * dt);
            if (soldier->parachute == 0.0f)
                soldier->renderFlags &= ~gfxSwarmInfantryFlag_ParachuteClosing;
        }

    for (gfxSwarmInfantryInstance* soldier : m_active)
    {
        const float dx = soldier->matrix.m[3][0] - view.position.x;
        const float dy = soldier->matrix.m[3][1] - view.position.y;
        const float dz = soldier->matrix.m[3][2] - view.position.z;
        // The squared distance avoids a square root; the limits below are squared to match.
        soldier->distance = dx * dx + dy * dy + dz * dz;
    }
    // The level search below moves only forward through the limits, so it needs the nearest
    // soldier first. The stable sort keeps soldiers at equal distance in their previous order.
    std::stable_sort(m_active.begin(), m_active.end(),
                     [](const gfxSwarmInfantryInstance* a, const gfxSwarmInfantryInstance* b) {
                         return a->distance < b->distance;
                     });

    // Only as many thresholds as the actor has LODs.
    const size_t count = std::min(lodThresholds.size(), size_t(std::max(lodCount, 0)));
    float limits[16];
    // Thresholds beyond the sixteen that the local array holds are ignored.
    const size_t used = std::min(count, sizeof(limits) / sizeof(limits[0]));
    for (size_t k = 0; k < used; ++k)
    {
        // Gives the distance at which an object one unit high fills the threshold's share of the
        // view angle. With a fov of 1.0 radian and a threshold of 0.5, d = 0.5 / tan(0.25), about
        // 1.96, and the limit is about 3.83. Thresholds must fall from first to last so that the
        // limits rise.
        const float d = 0.5f / std::tan(view.fov * lodThresholds[k] * 0.5f);
        limits[k] = d * d;
    }
    size_t k = 0;
    for (gfxSwarmInfantryInstance* soldier : m_active)
    {
        // k carries over from one soldier to the next. With limits 4, 25 and 100, squared
        // distances 3, 30 and 200 give level 0, level 2 and past the end.
        while (k < used && soldier->distance > limits[k])
            ++k;
        if (k < used)
            soldier->lod = int32_t(k);
        else
        {
            // Past the last limit the soldier keeps the coarsest level but is hidden. With no
            // usable threshold the level becomes -1 and every active soldier is hidden. Update
            // only ever clears the drawn flag, so it must be set beforehand.
            soldier->lod = int32_t(used) - 1;
            soldier->renderFlags &= ~gfxSwarmInfantryFlag_Drawn;
        }
    }

    // Comes after the distance test, so a phase whose members were all just hidden is not posed.
    for (gfxSwarmInfantryAnimationSet& set : m_sets)
        AdvancePhases(set, dt);
}

void gfxSwarmInfantryStore::AdvancePhases(gfxSwarmInfantryAnimationSet& set, float dt)
{
    const float duration = set.duration;
    // A set without a duration stands still, which also keeps zero out of the fmod below. Pose
    // sets keep the time given by SetAnimationDuration.
    if (duration <= 0.0f || set.row->playMode == gfxSwarmInfantryPlay_Pose)
        return;
    for (size_t i = 0; i < set.phases.size(); ++i)
    {
        gfxSwarmInfantryAnimationPhase& phase = set.phases[i];
        // The clock of an empty phase stops and resumes from the same time when a soldier joins.
        if (phase.CountMembers() == 0)
            continue;
        phase.time += dt;
        if (phase.time > duration)
        {
            // A loop carries the excess over: 2.1 in a 2.0 second animation becomes 0.1. A
            // play-once phase is held 0.0001 before its end, which keeps the last pose and lies
            // within the 0.001 by which phase 0 counts as finished.
            if (set.row->playMode == gfxSwarmInfantryPlay_Loop)
                phase.time = std::fmod(phase.time, duration);
            else if (i > 0 && std::fabs(set.phases[0].time - duration) <= 0.001f)
            {
                // Finished phases merge into the first once it has finished too.
                for (gfxSwarmInfantryInstance*& head : phase.heads)
                    while (head != nullptr)
                        set.phases[0].Link(*head);
                // Each Link took the head out of this phase's list, so the inner loop ended once
                // the list was empty. Returning here means at most one phase merges per call.
                return;
            }
            else
                phase.time = duration - 0.0001f;
        }
        // The time runs on for hidden members too, so they are at the right point of the animation
        // when they show again; only the posing is saved.
        if (phase.HasVisibleMember())
        {
            ++phase.poseCount;
            if (m_poser != nullptr)
                m_poser->PosePhase(set.number, phase);
        }
    }
}

// Gives null for a free slot and does not look at the lock, whereas GetInstance returns any slot
// in range but refuses while locked.
const gfxSwarmInfantryInstance* gfxSwarmInfantryStore::GetUsedInstance(int32_t slot) const
{
    return IsInUse(slot) ? &m_instances[size_t(slot)] : nullptr;
}
// Takes the lowest free slot, or returns -1 when the pool is full. It only marks the slot: the
// soldier joins the active list through Attach.
int32_t gfxSwarmInfantryStore::Allocate()
{
    for (size_t slot = 0; slot < m_inUse.size(); ++slot)
        if (m_inUse[slot] == 0)
        {
            m_inUse[slot] = 1;
            return int32_t(slot);
        }
    return -1;
}

void gfxSwarmInfantryStore::Free(int32_t slot)
{
    if (slot < 0 || size_t(slot) >= m_inUse.size())
        return;
    m_inUse[size_t(slot)] = 0;
    // Detaching takes the soldier out of his phase and the active list, so Update no longer
    // reaches him and the slot is reset for its next user.
    m_instances[size_t(slot)].Detach();
}

bool gfxSwarmInfantryStore::IsInUse(int32_t slot) const
{
    return slot >= 0 && size_t(slot) < m_inUse.size() && m_inUse[size_t(slot)] != 0;
}

uint32_t gfxSwarmInfantryStore::GetUsedCount() const
{
    return uint32_t(std::count(m_inUse.begin(), m_inUse.end(), uint8_t(1)));
}

gfxSwarmInfantryInstance* gfxSwarmInfantryStore::GetInstance(int32_t slot)
{
    if (m_locked)
    {
        crLog_Error("gfxSwarmInfantryStore - %s read while locked\n", m_typeName.c_str());
        return nullptr;
    }
    if (slot < 0 || size_t(slot) >= m_instances.size())
        return nullptr;
    return &m_instances[size_t(slot)];
}

void gfxSwarmInfantryStore::ClearDrawnFlags()
{
    SetAllVisible(false);
}

gfxSwarmInfantryStore* gfxSwarmInfantry_GetStore(uint32_t swarmActorId)
{
    const auto found = Stores().find(swarmActorId);
    return found != Stores().end() ? found->second : nullptr;
}

namespace
{
gfxSwarmInfantryLoader s_infantryLoader = nullptr;
}

void gfxSwarmInfantry_SetLoader(gfxSwarmInfantryLoader loader)
{
    s_infantryLoader = loader;
}

gfxSwarmInfantryLoader gfxSwarmInfantry_GetLoader()
{
    return s_infantryLoader;
}

bool gfxSwarmInfantryActor::LoadFiles(const char* name, const gfxSwarmActorLittlePersonProperties* properties)
{
    // The old files are dropped before the loader runs, so after a failure the pointer is null
    // rather than stale.
    files.reset();
    if (s_infantryLoader == nullptr)
        return false;
    files = s_infantryLoader(name, properties, store);
    return files != nullptr;
}

// A null store removes the entry. Since the map does not own the stores, remove a store before
// destroying it, or later lookups and ClearAllDrawnFlags would use a dead pointer.
void gfxSwarmInfantry_SetStore(uint32_t swarmActorId, gfxSwarmInfantryStore* store)
{
    if (store != nullptr)
        Stores()[swarmActorId] = store;
    else
        Stores().erase(swarmActorId);
}

void gfxSwarmInfantry_ClearStores()
{
    // Forgets the stores without deleting them.
    Stores().clear();
}

void gfxSwarmInfantry_ClearAllDrawnFlags()
{
    for (auto& entry : Stores())
        entry.second->ClearDrawnFlags();
}


// ---------------------------------------------------------------------------
// Plane jump points

void gfxSwarmPlaneJumpPoints_Set(uint32_t swarmActorId, const gfxSwarmPlaneJumpPoints& points)
{
    // Stores a copy and replaces earlier points of the same actor.
    JumpPoints()[swarmActorId] = points;
}

const gfxSwarmPlaneJumpPoints* gfxSwarmPlaneJumpPoints_Get(uint32_t swarmActorId)
{
    const auto found = JumpPoints().find(swarmActorId);
    // The pointer leads into the map itself. It survives further additions, but not
    // gfxSwarmPlaneJumpPoints_Clear.
    return found != JumpPoints().end() ? &found->second : nullptr;
}

void gfxSwarmPlaneJumpPoints_Clear()
{
    JumpPoints().clear();
}

bool gfxSwarmPlaneJumpPoints_IsMissile(const char* modelName)
{
    // The match is exact and case-sensitive; a null name counts as no missile.
    return modelName != nullptr && std::strcmp(modelName, "v1missile1") == 0;
}

// ---------------------------------------------------------------------------
// Scale factors

float gfxSwarmScaleFactorList_GetLittlePeopleScale(const char* missionName)
{
    const gfxSwarmScaleFactorList* list = gfxSwarmScaleFactorList_Find(missionName);
    if (list == nullptr)
    {
        crLog_Warning("Unable to find a mission specific or default scale factor list\n");
        // Scale 1 leaves sizes unchanged, so a missing list costs only a warning.
        return 1.0f;
    }
    return list->littlePeopleGlobalScale;
}
