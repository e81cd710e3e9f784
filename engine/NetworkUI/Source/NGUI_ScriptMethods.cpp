#include "NetworkUI/NGUI_ScriptMethods.h"

#include <iterator>

#include "Scripting/PDR_NativeMethod.h"
#include "Scripting/PDR_VirtualMachine.h"
#include "UI/Objects/QLN_GlobalObjects.h"

namespace
{
// The count check of a handler, reported with the text of its expected count.
bool ngUiScript_CheckCount(pdrCallContext& context, const pdrArgumentList& arguments, uint32_t expected)
{
    const uint32_t received = arguments.GetCount();
    if (received == expected)
        return true;
    pdrVirtualMachine* machine = context.GetVirtualMachine();
    if (machine == nullptr)
        return false;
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
    case 3:
        machine->Assert(false, "Expected 3 parameters, received %d\n", int32_t(received));
        break;
    default:
        machine->Assert(false, "Expected %d parameter(s), received %d\n", int32_t(expected), int32_t(received));
        break;
    }
    return false;
}

bool ngUiScript_FocusOnElement(pdrArgumentList& arguments, pdrCallContext& context)
{
    return ngUiScript_CheckCount(context, arguments, 1);
}
bool ngUiScript_ExecuteAction(pdrArgumentList& arguments, pdrCallContext& context)
{
    return ngUiScript_CheckCount(context, arguments, 1);
}
bool ngUiScript_GetCurrentFocus(pdrArgumentList& arguments, pdrCallContext& context)
{
    return ngUiScript_CheckCount(context, arguments, 0);
}
bool ngUiScript_SetFieldValue(pdrArgumentList& arguments, pdrCallContext& context)
{
    return ngUiScript_CheckCount(context, arguments, 2);
}
bool ngUiScript_SetPlayerProperty(pdrArgumentList& arguments, pdrCallContext& context)
{
    return ngUiScript_CheckCount(context, arguments, 3);
}
bool ngUiScript_GetPlayerProperty(pdrArgumentList& arguments, pdrCallContext& context)
{
    return ngUiScript_CheckCount(context, arguments, 2);
}
bool ngUiScript_SetGameProperty(pdrArgumentList& arguments, pdrCallContext& context)
{
    return ngUiScript_CheckCount(context, arguments, 2);
}
bool ngUiScript_GetGameProperty(pdrArgumentList& arguments, pdrCallContext& context)
{
    return ngUiScript_CheckCount(context, arguments, 1);
}
bool ngUiScript_GetGamePropertyStringFromIntWithTextId(pdrArgumentList& arguments, pdrCallContext& context)
{
    return ngUiScript_CheckCount(context, arguments, 2);
}
bool ngUiScript_GetSelectedPlayer(pdrArgumentList& arguments, pdrCallContext& context)
{
    return ngUiScript_CheckCount(context, arguments, 0);
}
bool ngUiScript_SetSelectedPlayer(pdrArgumentList& arguments, pdrCallContext& context)
{
    return ngUiScript_CheckCount(context, arguments, 1);
}
bool ngUiScript_GetPlayerIndexFromLocalIndex(pdrArgumentList& arguments, pdrCallContext& context)
{
    return ngUiScript_CheckCount(context, arguments, 1);
}
bool ngUiScript_GetLocalPlayerName(pdrArgumentList& arguments, pdrCallContext& context)
{
    return ngUiScript_CheckCount(context, arguments, 0);
}
bool ngUiScript_ToNumber(pdrArgumentList& arguments, pdrCallContext& context)
{
    return ngUiScript_CheckCount(context, arguments, 1);
}

// Made in this order before the program's entry runs.
pdrNativeMethod s_focusOnElement(nullptr, nullptr, &ngUiScript_FocusOnElement);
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
static_assert(std::size(k_bindingOrder) == std::size(k_methods));
} // namespace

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

void ngUiScriptMethods_Publish()
{
    for (uint32_t index : k_bindingOrder)
        qlnAddGlobalMethod(k_methods[index].name, pdrOperand(k_methods[index].method));
}

void ngUiScriptMethods_Withdraw()
{
    for (uint32_t index : k_bindingOrder)
        qlnRemoveGlobalMethod(k_methods[index].name);
}
