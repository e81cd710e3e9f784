/*
 * Answers the AI's weapon group calls by casting the entity to an aircraft and reading its group
 * list, kinds and selection; other entities get 0, false or -1. Indices below the count name list
 * entries, and the count itself names a primary group outside the list, a convention GroupAt and
 * GetPrimaryGroup share. One static source serves all aircraft, and the install pair puts it in
 * the remote calls' slot and takes it out.
 */
#include "AI/Combat/AI_AircraftWeaponGroups.h"

#include <cstring>

#include "AI/Flight/AI_AircraftEntity.h"
#include "AI/Combat/AI_WeaponGroup.h"
#include "WeaponSystem/WS_WeaponGroup.h"
#include "WeaponSystem/WS_WeaponSystem.h"

namespace
{
// Static, so the pointer handed to the remote calls stays valid between install and uninstall.
aiAircraftWeaponGroups s_source;

const aiAircraftEntity* Aircraft(const aiEntity& entity)
{
    return dynamic_cast<const aiAircraftEntity*>(&entity);
}

// The group of an index; the count names a primary group that is not in the list.
wsWeaponGroup* GroupAt(const aiAircraftEntity& aircraft, int32_t group)
{
    // With 3 groups, 0 to 2 read the list, 3 gives the primary group, and 4 or -1 gives null.
    const int32_t count = aircraft.GetWeaponGroupCount();
    if (group >= 0 && group < count)
        return aircraft.GetWeaponGroup(group);
    return group == count ? aircraft.GetPrimaryWeaponGroup() : nullptr;
}
} // namespace

int32_t aiAircraftWeaponGroups::GetGroupCount(const aiEntity& entity) const
{
    const aiAircraftEntity* aircraft = Aircraft(entity);
    return aircraft != nullptr ? aircraft->GetWeaponGroupCount() : 0;
}

bool aiAircraftWeaponGroups::GroupExists(const aiEntity& entity, int32_t group) const
{
    // Stricter than GroupAt: an index equal to the count is false here, so SetCurrentGroup cannot
    // select a primary group that stands apart.
    const aiAircraftEntity* aircraft = Aircraft(entity);
    return aircraft != nullptr && group >= 0 && group < aircraft->GetWeaponGroupCount() &&
           aircraft->GetWeaponGroup(group) != nullptr;
}

int32_t aiAircraftWeaponGroups::GetGroupKind(const aiEntity& entity, int32_t group) const
{
    const aiAircraftEntity* aircraft = Aircraft(entity);
    // Checked against the size of the kinds array itself, so an array shorter than the group list
    // gives -1, not a read past its end.
    if (aircraft == nullptr || group < 0 || size_t(group) >= aircraft->m_weaponGroupKinds.size())
        return -1;
    return aircraft->m_weaponGroupKinds[size_t(group)];
}

bool aiAircraftWeaponGroups::IsGroupUsable(const aiEntity& entity, int32_t group) const
{
    const aiAircraftEntity* aircraft = Aircraft(entity);
    const wsWeaponGroup* weapons = aircraft != nullptr ? GroupAt(*aircraft, group) : nullptr;
    return weapons != nullptr && weapons->IsEnabled();
}

int32_t aiAircraftWeaponGroups::GetCurrentGroup(const aiEntity& entity) const
{
    const aiAircraftEntity* aircraft = Aircraft(entity);
    // Returned as stored, without a check against the current list.
    return aircraft != nullptr ? aircraft->m_selectedWeaponGroup : -1;
}

void aiAircraftWeaponGroups::SetCurrentGroup(aiEntity& entity, int32_t group)
{
    // A refused index leaves the previous selection in place.
    if (auto* aircraft = dynamic_cast<aiAircraftEntity*>(&entity); aircraft != nullptr && GroupExists(entity, group))
        aircraft->m_selectedWeaponGroup = group;
}

int32_t aiAircraftWeaponGroups::GetPrimaryGroup(const aiEntity& entity) const
{
    const aiAircraftEntity* aircraft = Aircraft(entity);
    const wsWeaponGroup* primary = aircraft != nullptr ? aircraft->GetPrimaryWeaponGroup() : nullptr;
    if (primary == nullptr)
        return -1;
    const int32_t count = aircraft->GetWeaponGroupCount();
    // Matches by pointer. With 3 groups, a primary at index 1 gives 1, and one outside the list
    // gives 3, which GroupAt turns back into the same group.
    for (int32_t i = 0; i < count; ++i)
        if (aircraft->GetWeaponGroup(i) == primary)
            return i;
    return count;
}

bool aiAircraftWeaponGroups::GetWeaponSpec(const aiEntity& entity, int32_t group, void* spec) const
{
    const aiAircraftEntity* aircraft = Aircraft(entity);
    const wsWeaponGroup* weapons = aircraft != nullptr ? GroupAt(*aircraft, group) : nullptr;
    const aiWeaponGroup* built = weapons != nullptr ? weapons->GetGroup() : nullptr;
    if (built == nullptr)
        return false;
    wsWeaponSpecResult result;
    aiWeaponGroup::BuildWeaponSpecResult(*built, &result);
    static_assert(sizeof(result) == aiWeaponSpec_Size);
    // The caller's buffer must hold aiWeaponSpec_Size bytes; it is written only on success.
    std::memcpy(spec, &result, sizeof(result));
    return true;
}

void aiAircraftWeaponGroups_Install()
{
    // A source that is already installed keeps its place.
    if (aiRemoteCalls_GetWeaponGroupSource() == nullptr)
        aiRemoteCalls_SetWeaponGroupSource(&s_source);
}

void aiAircraftWeaponGroups_Uninstall()
{
    // Clears the slot only while it holds this source, so another one is not removed by mistake.
    if (aiRemoteCalls_GetWeaponGroupSource() == &s_source)
        aiRemoteCalls_SetWeaponGroupSource(nullptr);
}
