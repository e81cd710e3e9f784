// The plane instance's render state over its actor's levels of detail: node states per level
// with the wing-tip glass and propeller-blade rules, control surfaces, deployments of the
// animated sub-models and the highlights.
#include <algorithm>
#include <cmath>

#include "Graphics/Collision/Swarms/GFX_SwarmActorPlane.h"
#include "Graphics/Collision/Swarms/GFX_SwarmPlaneLOD.h"
#include "Graphics/Collision/Swarms/GFX_SwarmPropellerPrototype.h"
#include "Tracing/CR_Log.h"

namespace
{
// The change per UpdateHighlights call, not per second: a node needs 20 calls to go from 0 to 1,
// and a crew member 10 calls to reach the 0.5 limit.
constexpr float s_highlightStep = 0.05f;
constexpr float s_crewHighlightLimit = 0.5f;
// Both hooks may stay null; the functions that use them test for that first.
gfxPlaneCrewDurationFn s_crewDuration = nullptr;
gfxPlaneSkinRequestFn s_skinRequest = nullptr;
}  // namespace

void gfxPlaneSkin_SetRequestHook(gfxPlaneSkinRequestFn request)
{
    s_skinRequest = request;
}

// Picks the skin by the last letter of the name, in either case: "a" asks for 1 and "b" for 2. The
// name is stored even when it is rejected, while the index stays 0.
void gfxSwarmPlaneInstance::SetSkin(const char* name)
{
    m_skinIndex = 0;
    skin = name != nullptr ? name : "";
    if (skin.empty())
        return;
    const char last = skin.back();
    const int32_t wanted = last == 'a' || last == 'A' ? 1 : last == 'b' || last == 'B' ? 2 : 0;
    if (wanted == 0)
    {
        crLog_Warning("Plane model skin %s is not a valid value - should end in ''a'' or ''b''", skin.c_str());
        return;
    }
    // The index changes only if a hook is installed and accepts the request; otherwise the plane
    // stays on skin 0.
    if (s_skinRequest != nullptr && s_skinRequest(m_actor, wanted))
        m_skinIndex = wanted;
}

void gfxPlaneCrew_SetDurationLookup(gfxPlaneCrewDurationFn lookup)
{
    s_crewDuration = lookup;
}

float gfxPlaneCrew_GetDuration(uint8_t crewType, int32_t animation, int32_t clip)
{
    // Without a lookup the length is 0, so WriteCrew reports any animation as finished from time 0
    // on.
    return s_crewDuration != nullptr ? s_crewDuration(crewType, animation, clip) : 0.0f;
}

// Binds the instance to its levels and sizes all per-node and per-position lists. The levels must
// be a non-null array of gfxSwarmPlaneLOD_Count entries; only the pointer is kept, so they must
// outlive its use here.
void gfxSwarmPlaneInstance::InitRenderState(const gfxSwarmPlaneLOD* lods, uint32_t nodeStride,
                                            const gfxPlaneDecalSet* decals)
{
    MakeColorScheme(decals);
    m_lods = lods;
    m_nodeStride = nodeStride;
    // One flat table holds all levels, one row of nodeStride entries each. With a stride of 40,
    // level 2, node 5 is entry 85.
    m_nodeStates.assign(size_t(gfxSwarmPlaneLOD_Count) * nodeStride, 0);
    m_nodeMarks.assign(nodeStride, 0);
    m_pilots.assign(size_t(lods[0].GetPilotCount()), CrewState());
    m_gunners.assign(size_t(lods[0].GetGunnerCount()), CrewState());
    m_highlights.assign(lods[0].highlightNodes.count, 0.0f);
    m_propellerSpin.assign(lods[0].propellerLocatorNodes.count, 1.0f);
    m_propellerAngles.assign(lods[0].propellerLocatorNodes.count, 0.0f);
    TakeWeaponPoints(lods[0]);
    // This comes last because it fills the lists sized above and reads the level pointer and
    // stride.
    ResetRenderState();
}

void gfxSwarmPlaneInstance::MakeColorScheme(const gfxPlaneDecalSet* decals)
{
    gfxSwarmPlaneDecalServices* services = gfxSwarmPlane_GetDecalServices();
    // The instance owns its scheme, so the old one is handed back before the pointer is replaced.
    if (m_colorScheme != nullptr && services != nullptr)
        services->DestroyScheme(m_colorScheme);
    m_colorScheme = decals != nullptr && services != nullptr ? services->CreateScheme(*decals) : nullptr;
}

void gfxSwarmPlaneInstance::TakeWeaponPoints(const gfxSwarmPlaneLOD& level0)
{
    // Assigning fresh lists drops the points of an earlier initialisation instead of adding to
    // them.
    weaponPoints.assign(size_t(gfxSwarmPlaneLOD_WeaponCategories), {});
    for (int32_t category = 0; category < gfxSwarmPlaneLOD_WeaponCategories; ++category)
    {
        const std::vector<gfxSwarmPlaneFirepoint>& firepoints = level0.GetFirepoints(category);
        for (size_t i = 0; i < firepoints.size(); ++i)
        {
            WeaponPoint point;
            point.transform = level0.GetFirepointTransform(category, int32_t(i));
            point.hitLocationNode = firepoints[i].node;
            weaponPoints[size_t(category)].push_back(point);
        }
    }
}

// Returns the instance to an undamaged, invisible plane without resizing any list, so it needs
// InitRenderState to have run for the lists to have their proper length.
void gfxSwarmPlaneInstance::ResetRenderState()
{
    forcedLevel = -1;
    levelCap = -1;
    levelFade = 0.0f;
    visibilityFactor = 1.0f;
    lightFactor = 1.0f;
    visible = false;
    m_flags = 0;
    // This must be set before RefreshNodeStates at the end, which decides from it which nodes
    // start hidden.
    m_intact = true;
    m_player = false;
    m_skinIndex = 0;
    for (CrewState& crew : m_pilots)
        crew = CrewState();
    for (CrewState& crew : m_gunners)
        crew = CrewState();
    std::fill(m_highlights.begin(), m_highlights.end(), 0.0f);
    std::fill(m_nodeMarks.begin(), m_nodeMarks.end(), uint8_t(0));
    // The weights were just zeroed, so UpdateHighlights may skip its work until the highlight mode
    // is switched on.
    m_highlightsAtRest = true;
    // This count must agree with the non-zero entries of m_nodeMarks, which were cleared above.
    m_markedNodes = 0;
    ResetAnimatedParts();
    for (auto& turret : m_state.turretAngles)
        turret[0] = turret[1] = 0.0f;
    // Stored as one minus the amount given to SetDeployment, so 1 means not deployed at all.
    m_deployment[0] = m_deployment[1] = 1.0f;
    std::fill(m_propellerSpin.begin(), m_propellerSpin.end(), 1.0f);
    std::fill(m_propellerAngles.begin(), m_propellerAngles.end(), 0.0f);
    m_propellerSpeed = 1.0f;
    ClearHiddenNodes();
    RefreshNodeStates();
}

// Breaking the plane stops all propellers at once. Setting it intact again leaves the spins at 0;
// UpdatePropellers raises them to 1 where the propeller is neither hidden nor spinning down.
void gfxSwarmPlaneInstance::SetIntact(bool intact)
{
    m_intact = intact;
    if (!intact)
        std::fill(m_propellerSpin.begin(), m_propellerSpin.end(), 0.0f);
}

// Maps flight speed to a propeller rate in two ramps that meet at idleValue. With low 100, high
// 300 and idle 0.4, speed 50 or less gives 0, 75 gives 0.2, 100 gives 0.4, 200 gives 0.7, and 300
// or more gives 1.
void gfxSwarmPlaneInstance::SetPropellerSpeed(float speed, float lowSpeed, float highSpeed, float idleValue)
{
    if (speed <= lowSpeed)
    {
        // The lower ramp spans only half of lowSpeed. A lowSpeed of zero or less would break the
        // division, so the idle value is used instead.
        const float m = lowSpeed > 0.0f ? std::clamp((lowSpeed - speed) / (lowSpeed * 0.5f), 0.0f, 1.0f) : 0.0f;
        m_propellerSpeed = idleValue * (1.0f - m);
        return;
    }
    const float range = highSpeed - lowSpeed;
    // With no range between the two speeds m is 0, and anything above lowSpeed runs at the full
    // rate.
    const float m = range > 0.0f ? std::clamp((highSpeed - speed) / range, 0.0f, 1.0f) : 0.0f;
    m_propellerSpeed = idleValue + (1.0f - m) * (1.0f - idleValue);
}

float gfxSwarmPlaneInstance::GetPropellerSpin(int32_t propeller) const
{
    return propeller >= 0 && size_t(propeller) < m_propellerSpin.size() ? m_propellerSpin[size_t(propeller)] : 0.0f;
}

float gfxSwarmPlaneInstance::GetPropellerAngle(int32_t propeller) const
{
    return propeller >= 0 && size_t(propeller) < m_propellerAngles.size() ? m_propellerAngles[size_t(propeller)]
                                                                            : 0.0f;
}

// Advances every propeller by one step on level 0: damaged ones may run down, the others are kept
// at or returned to full spin. It also switches the blade nodes between hidden (2), damaged (1)
// and normal (0).
void gfxSwarmPlaneInstance::UpdatePropellers(float dt, const gfxSwarmActorPropellerPrototype* prototype, bool preview)
{
    if (m_lods == nullptr)
        return;
    const gfxSwarmActorPropellerCommonProperties& common = gfxSwarmActorPropeller_GetCommonProperties();
    const gfxSwarmPlaneLOD& level0 = m_lods[0];
    constexpr float full = 0.9999f;
    int32_t running = 0;
    // Counts the propellers still at full spin; the small margin below 1 tolerates rounding.
    for (float spin : m_propellerSpin)
        running += spin > full ? 1 : 0;
    const bool dying = (m_flags & Flag_Dying) != 0;
    for (size_t i = 0; i < m_propellerSpin.size(); ++i)
    {
        float& spin = m_propellerSpin[i];
        // Unless the plane is dying, the player's propellers do not run down, and neither does the
        // last one at full spin. With two damaged propellers at full spin, the first slows and
        // lowers the count to 1, so the second keeps turning.
        const bool maySpinDown = dying || !((running < 2 && spin > full) || m_player);
        const int32_t state = GetNodeState(0, level0.propellerLocatorNodes[uint32_t(i)]);
        // The blade list may be shorter than the locator list. SetNodeState stores nothing for the
        // "no node" value.
        const uint16_t blade = i < level0.bladeNodes.count ? level0.bladeNodes[uint32_t(i)] : gfxSwarmLOD_NoNode;
        if (state == 1 && maySpinDown)
        {
            if (spin > 0.0f)
            {
                // The loss grows with elapsed time: a rate of 0.5 over 0.1 seconds takes 0.05. The
                // spin stops at exactly 0 and does not turn negative.
                const float loss = common.SpeedFallOffRate * dt;
                spin = spin > loss ? spin - loss : 0.0f;
            }
            // While the spin is at or above the threshold the blade geometry is hidden; below it
            // the blade appears in its damaged state.
            SetNodeState(0, blade, spin >= common.GeometryPropellerThreshold ? 2 : 1, false);
            // At full speed the step is the top rotation rate's, here per second of spin.
            m_propellerAngles[i] = gfxSwarmActorPropeller_WrapAngle(
                m_propellerAngles[i] + gfxSwarmActorPropeller_GetAngularStep(prototype, 1.0f) * spin * dt);
            // Later propellers in this same loop must see the lower count, or all of them could
            // run down in one call.
            --running;
        }
        else if (state != 2)
        {
            // Reached by normal propellers and by damaged ones that may not run down. On a broken
            // plane the blade is simply shown as normal and its angle stays put.
            if (!m_intact)
                SetNodeState(0, blade, 0, false);
            else if (spin >= 1.0f)
            {
                // Only a damaged propeller needs its blade hidden again; for a normal one the
                // blade's state is left as it is.
                if (state == 1)
                    SetNodeState(0, blade, 2, false);
                m_propellerAngles[i] = gfxSwarmActorPropeller_WrapAngle(
                    m_propellerAngles[i] + gfxSwarmActorPropeller_GetAngularStep(
                                               prototype, preview ? common.PlaneSelectPropMultiplier : m_propellerSpeed));
            }
            else
            {
                // A propeller below full spin that is not running down returns to full in a single
                // call. Its angle begins to move on the next one.
                SetNodeState(0, blade, 2, false);
                spin = 1.0f;
            }
        }
    }
}

// Returns true while the part is still on its way. A false result means that it has arrived or
// that the index is invalid.
bool gfxSwarmPlaneInstance::MoveAnimatedPartTowards(int32_t index, float target, float step)
{
    if (index < 0 || index >= gfxPlaneInstance_AnimatedParts)
        return false;
    float& value = m_state.animatedParts[index];
    const float remaining = target - value;
    // Snapping within one step prevents swinging around the target: from 0.9 towards 1 with step
    // 0.2 the value becomes exactly 1.
    if (std::fabs(remaining) <= step)
    {
        value = target;
        return false;
    }
    value += remaining > 0.0f ? step : -step;
    return true;
}

float gfxSwarmPlaneInstance::GetControlSurface(int32_t index) const
{
    return index >= 0 && index < gfxPlaneInstance_AnimatedParts ? m_state.animatedParts[index] : 0.0f;
}

float gfxSwarmPlaneInstance::GetDeployment(int32_t subModel) const
{
    return subModel == 0 || subModel == 1 ? m_deployment[subModel] : 1.0f;
}

// Stores the remainder: amount 0 gives 1, amount 0.25 gives 0.75. Sub-models other than 0 and 1
// are ignored.
void gfxSwarmPlaneInstance::SetDeployment(int32_t subModel, float amount)
{
    if (subModel != 0 && subModel != 1)
        return;
    const float before = m_deployment[subModel];
    const float after = 1.0f - amount;
    m_deployment[subModel] = after;
    // Nodes change only when the value crosses 1. Going from amount 0 to 0.25 hides them, going on
    // to 0.5 touches nothing, and returning to 0 shows them again.
    if ((before >= 1.0f) != (after >= 1.0f))
        ShowSubModelNodes(subModel, after >= 1.0f);
}

// Hides or shows the listed nodes with everything below them, on every level. Both directions
// overwrite the state a node had before, which is why SetDeployment calls this only on a change.
void gfxSwarmPlaneInstance::ShowSubModelNodes(int32_t subModel, bool show)
{
    if (m_lods == nullptr)
        return;
    for (int32_t level = 0; level < gfxSwarmPlaneLOD_Count; ++level)
    {
        const gfxSwarmPlaneLOD& lod = m_lods[level];
        const gfxChunkArray<uint16_t>& hidden = lod.hiddenNodes[subModel];
        for (uint32_t i = 0; i < hidden.count; ++i)
        {
            const uint16_t root = hidden[i];
            // The second limit keeps the narrowed index from ever equalling the "no node" value.
            for (uint32_t node = 0; node < m_nodeStride && node < gfxSwarmLOD_NoNode; ++node)
            {
                if (!lod.IsInSubtree(uint16_t(node), root))
                    continue;
                if (int32_t* state = NodeStateAt(level, uint16_t(node)))
                    *state = show ? 0 : 2;
            }
        }
    }
}

// Gives a writable entry, or null for a level or node outside the table. The pointer must not be
// held across InitRenderState, which rebuilds the table.
int32_t* gfxSwarmPlaneInstance::NodeStateAt(int32_t level, uint16_t node)
{
    if (level < 0 || level >= gfxSwarmPlaneLOD_Count || node >= m_nodeStride)
        return nullptr;
    return &m_nodeStates[size_t(level) * m_nodeStride + node];
}

int32_t gfxSwarmPlaneInstance::GetNodeState(int32_t level, uint16_t node) const
{
    if (level < 0 || level >= gfxSwarmPlaneLOD_Count || node >= m_nodeStride)
        return 0;
    return m_nodeStates[size_t(level) * m_nodeStride + node];
}

bool gfxSwarmPlaneInstance::HasDamagedNodes(int32_t level) const
{
    // The size test covers a table that has not been filled yet: level 2 needs three full rows.
    if (level < 0 || level >= gfxSwarmPlaneLOD_Count || m_nodeStates.size() < size_t(level + 1) * m_nodeStride)
        return false;
    const int32_t* states = m_nodeStates.data() + size_t(level) * m_nodeStride;
    return std::any_of(states, states + m_nodeStride, [](int32_t state) { return state == 1; });
}

// Stores one state and applies the rules tied to the node. With keepMax the higher state wins, so
// marking a hidden node (2) as damaged (1) does not bring it back. The changed flag is raised for
// any non-zero state, even if this level has no such node.
void gfxSwarmPlaneInstance::SetNodeState(int32_t level, uint16_t node, int32_t state, bool keepMax)
{
    if (state != 0)
        m_nodeStatesChanged = true;
    int32_t* stored = node != gfxSwarmLOD_NoNode ? NodeStateAt(level, node) : nullptr;
    if (stored == nullptr || m_lods == nullptr)
        return;
    *stored = keepMax ? std::max(*stored, state) : state;
    const gfxSwarmPlaneLOD& lod = m_lods[level];
    // Glass attached to a wing tip is hidden whenever the node that carries it is written here.
    if (int32_t* glass = NodeStateAt(level, lod.GetWingTipGlass(node)))
        *glass = 2;
    // Damage on a flagged node passes to the blades below it, except on the player's plane. The
    // blades are set without keepMax, so a blade hidden behind its spinning disc becomes visible
    // as damaged.
    if (!m_player && *stored == 1 && lod.IsNodeFlagSet(node, gfxSwarmPlaneNodeFlag_SpreadsToBlades))
    {
        for (uint32_t i = 0; i < lod.bladeNodes.count; ++i)
        {
            const uint16_t blade = lod.bladeNodes[i];
            // A blade counts as part of its own subtree, so without this test a flagged blade
            // would call itself without end.
            if (blade != node && lod.IsInSubtree(blade, node))
                SetNodeState(level, blade, 1, false);
        }
    }
}

// Writes one state to a node and everything below it, directly into the table. Unlike SetNodeState
// it has no keepMax, and neither the wing-tip glass nor the blade rule runs.
void gfxSwarmPlaneInstance::SetNodeSubtreeState(int32_t level, uint16_t node, int32_t state)
{
    if (node == gfxSwarmLOD_NoNode || m_lods == nullptr || level < 0 || level >= gfxSwarmPlaneLOD_Count)
        return;
    if (state != 0)
        m_nodeStatesChanged = true;
    const gfxSwarmPlaneLOD& lod = m_lods[level];
    for (uint32_t n = 0; n < m_nodeStride && n < gfxSwarmLOD_NoNode; ++n)
    {
        if (n == node || lod.IsInSubtree(uint16_t(n), node))
        {
            if (int32_t* stored = NodeStateAt(level, uint16_t(n)))
                *stored = state;
        }
    }
}

void gfxSwarmPlaneInstance::HideAllNodes()
{
    std::fill(m_nodeStates.begin(), m_nodeStates.end(), 2);
    m_nodeStatesChanged = true;
}

// Hides the nodes of a part that broke off, on levels 0 to 2. Every record hides its own node, and
// the first record also takes its whole subtree, so the part's root must come first.
void gfxSwarmPlaneInstance::HideBrokenPart(const BrokenPartRecord* records, int32_t count)
{
    if (records == nullptr || count <= 0)
        return;
    for (int32_t level = 0; level <= 2; ++level)
    {
        // Going through SetNodeState also hides any wing-tip glass attached to these nodes.
        for (int32_t i = 0; i < count; ++i)
            SetNodeState(level, records[i].nodes[level], 2, false);
        SetNodeSubtreeState(level, records[0].nodes[level], 2);
    }
    m_nodeStatesChanged = true;
}

int32_t gfxSwarmPlaneInstance::GetGroupCount() const
{
    return m_lods != nullptr ? int32_t(m_lods[0].groupsG1.groupCount) : 0;
}

// Writes a state to all nodes of a group on every level. Damage spreads to blades as in
// SetNodeState, but here for the player's plane too, and the wing-tip glass is not touched.
void gfxSwarmPlaneInstance::SetGroupState(uint32_t group, int32_t state)
{
    if (m_lods == nullptr)
        return;
    if (state != 0)
        m_nodeStatesChanged = true;
    for (int32_t level = 0; level < gfxSwarmPlaneLOD_Count; ++level)
    {
        const gfxSwarmPlaneLOD& lod = m_lods[level];
        // The group size is read per level, since each level has its own group table.
        for (uint32_t i = 0; i < lod.groupsG1.GetGroupSize(group); ++i)
        {
            const uint16_t node = lod.groupsG1.GetNode(group, i);
            int32_t* stored = NodeStateAt(level, node);
            if (stored == nullptr)
                continue;
            *stored = state;
            if (state != 1 || !lod.IsNodeFlagSet(node, gfxSwarmPlaneNodeFlag_SpreadsToBlades))
                continue;
            for (uint32_t b = 0; b < lod.bladeNodes.count; ++b)
            {
                const uint16_t blade = lod.bladeNodes[b];
                if (lod.IsInSubtree(blade, node))
                {
                    if (int32_t* bladeState = NodeStateAt(level, blade))
                        *bladeState = 1;
                }
            }
        }
    }
}

// Rebuilds the whole table from the intact flag alone, discarding earlier damage and hiding. Nodes
// flagged as hidden while intact start at 2, all others at 0.
void gfxSwarmPlaneInstance::RefreshNodeStates()
{
    if (m_lods != nullptr)
    {
        for (int32_t level = 0; level < gfxSwarmPlaneLOD_Count; ++level)
        {
            for (uint32_t node = 0; node < m_nodeStride; ++node)
            {
                const bool hidden =
                    m_intact && m_lods[level].IsNodeFlagSet(uint16_t(node), gfxSwarmPlaneNodeFlag_HiddenWhileIntact);
                m_nodeStates[size_t(level) * m_nodeStride + node] = hidden ? 2 : 0;
            }
        }
    }
    // With the table back at its starting state, the changed flag is dropped too.
    m_nodeStatesChanged = false;
}

void gfxSwarmPlaneInstance::SetNodeMark(uint16_t node, uint8_t mark)
{
    if (node == gfxSwarmLOD_NoNode || node >= m_nodeMarks.size() || m_nodeMarks[node] == mark)
        return;
    // The count follows non-zero marks, not changes: 0 to 1 adds one, 1 to 2 leaves it, 2 to 0
    // takes one away. Equal marks have already returned above.
    if (m_nodeMarks[node] == 0)
        ++m_markedNodes;
    else if (mark == 0)
        --m_markedNodes;
    m_nodeMarks[node] = mark;
}

void gfxSwarmPlaneInstance::SetPilotMark(int32_t position, uint8_t mark)
{
    if (position >= 0 && size_t(position) < m_pilots.size())
        m_pilots[size_t(position)].highlightMark = mark;
}

void gfxSwarmPlaneInstance::SetGunnerMark(int32_t position, uint8_t mark)
{
    if (position >= 0 && size_t(position) < m_gunners.size())
        m_gunners[size_t(position)].highlightMark = mark;
}

float gfxSwarmPlaneInstance::GetPilotHighlightWeight(int32_t position) const
{
    return position >= 0 && size_t(position) < m_pilots.size() ? m_pilots[size_t(position)].highlightWeight : 0.0f;
}

float gfxSwarmPlaneInstance::GetGunnerHighlightWeight(int32_t position) const
{
    return position >= 0 && size_t(position) < m_gunners.size() ? m_gunners[size_t(position)].highlightWeight : 0.0f;
}

// Resolves the placeholder type to the crew that the actor assigns to the position. The position
// must already be checked, as WriteCrew does.
uint8_t gfxSwarmPlaneInstance::CrewTypeOf(const std::vector<CrewState>& crews, int32_t position) const
{
    const uint8_t own = crews[size_t(position)].crewType;
    if (own != gfxPlaneCrew_PositionType || m_actor == nullptr)
        return own;
    // The list is recognised by its address, so callers must pass the member itself and not a
    // copy.
    return &crews == &m_pilots ? m_actor->GetPilotCrew(position) : m_actor->GetGunnerCrew(position);
}

// Stores the pose and tells whether the animation has run its length. A position that does not
// exist counts as finished, so a caller waiting for the end does not wait forever.
bool gfxSwarmPlaneInstance::WriteCrew(std::vector<CrewState>& crews, int32_t position, int32_t animation, int32_t clip,
                                      float time, float blendA, float blendB)
{
    if (position < 0 || size_t(position) >= crews.size())
        return true;
    CrewState& crew = crews[size_t(position)];
    crew.animation = animation;
    crew.clip = clip;
    crew.time = time;
    crew.blendA = blendA;
    crew.blendB = blendB;
    return time >= gfxPlaneCrew_GetDuration(CrewTypeOf(crews, position), animation, clip);
}

bool gfxSwarmPlaneInstance::SetPilotAnimation(int32_t position, int32_t animation, float time, float blendA,
                                              float blendB)
{
    return WriteCrew(m_pilots, position, animation, 0, time, blendA, blendB);
}

bool gfxSwarmPlaneInstance::SetPilotClip(int32_t position, int32_t clip, float time, float blendA, float blendB)
{
    return WriteCrew(m_pilots, position, gfxPlaneCrew_Clip, clip, time, blendA, blendB);
}

bool gfxSwarmPlaneInstance::SetGunnerPositionAnimation(int32_t position, int32_t animation, int32_t clip, float time)
{
    // The clip number matters only for the clip animation; for any other it is stored as 0.
    return WriteCrew(m_gunners, position, animation, animation == gfxPlaneCrew_Clip ? clip : 0, time, 0.0f, 0.0f);
}

bool gfxSwarmPlaneInstance::SetGunnerAnimation(int32_t turret, int32_t animation, float time)
{
    // Turrets are mapped to gunner positions through level 0. A turret without a gunner gives -1,
    // which WriteCrew answers with true.
    const int32_t position = m_lods != nullptr ? m_lods[0].GetTurretGunner(turret) : -1;
    return SetGunnerPositionAnimation(position, animation, 0, time);
}

bool gfxSwarmPlaneInstance::SetGunnerClip(int32_t turret, int32_t clip, float time)
{
    const int32_t position = m_lods != nullptr ? m_lods[0].GetTurretGunner(turret) : -1;
    return SetGunnerPositionAnimation(position, gfxPlaneCrew_Clip, clip, time);
}

void gfxSwarmPlaneInstance::SetPilotCrew(int32_t position, uint8_t crewType)
{
    if (position >= 0 && size_t(position) < m_pilots.size())
        m_pilots[size_t(position)].crewType = crewType;
}

// Takes a turret number, whereas SetPilotCrew takes the position itself. Nothing happens if the
// turret has no gunner.
void gfxSwarmPlaneInstance::SetGunnerCrew(int32_t turret, uint8_t crewType)
{
    const int32_t position = m_lods != nullptr ? m_lods[0].GetTurretGunner(turret) : -1;
    if (position >= 0 && size_t(position) < m_gunners.size())
        m_gunners[size_t(position)].crewType = crewType;
}

const gfxPlaneCrewState* gfxSwarmPlaneInstance::GetPilotState(int32_t position) const
{
    return position >= 0 && size_t(position) < m_pilots.size() ? &m_pilots[size_t(position)] : nullptr;
}

const gfxPlaneCrewState* gfxSwarmPlaneInstance::GetGunnerState(int32_t position) const
{
    return position >= 0 && size_t(position) < m_gunners.size() ? &m_gunners[size_t(position)] : nullptr;
}

// Nodes outside the highlight list share the weight of the first entry. With nodes 7 and 9 at
// weights 0.2 and 0.6, node 9 gives 0.6 and node 4 gives 0.2.
float gfxSwarmPlaneInstance::GetNodeHighlight(uint16_t node) const
{
    if (m_highlights.empty())
        return 0.0f;
    const gfxChunkArray<uint16_t>& list = m_lods[0].highlightNodes;
    for (uint32_t i = 0; i < list.count && node != gfxSwarmLOD_NoNode; ++i)
    {
        if (list[i] == node)
            return m_highlights[i];
    }
    return m_highlights[0];
}

// Moves all highlight weights one step per call. When the mode goes off, one more pass sets them
// to 0, and later calls return at once.
void gfxSwarmPlaneInstance::UpdateHighlights()
{
    const bool on = (m_flags & Flag_HighlightMode) != 0;
    if (!on && m_highlightsAtRest)
        return;
    // Set before the weights are touched, so the pass that clears them is also the one that allows
    // later calls to be skipped.
    m_highlightsAtRest = !on;
    auto step = [on](float& value, bool marked, float limit) {
        if (!on)
            value = 0.0f;
        else if (marked)
            value = std::min(limit, value + s_highlightStep);
        else
            value = std::max(0.0f, value - s_highlightStep);
    };
    for (size_t i = 0; i < m_highlights.size(); ++i)
    {
        const uint16_t node = m_lods[0].highlightNodes[uint32_t(i)];
        // Only mark 1 raises the weight; any other value lets it fall, even though SetNodeMark
        // counts it as marked.
        step(m_highlights[i], node < m_nodeMarks.size() && m_nodeMarks[node] == 1, 1.0f);
    }
    for (CrewState& crew : m_pilots)
        step(crew.highlightWeight, crew.highlightMark == 1, s_crewHighlightLimit);
    for (CrewState& crew : m_gunners)
        step(crew.highlightWeight, crew.highlightMark == 1, s_crewHighlightLimit);
}
