#pragma once
// The enemy kill zone: another player's ace kill seen from the victim's side in a network game.
// An ace kill on the local player switches on a radial blur; every accepted message slows the
// attacker locally through its temporal event and later ramps it back; the state messages offer
// or end the battle camera. Its state stays 0, so it never reports itself active. Created at
// mission load after the ace-kill manager; messages come from peers and are checked first.

#include <cstdint>

#include "Database/DB_NamedObject.h"
#include "Utility/CR_Singleton.h"

class dbObjectType;

// "/global/ai/EnemyKillZone": one attribute that nothing reads yet.
class aiEKZParameters : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    aiEKZParameters() = default;
    ~aiEKZParameters() override {}

    float ZoomTime = 0.0f;
};

constexpr const char* aiEKZParameters_Path = "/global/ai/EnemyKillZone";

// NV_AceKillActivated: an ace kill started by attacker on victim.
struct aiEKZActivatedMessage
{
    int32_t attackerId = -1;
    int32_t victimId = -1;
    float minimumScale = 1.0f;
    float startTime = 0.0f;     // network seconds
    int32_t eventType = 0;      // 0 entity pair, 1 bubble
    float bubbleCentre[3] = {};
};

// NV_AceKillStateChange: the attacker's ace-kill state (1 to 6).
struct aiEKZStateChangeMessage
{
    int32_t attackerId = -1;
    int32_t victimId = -1;
    int32_t state = 0;
    float startTime = 0.0f;
    float minimumScale = 1.0f;
    int32_t targetType = 0;     // cnAKZTargetType, 0..7
};

class aiEKZManager : public crSingleton<aiEKZManager>
{
public:
    // Loads "/global/ai/EnemyKillZone"; a missing record is the fatal error
    // "Unable to load data from database: /global/ai/EnemyKillZone".
    aiEKZManager();
    ~aiEKZManager() override;

    bool IsActive() const { return m_state != 0; }
    static bool IsAnyActive()
    {
        const aiEKZManager* manager = GetInstance();
        return manager != nullptr && manager->IsActive();
    }

    // The message applications: each checks the message (entity ids that exist, the attacker
    // driven by another machine, the state, the target-type index and the minimum scale within
    // their ranges); a bad message is logged and ignored (false).
    bool ApplyAceKillActivated(const aiEKZActivatedMessage& message);
    bool ApplyAceKillStateChange(const aiEKZStateChangeMessage& message);

    // Returns whether Start ran.
    bool OnAceKillActivated(const aiEKZActivatedMessage& message);
    void OnAceKillStateChange(const aiEKZStateChangeMessage& message);
    bool Start(int32_t attackerId);
    // Ends a running sequence at once (its subject left the match): no attacker, no blur.
    void EndSequence(bool playOut);
    // Writes the attacker's temporal event: scale from the elapsed time since start, rising at
    // rate to 1.
    void SetAttackerTimeScale(int32_t entityId, float startTime, float rate, float minimum);
    // Once per rendered frame: the local player's screen position minus 0.5.
    void UpdatePlayerScreenPosition();

    int32_t GetAttacker() const { return m_attacker; }
    int32_t GetState() const { return m_state; }
    int32_t GetTargetType() const { return m_targetType; }
    float GetPlayerScreenX() const { return m_playerScreenX; }
    float GetPlayerScreenY() const { return m_playerScreenY; }
    const aiEKZParameters* GetParameters() const { return m_parameters; }

private:
    float m_playerScreenX = 0.0f;
    float m_playerScreenY = 0.0f;
    int32_t m_state = 0;
    int32_t m_attacker = -1;
    int32_t m_targetType = 0;
    const aiEKZParameters* m_parameters = nullptr;
};
