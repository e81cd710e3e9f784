#pragma once
// The hook through which movies call into the game: one function with the object and value it was
// installed with, called with the movie's text (the "hook" binding).

#include <cstdint>

typedef int32_t (*qlnHookCallback)(const char* text, void* object, int32_t value);

struct qlnHookInstallation
{
    qlnHookCallback function = nullptr;
    void* object = nullptr;
    int32_t value = 0;
};

// Installs the hook and answers the installation it replaced (to be put back later).
qlnHookInstallation qlnSetHookFunctionCallback(qlnHookCallback function, void* object, int32_t value);
// Calls the installed hook with the text ("" for null); 0 when none is installed.
int32_t qlnCallHook(const char* text);
