#pragma once
// The player's wingmen: up to three named AI aircraft that form up on the player, break to engage
// and intercept whoever attacks the player when the D-pad asks. Wingmen cannot be shot below a
// health gate that depends on their rank.

#include <cstdint>

#include "AI/Mission/AI_MissionManagers.h"
#include "Utility/CR_Singleton.h"

enum aiWingmenCommand : int32_t
{
    aiWingmenCommand_NoWingmen = 0,
    aiWingmenCommand_FormUp = 1,
    aiWingmenCommand_FormUpWide = 2,
    aiWingmenCommand_Engage = 3,
    aiWingmenCommand_None = 4,
};

enum aiWingmanRank : int32_t
{
    aiWingmanRank_Rookie = 0,
    aiWingmanRank_Veteran = 1,
    aiWingmanRank_Ace = 2,
    aiWingmanRank_Metagame = 3,
    aiWingmanRank_Invalid = 4,
};

enum aiWingmanState : int32_t
{
    aiWingmanState_Available = 0,
    aiWingmanState_Intercepting = 1,
    aiWingmanState_Dead = 2,
};

constexpr int32_t aiWingmen_SlotCount = 3;

// "Varnel" 0, "Osmick" 1, "Tembly" 2, anything else 3.
int32_t aiWingmen_SlotOfName(const char* name);
// The slot's name; "" for any other slot.
const char* aiWingmen_SlotName(int32_t slot);
// "Rookie", "Veteran", "Ace" or "Metagame" (case-sensitive); any other text is the fatal error
// "Invalid WingmanRank entered '%s'" and gives aiWingmanRank_Invalid.
int32_t aiWingmen_RankOfText(const char* text);

class aiWingmenManager : public crSingleton<aiWingmenManager>, public aiRecordedManager
{
public:
    struct Slot
    {
        int32_t entityId = -1;
        int32_t rank = aiWingmanRank_Invalid;
        int32_t interceptsLeft = 0;
        int32_t state = aiWingmanState_Available;
        float healthGate = -1.0f;
    };

    aiWingmenManager();

    // For each wingman record while the entity manager is built; a taken or unknown slot adds
    // nothing (an unknown slot is reported).
    void AddWingman(int32_t entityId, int32_t slot, int32_t rank);
    // Once the entities exist: marks the wingmen, and forms them up around the player (command 1)
    // or notes that there are none (command 0).
    void Initialise(int32_t playerId);

    int32_t GetSlot(int32_t entityId) const;
    float GetHealthGate(int32_t entityId) const;
    int32_t GetState(int32_t slot) const;
    int32_t GetInterceptsLeft(int32_t slot) const;
    // A wingman died: its slot's state becomes 2.
    void OnWingmanDied(int32_t entityId);

    // Wingmen_FormUp (1) and Wingmen_Break (3); marks the command pending.
    void SetCommand(int32_t command);
    int32_t GetCommand() const { return m_command; }
    bool IsCommandPending() const { return m_pending; }
    void Intercept(int32_t slot);
    // Once a frame: carries out a pending command.
    void ExecutePendingCommand();

    // The D-pad: item 3 engage, 0 intercept right (slot 2), 1 down (slot 1), 2 left (slot 0).
    void OnDPad(int32_t item);

    const Slot& GetSlotRecord(int32_t slot) const { return m_slots[slot]; }
    int32_t GetPlayerId() const { return m_playerId; }

private:
    void PlaceWingmen();
    bool IsFilled(int32_t slot) const { return slot >= 0 && slot < aiWingmen_SlotCount && m_slots[slot].entityId != -1; }

    int32_t m_command = aiWingmenCommand_None;
    bool m_pending = false;
    int32_t m_playerId = -1;
    Slot m_slots[aiWingmen_SlotCount];
};

// A press of D-pad item 0 to 3: in single player the wingmen manager's command; in a network game
// the "DPadMenu" element selects the item (item 3 only in the conquest modes 5 and 6).
void aiWingmen_OnDPadPressed(int32_t item);

// While the entity manager is built: the mission's wingman records (single player only) become
// wingmen of the player, and the wingmen are initialised.
void aiWingmen_LoadMission(int32_t playerId);
