/*
 * Carries calls from the UI movies' scripts to the network UI manager, the lobby's game details,
 * the player slots and the signed-in accounts. A handler checks its argument count, turns script
 * ids into slots or indices by subtracting a base, and answers through the call context; the bool
 * it returns is separate from that script value. The property handlers share lookup helpers that
 * log a miss, and a setter that writes a value directly then tells the manager that properties
 * changed. Method objects, name table and binding order are tied together by position, and
 * publishing and withdrawing both walk the binding order.
 */
#include "NetworkUI/NGUI_ScriptMethods.h"

#include <cstdlib>
#include <iterator>
#include <string>

#include "UI/Core/QLN_Debug.h"
#include "Memory/MEM_GCPool.h"
#include "Network/Accounts/NG_UserAccounts.h"
#include "Network/Lobby/NG_Lobby.h"
#include "Network/NG_PlayerManager.h"
#include "Network/NG_Properties.h"
#include "NetworkUI/NGUI_ActionID.h"
#include "NetworkUI/NGUI_Manager.h"
#include "NetworkUI/NGUI_NetworkValues.h"
#include "Scripting/PDR_NativeMethod.h"
#include "Scripting/PDR_VirtualMachine.h"
#include "UI/Objects/QLN_GlobalObjects.h"

namespace
{
// Base of the player property ids: 770003 means index 3 in a player's property list.
constexpr int32_t k_selectedPropertyOffset = 770000;
// Base of the game details property ids: 777005 means index 5. Both game property handlers refuse
// an id below it before subtracting, so the index they pass on is not negative.
constexpr int32_t k_gamePropertyOffset = 777000;
// Distance between a menu text id and the field id it belongs to: text id 5012 stands for field
// 12.
constexpr int32_t k_menuItemOffset = 5000;

// How a handler words a wrong parameter count.
enum class CountText
{
    Counted,  // "Expected %d parameter(s), received %d\n"
    Fixed,    // the fixed text of the expected count
};

// False (after the report) when the count is wrong: the handler then does nothing else.
bool ngUiScript_CheckCount(pdrCallContext& context, const pdrArgumentList& arguments, uint32_t expected,
                           CountText text = CountText::Counted)
{
    const uint32_t received = arguments.GetCount();
    if (received == expected)
        return true;
    // The count is refused even when there is no machine to report to, so a handler can rely on a
    // true result before it reads arguments by position.
    pdrVirtualMachine* machine = context.GetVirtualMachine();
    if (machine == nullptr)
        return false;
    if (text == CountText::Counted)
    {
        machine->Assert(false, "Expected %d parameter(s), received %d\n", int32_t(expected), int32_t(received));
        return false;
    }
    // The fixed texts differ in more than the number: an expected count of 1 takes the singular
    // "parameter", which the counted form writes as "parameter(s)".
    switch (expected)
    {
    case 0:
        machine->Assert(false, "Expected 0 parameters, received %d\n", int32_t(received));
        break;
    case 1:
        machine->Assert(false, "Expected 1 parameter, received %d\n", int32_t(received));
        break;
    case 2:
        machine->Assert(false, "Expected 2 parameters, received %d\n", int32_t(received));
        break;
    // Stands for three, the largest count a handler here expects. A handler that expects four with
    // the fixed wording needs a case of its own, or its report would say 3.
    default:
        machine->Assert(false, "Expected 3 parameters, received %d\n", int32_t(received));
        break;
    }
    return false;
}

// Sets the script's return value to a string operand made with the virtual machine's heap. A
// handler that never gets here leaves the return value untouched, which is how the getters answer
// a missing value.
void ngUiScript_ReturnText(pdrCallContext& context, const std::string& text)
{
    pdrVirtualMachine* machine = context.GetVirtualMachine();
    context.SetReturnValue(qlnMakeStringOperand(machine != nullptr ? machine->GetHeap() : nullptr, text.c_str()));
}

// Constants count as text too, so both operand types are read through GetString. Argument
// conversion and toNumber share this test and therefore agree on what text is.
bool ngUiScript_IsText(const pdrOperand& operand)
{
    return operand.GetType() == pdrType_String || operand.GetType() == pdrType_Constant;
}

// A text argument (a number in its printed form); empty for anything else.
std::string ngUiScript_Text(const pdrOperand& operand)
{
    if (ngUiScript_IsText(operand))
    {
        // The null check matters because building a std::string from a null pointer is undefined;
        // a null string becomes empty text instead.
        const char* text = operand.GetString();
        return text != nullptr ? std::string(text) : std::string();
    }
    if (!operand.IsNumeric())
        return std::string();
    char buffer[32];
    operand.ToString(buffer, sizeof(buffer));
    return std::string(buffer);
}

// The present player of a UI player id, with the script's report when there is none. refused:
// the id or property is outside its range (the caller answers false).
ngPropertyValue* ngUiScript_PlayerValue(int32_t playerId, int32_t propertyId, bool& refused)
{
    // Cleared first so that a null result can be told apart: refused stays false when the ids were
    // in range but the player or property is missing, and turns true only for an id outside its
    // range.
    refused = false;
    // The valid ids are half open: the offset itself is slot 0, and offset plus slot count is
    // already outside. Checking before the subtraction keeps slot from being negative when it is
    // cast to unsigned below.
    if (playerId < ngUiPlayerIdOffset || playerId >= ngUiPlayerIdOffset + ngUiPlayerSlotCount)
    {
        qlnDebugError("Invalid player number specified!");
        refused = true;
        return nullptr;
    }
    // Only the lower bound is checked here. An index that is too high goes on to the property
    // list, and a null answer from there is logged as a missing property without setting refused.
    if (propertyId < k_selectedPropertyOffset)
    {
        qlnDebugError("Invalid player property specified!");
        refused = true;
        return nullptr;
    }
    const int32_t slot = playerId - ngUiPlayerIdOffset;
    const ngPlayerManager* players = ngPlayerManager::GetInstance();
    const ngPlayer* player = players != nullptr ? players->GetPlayer(uint32_t(slot)) : nullptr;
    // An inactive player is treated like an absent one, so scripts cannot read or write the
    // properties of a slot that is not in use.
    if (player == nullptr || !player->m_active)
    {
        qlnDebugError("Player %i doesn't exist!", slot);
        return nullptr;
    }
    const int32_t index = propertyId - k_selectedPropertyOffset;
    ngPropertyValue* value = player->m_properties.GetValue(uint32_t(index));
    if (value == nullptr)
        qlnDebugError("Player property %i doesn't exist!", index);
    return value;
}

// Finds a value in the active lobby's game details by index, with the base already subtracted. No
// lobby and no such property give the same null and the same log line, so callers need not log
// again.
ngPropertyValue* ngUiScript_GameValue(int32_t index)
{
    ngLobby* lobby = ngUi_ActiveLobby();
    ngPropertyValue* value = lobby != nullptr ? lobby->GetGameDetails().m_values.GetValue(uint32_t(index)) : nullptr;
    if (value == nullptr)
        qlnDebugError("Game details property %i doesn't exist!", index);
    return value;
}

bool ngUiScript_FocusOnElement(pdrArgumentList& arguments, pdrCallContext& context)
{
    // A wrong count still returns true, here and in the other handlers: the mistake has been
    // reported through the machine, and false is kept for failures found after the count check.
    if (!ngUiScript_CheckCount(context, arguments, 1))
        return true;
    if (ngUiManager* manager = ngUiManager::GetInstance())
        manager->FocusOnElement(arguments.Get(0).GetInt());
    return true;
}

// The movies publish action numbers one up ("NetworkUI_Actions").
bool ngUiScript_ExecuteAction(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!ngUiScript_CheckCount(context, arguments, 1))
        return true;
    // A script's 5 therefore reaches the manager as action 4. Anything else that hands action
    // numbers to scripts has to keep the same shift.
    if (ngUiManager* manager = ngUiManager::GetInstance())
        manager->ExecuteAction(arguments.Get(0).GetInt() - 1);
    return true;
}

bool ngUiScript_GetCurrentFocus(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!ngUiScript_CheckCount(context, arguments, 0))
        return true;
    const ngUiManager* manager = ngUiManager::GetInstance();
    // Reports 0 when there is no manager, so the script gets a number either way.
    context.SetReturnValue(pdrOperand(uint32_t(manager != nullptr ? manager->GetCurrentFocus() : 0)));
    return true;
}

bool ngUiScript_SetFieldValue(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!ngUiScript_CheckCount(context, arguments, 2))
        return true;
    ngUiManager* manager = ngUiManager::GetInstance();
    if (manager == nullptr)
        return true;
    const int32_t id = arguments.Get(0).GetInt();
    // Converted to text once, whatever the argument's type, because each of the three routes below
    // starts from text.
    const std::string text = ngUiScript_Text(arguments.Get(1));
    // An interceptor takes the value in place of the field: while one is set, neither setter below
    // runs, and it receives the text unparsed even for an integer field.
    if (manager->HasFieldValueInterceptor())
    {
        ngUiInterceptedValue value{id, crString(text.c_str())};
        manager->CallFieldValueInterceptor(value);
    }
    else if (manager->IsFieldValueInt(id))
    {
        // atoi reads leading digits and gives 0 when there are none, so "12abc" stores 12. An
        // argument that is neither text nor a number arrives as empty text and stores 0.
        manager->SetFieldValueInt(id, std::atoi(text.c_str()));
    }
    else
    {
        manager->SetFieldValueString(id, crString(text.c_str()));
    }
    return true;
}

bool ngUiScript_SetPlayerProperty(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!ngUiScript_CheckCount(context, arguments, 3, CountText::Fixed))
        return true;
    bool refused = false;
    ngPropertyValue* value = ngUiScript_PlayerValue(arguments.Get(0).GetInt(), arguments.Get(1).GetInt(), refused);
    // Null covers both a refused id and a missing player or property, so a write that cannot land
    // always answers false. The getter is more lenient and fails only on a refused id.
    if (value == nullptr)
        return false;
    value->SetFromString(ngUiScript_Text(arguments.Get(2)));
    // Must follow the write, so that whatever the manager does on the change sees the new value.
    if (ngUiManager* manager = ngUiManager::GetInstance())
        manager->OnPropertiesChanged();
    return true;
}

bool ngUiScript_GetPlayerProperty(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!ngUiScript_CheckCount(context, arguments, 2, CountText::Fixed))
        return true;
    bool refused = false;
    const ngPropertyValue* value =
        ngUiScript_PlayerValue(arguments.Get(0).GetInt(), arguments.Get(1).GetInt(), refused);
    // Only an id outside its range fails the call. A missing player or property has been logged by
    // the lookup, and the call then succeeds without a return value.
    if (refused)
        return false;
    if (value != nullptr)
        ngUiScript_ReturnText(context, value->GetAsString());
    return true;
}

bool ngUiScript_SetGameProperty(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!ngUiScript_CheckCount(context, arguments, 2, CountText::Fixed))
        return true;
    const int32_t id = arguments.Get(0).GetInt();
    if (id < k_gamePropertyOffset)
    {
        qlnDebugError("Invalid game details property specified!");
        return false;
    }
    const std::string text = ngUiScript_Text(arguments.Get(1));
    ngUiManager* manager = ngUiManager::GetInstance();
    // Asked before the lobby is looked up, so an intercepted write works with no active lobby. The
    // interceptor gets the index without its base (777005 arrives as 5), its answer becomes the
    // handler's result, and this path does not call OnPropertiesChanged.
    if (manager != nullptr && manager->HasGamePropertyInterceptor())
    {
        ngUiInterceptedValue value{id - k_gamePropertyOffset, crString(text.c_str())};
        return manager->CallGamePropertyInterceptor(value);
    }
    ngPropertyValue* value = ngUiScript_GameValue(id - k_gamePropertyOffset);
    // The lookup has already logged the reason. Unlike the getter below, a write with no target
    // fails the call.
    if (value == nullptr)
        return false;
    value->SetFromString(text);
    if (manager != nullptr)
        manager->OnPropertiesChanged();
    return true;
}

bool ngUiScript_GetGameProperty(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!ngUiScript_CheckCount(context, arguments, 1, CountText::Fixed))
        return true;
    const int32_t id = arguments.Get(0).GetInt();
    if (id < k_gamePropertyOffset)
    {
        qlnDebugError("Invalid game details property specified!");
        return false;
    }
    // A missing value leaves the return value unset but still returns true; only an id below the
    // base makes this getter fail.
    if (const ngPropertyValue* value = ngUiScript_GameValue(id - k_gamePropertyOffset))
        ngUiScript_ReturnText(context, value->GetAsString());
    return true;
}

// The text of an enumeration choice of the game property shown in the field behind the text id.
bool ngUiScript_GetGamePropertyStringFromIntWithTextId(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!ngUiScript_CheckCount(context, arguments, 2, CountText::Fixed))
        return true;
    // Both singletons are checked before any searching: the property manager supplies the
    // definitions to search, and the UI manager turns the option found into localised text.
    const ngPropertyManager* properties = ngPropertyManager::GetInstance();
    if (properties == nullptr)
    {
        qlnDebugError("(false == ngPropertyManager::SingletonExists())");
        return false;
    }
    ngUiManager* manager = ngUiManager::GetInstance();
    if (manager == nullptr)
    {
        qlnDebugError("(false == ngUiManager::SingletonExists())");
        return false;
    }
    const uint32_t textId = uint32_t(arguments.Get(0).GetInt());
    const int32_t choice = arguments.Get(1).GetInt();
    // Undoes the menu offset, so text id 5012 looks for the property whose matchmaking mapping
    // names field 12.
    const int32_t fieldId = int32_t(textId) - k_menuItemOffset;
    const ngPropertyMatchMaking* mapping = nullptr;
    // Stops at the first property mapped to the field, so if two shared a field id the earlier
    // definition would win. Definitions that are null or have no matchmaking mapping are passed
    // over.
    for (int32_t i = 0; i < properties->GetGameDetailsPropertyCount() && mapping == nullptr; ++i)
    {
        const ngPropertyDefinition* definition = properties->GetGameDetailsProperty(i);
        const ngPropertyMatchMaking* candidate = definition != nullptr ? definition->GetMatchMaking() : nullptr;
        if (candidate != nullptr && candidate->m_uiFieldId == fieldId)
            mapping = candidate;
    }
    if (mapping == nullptr)
    {
        qlnDebugError("Failed to find a game property for textId %u", textId);
        return false;
    }
    for (const ngPropertyMatchMakingOption& option : mapping->m_options)
    {
        // Compares the choice with the option's stored attribute value, not its position in the
        // list, so options may be reordered without changing what scripts get.
        if (option.m_attributeValue == choice)
        {
            ngUiScript_ReturnText(context, manager->GetLocalisedString(option.m_textId).c_str());
            return true;
        }
    }
    qlnDebugError("Failed to find a matching enum value for textId %u, propertyEnumValue %u", textId, uint32_t(choice));
    return false;
}

bool ngUiScript_GetSelectedPlayer(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!ngUiScript_CheckCount(context, arguments, 0))
        return true;
    const ngUiManager* manager = ngUiManager::GetInstance();
    // Without a manager the slot becomes the slot count, so the id returned lies one past the last
    // valid player id. The player property handlers refuse that id, which keeps it from being
    // taken for a real player.
    const uint32_t slot = manager != nullptr ? manager->GetSelectedPlayer() : uint32_t(ngUiPlayerSlotCount);
    context.SetReturnValue(pdrOperand(uint32_t(ngUiPlayerIdOffset) + slot));
    return true;
}

bool ngUiScript_SetSelectedPlayer(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!ngUiScript_CheckCount(context, arguments, 1))
        return true;
    // An id from a movie outside the player ids is refused (logged), not wrapped onto a slot.
    int32_t slot = 0;
    if (!ngUiManager::GetPlayerIndexFromID(arguments.Get(0).GetInt(), slot))
        return false;
    if (ngUiManager* manager = ngUiManager::GetInstance())
        manager->SetSelectedPlayer(uint8_t(slot));
    return true;
}

bool ngUiScript_GetPlayerIndexFromLocalIndex(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!ngUiScript_CheckCount(context, arguments, 1))
        return true;
    // Stays -1 for a local index out of range, an empty local slot or an inactive player, so a
    // script can test for one value in all these cases.
    int32_t index = -1;
    // The cast lets one comparison cover both ends of the range: -1 becomes 4294967295 and fails
    // the upper bound.
    const uint32_t local = uint32_t(arguments.Get(0).GetInt());
    const ngPlayerManager* players = ngPlayerManager::GetInstance();
    if (players != nullptr && local < uint32_t(ngPlayerManager::MaxLocalPlayers))
    {
        const ngPlayer* player = players->GetLocalPlayer(int32_t(local));
        // Answers with the player's own index among all players, which can differ from the local
        // index passed in.
        if (player != nullptr && player->m_active)
            index = int32_t(player->m_playerIndex);
    }
    context.SetReturnValue(pdrOperand(index));
    return true;
}

bool ngUiScript_GetLocalPlayerName(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!ngUiScript_CheckCount(context, arguments, 0, CountText::Fixed))
        return true;
    std::string name;
    if (const ngUserAccountManager* accounts = ngUserAccountManager::GetInstance())
    {
        for (int32_t user = 0; user < ngUserAccountManager::MaxUsers; ++user)
        {
            const ngUserAccount* account = accounts->GetUser(user);
            // The first signed-in account in user order gives the name, and the search ends there
            // even if later users are signed in as well.
            if (account != nullptr && account->IsSignedIn())
            {
                name = account->GetUserName().c_str();
                break;
            }
        }
    }
    // Catches a missing account manager, nobody signed in and a signed-in account with an empty
    // name alike. The call still returns true, with no return value set.
    if (name.empty())
    {
        qlnDebugError("No local player exists to get the name of!");
        return true;
    }
    ngUiScript_ReturnText(context, name);
    return true;
}

bool ngUiScript_ToNumber(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!ngUiScript_CheckCount(context, arguments, 1))
        return true;
    const pdrOperand& operand = arguments.Get(0);
    // Only text operands are parsed; other operands, and null text, give 0. Parsing stops at the
    // first character that is not part of the number, so "12px" gives 12 and "abc" gives 0.
    const char* text = ngUiScript_IsText(operand) ? operand.GetString() : nullptr;
    context.SetReturnValue(pdrOperand(uint32_t(text != nullptr ? std::atoi(text) : 0)));
    return true;
}

// Made in this order before the program's entry runs.
pdrNativeMethod s_focusOnElement(nullptr, nullptr, &ngUiScript_FocusOnElement);
// These objects have static lifetime, so the pointers to them in the table below stay valid for as
// long as scripts can be bound. Statics in one source file are constructed in the order they are
// declared, so moving a line changes the order.
pdrNativeMethod s_executeAction(nullptr, nullptr, &ngUiScript_ExecuteAction);
pdrNativeMethod s_getCurrentFocus(nullptr, nullptr, &ngUiScript_GetCurrentFocus);
pdrNativeMethod s_setFieldValue(nullptr, nullptr, &ngUiScript_SetFieldValue);
pdrNativeMethod s_setPlayerProperty(nullptr, nullptr, &ngUiScript_SetPlayerProperty);
pdrNativeMethod s_getPlayerProperty(nullptr, nullptr, &ngUiScript_GetPlayerProperty);
pdrNativeMethod s_setGameProperty(nullptr, nullptr, &ngUiScript_SetGameProperty);
pdrNativeMethod s_getGameProperty(nullptr, nullptr, &ngUiScript_GetGameProperty);
pdrNativeMethod s_getGamePropertyStringFromIntWithTextId(nullptr, nullptr,
                                                         &ngUiScript_GetGamePropertyStringFromIntWithTextId);
pdrNativeMethod s_getSelectedPlayer(nullptr, nullptr, &ngUiScript_GetSelectedPlayer);
pdrNativeMethod s_setSelectedPlayer(nullptr, nullptr, &ngUiScript_SetSelectedPlayer);
pdrNativeMethod s_getPlayerIndexFromLocalIndex(nullptr, nullptr, &ngUiScript_GetPlayerIndexFromLocalIndex);
pdrNativeMethod s_getLocalPlayerName(nullptr, nullptr, &ngUiScript_GetLocalPlayerName);
pdrNativeMethod s_toNumber(nullptr, nullptr, &ngUiScript_ToNumber);

// The position of a row is its index in the binding order, so inserting or moving one means
// renumbering that list. The last column repeats the count the handler itself checks; nothing here
// ties the two together, so change both at once.
const ngUiScriptMethod k_methods[] = {
    {"NetworkFocusOnElement", &s_focusOnElement, 1},
    {"NetworkExecuteAction", &s_executeAction, 1},
    {"NetworkGetCurrentFocus", &s_getCurrentFocus, 0},
    {"NetworkSetFieldValue", &s_setFieldValue, 2},
    {"NetworkSetPlayerProperty", &s_setPlayerProperty, 3},
    {"NetworkGetPlayerProperty", &s_getPlayerProperty, 2},
    {"NetworkSetGameProperty", &s_setGameProperty, 2},
    {"NetworkGetGameProperty", &s_getGameProperty, 1},
    {"NetworkGetGamePropertyStringFromIntWithTextId", &s_getGamePropertyStringFromIntWithTextId, 2},
    {"NetworkGetSelectedPlayer", &s_getSelectedPlayer, 0},
    {"NetworkSetSelectedPlayer", &s_setSelectedPlayer, 1},
    {"NetworkGetPlayerIndexFromLocalIndex", &s_getPlayerIndexFromLocalIndex, 1},
    {"NetworkGetLocalPlayerName", &s_getLocalPlayerName, 0},
    {"toNumber", &s_toNumber, 1},
};

// The ninth (the property text by text id) is bound after the thirteenth.
const uint32_t k_bindingOrder[] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 8, 13};
// Compares lengths only: it catches a method added to one list and not the other, but not an index
// that is repeated or left out.
static_assert(std::size(k_bindingOrder) == std::size(k_methods));
} // namespace

// Hands out the static table itself rather than a copy, with count set to its number of rows; the
// caller must not free it.
const ngUiScriptMethod* ngUiScriptMethods_Get(uint32_t& count)
{
    count = uint32_t(std::size(k_methods));
    return k_methods;
}

const uint32_t* ngUiScriptMethods_GetBindingOrder(uint32_t& count)
{
    count = uint32_t(std::size(k_bindingOrder));
    return k_bindingOrder;
}

// Puts pointers to the static method objects into the globals, so no method is created here and
// the same objects serve again if publishing is repeated after a withdrawal.
void ngUiScriptMethods_Publish()
{
    for (uint32_t index : k_bindingOrder)
        qlnAddGlobalMethod(k_methods[index].name, pdrOperand(k_methods[index].method));
}

// Removes by name alone, in the same order as publishing and not in reverse. Because both read the
// names from one table, renaming a row keeps the two in step.
void ngUiScriptMethods_Withdraw()
{
    for (uint32_t index : k_bindingOrder)
        qlnRemoveGlobalMethod(k_methods[index].name);
}
