#pragma once
// The weapon groups of aircraft as the AI's remote calls see them: group i is the aircraft's
// i-th weapon group; its primary group is its index in that list, or the count when the
// primary group stands apart. The running game installs it while a mission is loaded.

#include <cstdint>

#include "AI/Scripting/AI_RemoteCalls.h"

class aiAircraftWeaponGroups : public aiWeaponGroupSource
{
public:
    int32_t GetGroupCount(const aiEntity& entity) const override;
    bool GroupExists(const aiEntity& entity, int32_t group) const override;
    int32_t GetGroupKind(const aiEntity& entity, int32_t group) const override;
    bool IsGroupUsable(const aiEntity& entity, int32_t group) const override;
    int32_t GetCurrentGroup(const aiEntity& entity) const override;
    void SetCurrentGroup(aiEntity& entity, int32_t group) override;
    int32_t GetPrimaryGroup(const aiEntity& entity) const override;
    bool GetWeaponSpec(const aiEntity& entity, int32_t group, void* spec) const override;
    void MarkTurretsChanged() override {}
};

// Installs the one source (when no other is installed) and removes it again.
void aiAircraftWeaponGroups_Install();
void aiAircraftWeaponGroups_Uninstall();
