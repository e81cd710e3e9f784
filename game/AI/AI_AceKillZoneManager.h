#pragma once
// The ace-kill zone manager, least form: it exists during a mission and knows which ace-kill
// target types (cnAKZTargetType values) are currently enabled, its state, highlight list and
// gauge with the gauge's parameters. The zone logic is not part of this form.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Utility/CR_Singleton.h"

class aiAceKillZoneManager : public crSingleton<aiAceKillZoneManager>
{
public:
    aiAceKillZoneManager() = default;
    ~aiAceKillZoneManager() override {}

    // False for None (0) and for types outside 1..31.
    bool IsTargetTypeEnabled(int32_t targetType) const;
    void SetTargetTypeEnabled(int32_t targetType, bool enabled);
    void SetAllTargetTypesEnabled(bool enabled) { m_enabledTypes = enabled ? ~1u : 0u; }

    // Sequence state: 0 and 1 idle; 2 and 3 running; 4 running unless held.
    int32_t state = 0;
    bool IsIdle() const { return state == 0 || state == 1; }

    // Entities highlighted while an ace kill runs.
    std::vector<int32_t> highlighted;
    bool IsHighlighted(int32_t entityId) const
    {
        return std::find(highlighted.begin(), highlighted.end(), entityId) != highlighted.end();
    }

    // The gauge, always within 0..1.
    float GetGauge() const { return m_gauge; }
    void SetGauge(float value) { m_gauge = std::clamp(value, 0.0f, 1.0f); }
    void AddGauge(float delta) { SetGauge(m_gauge + delta); }

    // Parameters of the gauge.
    float GaugeBonusRefill = 0.0f;
    float GaugeBonusDrain = 0.0f;
    float GaugeBonusDrainInTheZone = 0.0f;
    float GaugeValueAfterCollision = 0.0f;

    // Scripted ace kills asked for: the killer, the target and the two values of the request.
    struct ScriptedAceKill
    {
        int32_t killerId;
        int32_t targetId;
        int32_t first;
        int32_t second;
    };
    void StartScriptedAceKill(const ScriptedAceKill& request) { scriptedAceKills.push_back(request); }
    std::vector<ScriptedAceKill> scriptedAceKills;

    bool zoneActive = false;
    int32_t candidateCount = 0;
    // Set in network games whose players keep full lethal damage.
    bool networkFlag = false;

    // The ace-kill button (least form: presses and releases are counted) and whether the gauge
    // is armed (a look back empties an unarmed gauge).
    void OnButtonDown() { ++buttonDowns; }
    void OnButtonUp() { ++buttonUps; }
    int32_t buttonDowns = 0;
    int32_t buttonUps = 0;
    bool gaugeArmed = false;

private:
    uint32_t m_enabledTypes = 0;
    float m_gauge = 0.0f;
};
