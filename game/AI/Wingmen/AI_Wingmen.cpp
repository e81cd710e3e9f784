/*
 * Keeps up to three AI wingmen in fixed slots and turns D-pad presses into orders for them.
 * Loading a mission fills the slots and then initialises the manager, which picks the first
 * command and puts airborne wingmen around the player. A form-up or engage press stores a command
 * and marks it pending, and ExecutePendingCommand later sends it as a message to each filled slot.
 * An intercept acts at once instead: it moves attack tokens, messages the wingman and places it
 * behind the player's attacker. An entity id of -1 marks an empty slot throughout.
 */
#include "AI/Wingmen/AI_Wingmen.h"
#include "Maths/MA_VectorValue.h"

#include <cstring>

#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/World/AI_EntityMessages.h"
#include "AI/World/AI_EntityModify.h"
#include "AI/Squads/AI_Formation.h"
#include "AI/Mission/AI_MissionSpec.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Combat/AI_TokenSystem.h"
#include "AI/Combat/AI_Tokens.h"
#include "Collision/CN_CollisionModel.h"
#include "Graphics/Scene/HUD/GFX_DPadMenus.h"
#include "Graphics/Scene/HUD/GFX_HUDManager.h"
#include "Metagame/State/ME_GameState.h"
#include "Tracing/CR_Log.h"

namespace
{
constexpr const char* kSlotNames[aiWingmen_SlotCount] = {"Varnel", "Osmick", "Tembly"};
// Knowledge flag bits: 2 and 3 mark a wingman, 4 an intercepting one.
constexpr uint32_t kWingmanKnowledgeBits = (1u << 2) | (1u << 3);
constexpr uint32_t kInterceptKnowledgeBit = 1u << 4;

constexpr int32_t kFormUpMessage = 7;
constexpr int32_t kInterceptMessage = 22;
constexpr int32_t kEngageMessage = 30;

// Gives null for a negative id or when there is no entity manager, so callers can pass the unset
// id -1 and need only test the result.
aiEntity* WingmenEntityOf(int32_t id)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    return manager != nullptr && id >= 0 ? manager->GetEntity(id) : nullptr;
}

// A null entity or one without a collision model gives 0, which callers then pass on as a
// formation spacing of 0.
float CollisionRadius(const aiEntity* entity)
{
    const cnCollisionModel* model = entity != nullptr ? entity->GetCollisionModel() : nullptr;
    return model != nullptr ? model->GetScaledRadius() : 0.0f;
}

using maVectorOps::Add;

maVector3D WingmenRotate(const maQuaternion& q, const maVector3D& v)
{
    maVector3D r;
    maQuaternion_RotateVector(&r, q, v);
    return r;
}

// The D-pad's HUD element shows or selects the item (its first float).
void ShowItem(const char* element, int32_t item)
{
    // A failed search gives null, and dynamic_cast of null is null, so an element that isn't found
    // falls through all three branches and nothing happens.
    gfxHUDElement* found = gfxHUDManager_FindElement(element);
    // The menus themselves open with the selection or take the press.
    if (gfxWingmen* wingmen = dynamic_cast<gfxWingmen*>(found))
        wingmen->Open(item);
    else if (gfxHUDDPadMenu* menu = dynamic_cast<gfxHUDDPadMenu*>(found))
        menu->OnDirection(item);
    else if (found != nullptr)
    {
        found->SetFloat(0, float(item));
        found->MarkChanged();
    }
}
} // namespace

// A null name counts as unknown. The result for an unknown name, 3, is one past the last slot, so
// AddWingman refuses it.
int32_t aiWingmen_SlotOfName(const char* name)
{
    for (int32_t slot = 0; slot < aiWingmen_SlotCount; ++slot)
        if (name != nullptr && std::strcmp(name, kSlotNames[slot]) == 0)
            return slot;
    return aiWingmen_SlotCount;
}

const char* aiWingmen_SlotName(int32_t slot)
{
    return slot >= 0 && slot < aiWingmen_SlotCount ? kSlotNames[slot] : "";
}

// The index in kRanks is returned as the aiWingmanRank value, so the texts must stay in the enum's
// order: "Ace" matches at index 2, which is aiWingmanRank_Ace.
int32_t aiWingmen_RankOfText(const char* text)
{
    static constexpr const char* kRanks[] = {"Rookie", "Veteran", "Ace", "Metagame"};
    for (int32_t rank = 0; rank < 4; ++rank)
        if (text != nullptr && std::strcmp(text, kRanks[rank]) == 0)
            return rank;
    crLog_Fatal("Invalid WingmanRank entered '%s'\n", text != nullptr ? text : "");
    return aiWingmanRank_Invalid;
}

aiWingmenManager::aiWingmenManager() : aiRecordedManager("aiWingmenManager")
{
}

// The slot is written only after every check has passed, so a refused call leaves it as it was.
void aiWingmenManager::AddWingman(int32_t entityId, int32_t slot, int32_t rank)
{
    if (slot < 0 || slot >= aiWingmen_SlotCount)
    {
        crLog_Warning("aiWingmenManager::AddWingman(%d) - no wingman slot %d; the wingman is not added\n", entityId,
                      slot);
        return;
    }
    Slot& record = m_slots[slot];
    // The first wingman given to a slot keeps it; a later one is dropped without a log line.
    if (record.entityId != -1)
        return;
    // Metagame (3) lies above Ace (2), so it has to be replaced before the range check below,
    // which would otherwise refuse it.
    if (rank == aiWingmanRank_Metagame)
    {
        crLog_Info("Getting wingman rank from metagame not implemented yet!  Using Ace.");
        rank = aiWingmanRank_Ace;
    }
    if (rank < aiWingmanRank_Rookie || rank > aiWingmanRank_Ace)
    {
        crLog_Warning("aiWingmenManager::AddWingman(%d) - invalid rank %d; the wingman is not added\n", entityId, rank);
        return;
    }
    record.entityId = entityId;
    record.rank = rank;
    record.interceptsLeft = rank == aiWingmanRank_Ace ? 2 : 1;
    record.state = aiWingmanState_Available;
    // The gate rises with rank: 0.1 for a rookie, 0.2 for a veteran and 0.4 for an ace.
    record.healthGate = rank == aiWingmanRank_Rookie ? 0.1f : (rank == aiWingmanRank_Veteran ? 0.2f : 0.4f);
}

// Must follow the AddWingman calls, because the filled slots decide between FormUp and NoWingmen.
// It also replaces the initial command None, which is a fatal error when executed.
void aiWingmenManager::Initialise(int32_t playerId)
{
    m_playerId = playerId;
    bool any = false;
    for (int32_t slot = 0; slot < aiWingmen_SlotCount; ++slot)
    {
        if (!IsFilled(slot))
            continue;
        any = true;
        aiEntityModify::SetKnowledgeFlags(m_slots[slot].entityId, kWingmanKnowledgeBits);
        if (aiEntity* wingman = WingmenEntityOf(m_slots[slot].entityId))
            wingman->m_stateFlags |= aiEntityFlag_Wingman;
    }
    // Set even without wingmen: NoWingmen then reaches the default case of ExecutePendingCommand,
    // which only clears the flag.
    m_pending = true;
    m_command = any ? aiWingmenCommand_FormUp : aiWingmenCommand_NoWingmen;
    if (any)
        PlaceWingmen();
}

// Moves the aircraft directly, while the pending FormUp command sends them the order to hold
// formation. Wingman slots 0 to 2 take formation slots 1 to 3.
void aiWingmenManager::PlaceWingmen()
{
    const aiEntity* player = WingmenEntityOf(m_playerId);
    if (player == nullptr)
        return;
    const float spacing = CollisionRadius(player);
    for (int32_t slot = 0; slot < aiWingmen_SlotCount; ++slot)
    {
        // A wingman on the ground keeps its position.
        aiEntity* wingman = IsFilled(slot) ? WingmenEntityOf(m_slots[slot].entityId) : nullptr;
        if (wingman == nullptr || wingman->IsOnGround())
            continue;
        const maVector3D offset = aiFormation_GetSlotOffset(aiFormationType_Diamond, slot + 1, spacing, false);
        // The offset is in the player's own frame, so it is turned by the player's orientation
        // before being added to the position.
        aiEntityModify::SetPosition(wingman->GetId(), Add(player->GetPosition(), WingmenRotate(player->GetOrientation(), offset)),
                                    true);
    }
}

// Empty slots hold -1, so without the test against -1 a search for that id would match the first
// empty slot. An unknown id gives 3, which must not be passed to GetSlotRecord, as that indexes
// the array unchecked.
int32_t aiWingmenManager::GetSlot(int32_t entityId) const
{
    for (int32_t slot = 0; slot < aiWingmen_SlotCount; ++slot)
        if (m_slots[slot].entityId == entityId && entityId != -1)
            return slot;
    crLog_Info("Tried to get the someone as a wingman (%d), but aiWingmenManager disavows all knowledge of said "
               "\"Wingman\"... IT'S A SPY!  KILL HIM!\n",
               entityId);
    return aiWingmen_SlotCount;
}

// An unknown id gives -1, which no filled slot can have, since AddWingman sets 0.1 or more.
float aiWingmenManager::GetHealthGate(int32_t entityId) const
{
    for (const Slot& slot : m_slots)
        if (slot.entityId == entityId && entityId != -1)
            return slot.healthGate;
    crLog_Info("Tried to get the health gate of someone (%d) with the wingman flag set, but aiWingmenManager disavows "
               "all knowledge of said \"Wingman\"... IT'S A SPY!  KILL HIM!\n",
               entityId);
    return -1.0f;
}

// An empty or out-of-range slot reads as Dead, so a caller that tests only for Available needs no
// separate check that the slot is filled.
int32_t aiWingmenManager::GetState(int32_t slot) const
{
    if (!IsFilled(slot))
    {
        crLog_Info("Tried to get the wingman state of one of the wingmen (%s), but aiWingmenManager disavows all "
                   "knowledge of said \"Wingman\"... IT'S A SPY!  KILL HIM!\n",
                   aiWingmen_SlotName(slot));
        return aiWingmanState_Dead;
    }
    return m_slots[slot].state;
}

// The result -1 means no such wingman, as distinct from 0, a wingman with no intercepts left.
int32_t aiWingmenManager::GetInterceptsLeft(int32_t slot) const
{
    if (!IsFilled(slot))
    {
        crLog_Info("Tried to get the wingman intercepts left of one of the wingmen (%s), but aiWingmenManager "
                   "disavows all knowledge of said \"Wingman\"... IT'S A SPY!  KILL HIM!\n",
                   aiWingmen_SlotName(slot));
        return -1;
    }
    return m_slots[slot].interceptsLeft;
}

// The entity id stays in the record, so the slot still counts as filled and AddWingman can't reuse
// it. An id that matches no slot is ignored.
void aiWingmenManager::OnWingmanDied(int32_t entityId)
{
    for (Slot& slot : m_slots)
        if (slot.entityId == entityId && entityId != -1)
            slot.state = aiWingmanState_Dead;
}

// Nothing is sent here. A second call before ExecutePendingCommand runs replaces the first, so
// only the latest command is carried out.
void aiWingmenManager::SetCommand(int32_t command)
{
    m_command = command;
    m_pending = true;
}

// The attacker is the first holder of an attack token on the player; with no holder the call ends
// silently.
void aiWingmenManager::Intercept(int32_t slot)
{
    const aiTokens* playerTokens = aiTokens_OfEntity(m_playerId);
    const int32_t attacker = playerTokens != nullptr ? aiTokens_FirstHolder(*playerTokens, aiTokenType_Attack) : -1;
    if (attacker < 0)
        return;
    if (!IsFilled(slot))
    {
        crLog_Info("Attempted Wingman Intercept with wingman %s, who was not available in this level!\n",
                   aiWingmen_SlotName(slot));
        return;
    }
    Slot& record = m_slots[slot];
    if (record.state == aiWingmanState_Dead)
    {
        crLog_Info("Called %d for a wingman intercept, but he is dead!\n", record.entityId);
        return;
    }
    if (record.state != aiWingmanState_Available || record.interceptsLeft <= 0)
        return;
    // The intercept is spent only after all the checks, so a press that returned early costs
    // nothing.
    --record.interceptsLeft;
    record.state = aiWingmanState_Intercepting;

    aiTokenSystem* tokens = aiTokenSystem::GetInstance();
    // Whoever holds the first attack token on the attacker gives it up before the wingman asks for
    // one, so the request follows the release.
    if (const aiTokens* attackerTokens = aiTokens_OfEntity(attacker))
    {
        const int32_t holder = aiTokens_FirstHolder(*attackerTokens, aiTokenType_Attack);
        if (holder >= 0 && tokens != nullptr)
            tokens->ReleaseToken(holder, attacker, aiTokenType_Attack);
    }
    if (tokens != nullptr)
        tokens->RequestToken(record.entityId, attacker, aiTokenType_Attack);
    aiEntityModify::SetKnowledgeFlags(record.entityId, kInterceptKnowledgeBit);

    // One value fills all three components of the message's vector: 0 for a rookie, 1 for a
    // veteran or an ace.
    const float v = record.rank == aiWingmanRank_Rookie ? 0.0f : 1.0f;
    const aiEntityMessage message = aiEntityMessage::MakeMessage(kInterceptMessage, attacker, maVector3D(v, v, v), false);
    aiMessagingRights_TrySendMessage(record.entityId, message);

    if (const aiEntity* target = WingmenEntityOf(attacker))
    {
        // The offset is turned into the target's frame. For an unrotated target at (0, 0, 1000)
        // the wingman is put at (0, 15, 800) and then pointed at the target.
        const maVector3D behind = Add(target->GetPosition(), WingmenRotate(target->GetOrientation(), maVector3D(0.0f, 15.0f, -200.0f)));
        aiEntityModify::SetPosition(record.entityId, behind, true);
        aiEntityModify::PointAt(record.entityId, target->GetPosition());
    }
}

void aiWingmenManager::ExecutePendingCommand()
{
    if (!m_pending)
        return;
    // Cleared first so that a command is carried out once. m_command keeps its value, which OnDPad
    // reads to decide what the next press means.
    m_pending = false;
    switch (m_command)
    {
    case aiWingmenCommand_FormUp:
    case aiWingmenCommand_FormUpWide:
    {
        float spacing = CollisionRadius(WingmenEntityOf(m_playerId));
        // A player radius of 8 gives a spacing of 8 for FormUp and 16 for FormUpWide.
        if (m_command == aiWingmenCommand_FormUpWide)
            spacing *= 2.0f;
        for (int32_t slot = 0; slot < aiWingmen_SlotCount; ++slot)
        {
            if (!IsFilled(slot))
                continue;
            // The offset between formation slots slot + 1 and 0 is sent with its sign reversed;
            // without the negation the wingmen would be told to hold the mirrored place on the
            // other side of the player.
            const maVector3D relative =
                aiFormation_GetRelativeOffset(aiFormationType_Diamond, slot + 1, 0, spacing, false);
            const aiEntityMessage message = aiEntityMessage::MakeMessage(
                kFormUpMessage, m_playerId, maVector3D(-relative.x, -relative.y, -relative.z), true);
            aiMessagingRights_TrySendMessage(m_slots[slot].entityId, message);
        }
        break;
    }
    case aiWingmenCommand_Engage:
        for (int32_t slot = 0; slot < aiWingmen_SlotCount; ++slot)
        {
            if (!IsFilled(slot))
                continue;
            const aiEntityMessage message =
                aiEntityMessage::MakeMessage(kEngageMessage, -1, maVector3D(0.0f, 0.0f, 0.0f), false);
            aiMessagingRights_TrySendMessage(m_slots[slot].entityId, message);
        }
        break;
    // Only SetCommand(aiWingmenCommand_None) can lead here, because Initialise, the other place
    // that sets the pending flag, chooses FormUp or NoWingmen.
    case aiWingmenCommand_None:
        crLog_Fatal("This makes no sense!  Tell the people!");
        break;
    default:
        break;
    }
}

void aiWingmenManager::OnDPad(int32_t item)
{
    // Without wingmen the press is dropped before the HUD element is touched.
    if (m_command == aiWingmenCommand_NoWingmen)
        return;
    ShowItem("Wingmen", item);
    switch (item)
    {
    case 3:
        // Switches on the stored command, whether or not it has been carried out yet: from FormUp,
        // two presses before the next ExecutePendingCommand give Engage and then FormUp again.
        SetCommand(m_command == aiWingmenCommand_Engage ? aiWingmenCommand_FormUp : aiWingmenCommand_Engage);
        break;
    case 0:
        Intercept(2);
        break;
    case 1:
        Intercept(1);
        break;
    case 2:
        Intercept(0);
        break;
    default:
        break;
    }
}

void aiWingmen_OnDPadPressed(int32_t item)
{
    if (aiNetwork_IsNetworkGame())
    {
        const meGameState* state = meGameState::GetInstance();
        // Without a game state the mode is 0, so item 3 shows nothing.
        const int32_t mode = state != nullptr ? state->GetGameMode() : 0;
        if (item != 3 || mode == 5 || mode == 6)
            ShowItem("DPadMenu", item);
        return;
    }
    if (aiWingmenManager* wingmen = aiWingmenManager::GetInstance())
        wingmen->OnDPad(item);
}

// Records are added before Initialise because it looks at the filled slots. It runs in a network
// game or without a mission spec too, and with no slot filled it sets NoWingmen, which makes
// OnDPad ignore presses.
void aiWingmen_LoadMission(int32_t playerId)
{
    aiWingmenManager* wingmen = aiWingmenManager::GetInstance();
    if (wingmen == nullptr)
        return;
    const meGameState* state = meGameState::GetInstance();
    const aiMissionSpec* spec = state != nullptr ? state->GetMissionSpec() : nullptr;
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    if (spec != nullptr && manager != nullptr && !aiNetwork_IsNetworkGame())
    {
        for (uint32_t i = 0; i < spec->GetPlayerWingmanCount(); ++i)
        {
            const aiMissionSpec::PlayerWingman* record = spec->GetPlayerWingman(i);
            const aiEntity* entity = record != nullptr ? manager->GetEntity(record->ID) : nullptr;
            if (entity == nullptr)
            {
                // A record without an entity is logged and skipped, and the remaining records are
                // still added.
                crLog_Warning("aiWingmen_LoadMission - wingman record %u names no entity (%d)\n", i,
                              record != nullptr ? record->ID : -1);
                continue;
            }
            wingmen->AddWingman(entity->GetId(), record->WingmanID, record->Rank);
        }
    }
    wingmen->Initialise(playerId);
}
