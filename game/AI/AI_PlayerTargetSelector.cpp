/*
 * Keeps the target hooks and gives each selector its cycling settings, falling back to one shared
 * default record. The selection calls refuse each id, the list steps change nothing, and the
 * current target is null.
 */
#include "AI/AI_PlayerTargets.h"

#include "AI/AI_EntitySettings.h"

namespace
{
aiPlayerTargetHooks g_hooks;
} // namespace

void aiPlayerTargets_SetHooks(const aiPlayerTargetHooks& hooks)
{
    // The hooks are copied, so the caller's structure may go away afterwards, though whatever its
    // members point to must remain usable.
    g_hooks = hooks;
}

const aiPlayerTargetHooks& aiPlayerTargets_GetHooks()
{
    // Refers to the live record, so a reference kept by a caller sees later SetHooks calls.
    return g_hooks;
}

const aiObjectiveCycling& aiPlayerTargets_DefaultCycling()
{
    // Built on first use, so a selector constructed during static initialisation can already rely
    // on it.
    static const aiObjectiveCycling defaults;
    return defaults;
}

// Null selects the defaults, here and in SetSettings, so m_settings is never null. Settings passed
// in are not copied and must outlive the selector or be replaced first.
aiPlayerTargetSelector::aiPlayerTargetSelector(const aiObjectiveCycling* settings)
    : m_settings(settings != nullptr ? settings : &aiPlayerTargets_DefaultCycling())
{
}

void aiPlayerTargetSelector::SetSettings(const aiObjectiveCycling* settings)
{
    m_settings = settings != nullptr ? settings : &aiPlayerTargets_DefaultCycling();
}

void aiPlayerTargetSelector::Resize(int32_t) {}
bool aiPlayerTargetSelector::IsValidTarget(const aiEntity*) const { return false; }
bool aiPlayerTargetSelector::SelectTarget(aiEntityId) { return false; }
bool aiPlayerTargetSelector::SetFriendlyTarget(aiEntityId) { return false; }
bool aiPlayerTargetSelector::Exclude(aiEntityId, bool) { return false; }
bool aiPlayerTargetSelector::Critical(aiEntityId, bool) { return false; }
// Exclude and Critical record nothing, so both queries stay false after any call to them.
bool aiPlayerTargetSelector::IsExcluded(aiEntityId) const { return false; }
bool aiPlayerTargetSelector::IsCritical(aiEntityId) const { return false; }
void aiPlayerTargetSelector::AddThreat(aiEntityId, const maVector3D&, const maVector3D&, float) {}
void aiPlayerTargetSelector::AddThreat(aiEntityId) {}
void aiPlayerTargetSelector::CycleTarget(bool, bool, bool, const maVector3D&) {}
void aiPlayerTargetSelector::CycleTarget(bool, bool, bool) {}
void aiPlayerTargetSelector::Update(float) {}
aiEntity* aiPlayerTargetSelector::GetCurrentTarget() const { return nullptr; }
void aiPlayerTargetSelector::Serialise(utlSerializer&) {}
void aiPlayerTargetSelector::ResetList() {}
void aiPlayerTargetSelector::BuildList(int32_t, bool, bool, bool, const maVector3D&) {}
void aiPlayerTargetSelector::TakeNextEntry() {}
