#pragma once
// What an entity fires, voiced: the guns of aircraft (a looping fire sound; the local player's
// gun hands over between its single shot and the loop at the gun type's markers and has a
// jammed loop), the local player's reload sounds and the turrets of aircraft, ships and
// vehicles (one looping fire sound per turret, one playing per distinct sound). Main thread
// only; the start and sync-point callbacks come from the sound module's update.

#include <cstdint>
#include <vector>

#include "Sound/SO_EntityEffects.h"
#include "Sound/Records/SO_WeaponType.h"

class aiTurretLoadout;
class wsMachineGunWeapon;
class wsWeaponGroup;
class wsWeaponSpecProxy;

// What a gun component reads of its weapon each update.
struct soGunState
{
    // The weapon group's firing state.
    bool groupFiring = false;
    // The weapon's heat above its overheat threshold, 0..1.
    float overheat = 0.0f;
    float rateOfFire = 0.0f;
};

// The gun sound type a weapon record names (none for another kind or none named).
const soGunWeaponType* soGunType_Of(const wsWeaponSpecProxy* spec);

// Components 2 to 4 of every aircraft but the local player's: the fire loop while the gun fires.
class soPrimaryWeapon : public soEntityEffectsComponent
{
public:
    using Slot = soGunWeaponType::SoundSlot;

    // group and weapon are read each update (either may be none: never firing).
    soPrimaryWeapon(const soComponentSetup& setup, const soGunWeaponType* gunType, wsWeaponGroup* group = nullptr,
                    const wsMachineGunWeapon* weapon = nullptr, int32_t weaponType = 0);
    ~soPrimaryWeapon() override;

    void Update(const soComponentUpdateInfo& info) override { UpdateWith(info, ReadWeapon()); }
    // One update with the weapon's state given.
    virtual void UpdateWith(const soComponentUpdateInfo& info, const soGunState& gun);
    void Activate() override;
    void Deactivate() override;
    void OnEntityDying(const evEvent_EntityDying& event) override;
    void OnFiringStarted(const evEvent_FiringStarted& event) override;
    void OnFiringStopped(const evEvent_FiringStopped& event) override;

    // The weapon group fires now (the last state given without a group).
    bool GroupFires() const;
    SNV::Sound* GetSample(int32_t slot) const { return slot >= 0 && slot < Slot::Sound_Count ? m_samples[slot] : nullptr; }

    const soGunWeaponType* m_gunType = nullptr;
    wsWeaponGroup* m_group = nullptr;
    const wsMachineGunWeapon* m_weapon = nullptr;
    int32_t m_weaponType = 0;
    soGunState m_gun;
    SNV::Sound* m_samples[soGunWeaponType::Sound_Count] = {};

protected:
    soGunState ReadWeapon() const;
    // Range and activity: false when out of range (deactivated).
    bool Follow(const soComponentUpdateInfo& info, const soGunState& gun, bool featured);
    // Releases the five samples.
    virtual void ReleaseSamples();
    // The sound set of the gun type in or out of the in-game pool.
    void RegisterSet(bool add);
    // The fire (and shot) samples at (1 - overheat) x the record's frequency.
    void ApplyOverheat(const soComponentUpdateInfo& info, float overheat, bool withShot);
    virtual bool IsHeld(int32_t) const { return false; }
    virtual void ClearHold(int32_t) {}
};

// Components 2 to 4 of the local player's aircraft: a burst opens with the shot, hands over to
// the fire loop at the shot's first marker while the trigger is held and back to the rewound
// shot at the loop's next marker after release; a jammed stop starts the jammed loop.
class soPlayerPrimaryWeapon : public soPrimaryWeapon
{
public:
    soPlayerPrimaryWeapon(const soComponentSetup& setup, const soGunWeaponType* gunType,
                          wsWeaponGroup* group = nullptr, const wsMachineGunWeapon* weapon = nullptr,
                          int32_t weaponType = 0);
    ~soPlayerPrimaryWeapon() override;

    void UpdateWith(const soComponentUpdateInfo& info, const soGunState& gun) override;
    void Deactivate() override;
    void OnFiringStarted(const evEvent_FiringStarted& event) override;
    void OnFiringStopped(const evEvent_FiringStopped& event) override;

    // The handovers (the samples' sync-point callbacks).
    void OnShotMarker();
    void OnFireMarker();
    // The sync points a sound of the slot gets (milliseconds), given its length.
    std::vector<uint32_t> SyncPointsOf(int32_t slot, uint32_t lengthMs) const;

    bool m_firing = false;
    bool m_held[soGunWeaponType::Sound_Count] = {};

protected:
    void ReleaseSamples() override;
    bool IsHeld(int32_t slot) const override { return m_held[slot]; }
    void ClearHold(int32_t slot) override { m_held[slot] = false; }

private:
    static int32_t OnFireStart(SNV::Sound* sound, void* user);
    static int32_t OnShotStart(SNV::Sound* sound, void* user);
    static int32_t OnFireSync(SNV::Sound* sound, void* user);
    static int32_t OnShotSync(SNV::Sound* sound, void* user);
    void AddSyncPoints(SNV::Sound* sound, int32_t slot) const;
};

// Component 9 of the local player's aircraft: the bomb, torpedo and rocket reload sounds, played
// when the group of that kind gains ammunition.
class soReloadWeapon : public soEntityEffectsComponent
{
public:
    struct Entry
    {
        SNV::Sound* sample = nullptr;
        SNV::SoundProperties* properties = nullptr;
        int32_t lastCount = -1;
        int32_t weaponKind = 0;
    };
    static constexpr int32_t kEntries = 3;

    explicit soReloadWeapon(const soComponentSetup& setup);
    ~soReloadWeapon() override;

    void Update(const soComponentUpdateInfo& info) override;
    // One update with the groups' ammunition given (-1: the aircraft has no group of the kind).
    void UpdateWith(const soComponentUpdateInfo& info, const int32_t (&ammunition)[kEntries]);
    void Deactivate() override;
    virtual bool IsOutOfRange(const soComponentUpdateInfo& info) const;

    Entry m_entries[kEntries];
    // Reload sounds started.
    int32_t m_starts = 0;
};

// Component 5 of an aircraft with gunners, and the turrets of ships and vehicles: one entry per
// turret of the loadout; a firing turret plays its fire sound unless another turret with the same
// sound already plays it.
class soTurretComponent : public soEntityEffectsComponent
{
public:
    struct Entry
    {
        bool playing = false;
        bool firing = false;
        SNV::SoundProperties* fire = nullptr;
        SNV::Sound* sample = nullptr;
    };

    soTurretComponent(const soComponentSetup& setup, const aiTurretLoadout* loadout);
    // Turrets by their fire sounds (tests, handlers without a loadout record).
    soTurretComponent(const soComponentSetup& setup, const std::vector<SNV::SoundProperties*>& fireSounds);
    ~soTurretComponent() override;

    void Update(const soComponentUpdateInfo& info) override;
    // One update with the gunners' state given (true: at least one gunner is at its gun).
    void UpdateWith(const soComponentUpdateInfo& info, bool gunnersActive);
    void Deactivate() override;
    void OnEntityDying(const evEvent_EntityDying&) override {}
    void OnFiringStarted(const evEvent_FiringStarted& event) override;
    void OnFiringStopped(const evEvent_FiringStopped& event) override;

    int32_t GetCount() const { return int32_t(m_turrets.size()); }
    const Entry& GetEntry(int32_t index) const { return m_turrets[size_t(index)]; }
    // Turret sounds started.
    int32_t m_starts = 0;

private:
    void SetFiring(int32_t index, bool firing);
    void TakeCullDistance();
    bool GunnersActive() const;

    std::vector<Entry> m_turrets;
};
