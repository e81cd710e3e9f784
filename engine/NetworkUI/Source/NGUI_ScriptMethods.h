#pragma once
// The network UI's fourteen script functions: static method values made before the program's
// entry runs, each with its handler as its free callback and no name; the network UI manager
// binds them to their script names. Each checks its parameter count first and on a wrong count
// reports it and does nothing else.

#include <cstdint>

class pdrNativeMethod;

struct ngUiScriptMethod
{
    const char* name;
    pdrNativeMethod* method;
    uint32_t parameters;
};

// The fourteen in the order they are made.
const ngUiScriptMethod* ngUiScriptMethods_Get(uint32_t& count);
// The order the manager binds them in: indices into ngUiScriptMethods_Get's table.
const uint32_t* ngUiScriptMethods_GetBindingOrder(uint32_t& count);
// Binds each to its name as a UI global, in the binding order, and takes them back.
void ngUiScriptMethods_Publish();
void ngUiScriptMethods_Withdraw();
