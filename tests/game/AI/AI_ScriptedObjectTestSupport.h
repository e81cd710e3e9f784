#pragma once
// A script manager of the test's own for the scripted-object tests: a Lua environment whose
// Record(text) notes, in order, what the objects' bridges did, and a compiled-script table.
// Compiling a script starts a fresh Lua state: Bind() once the objects are built.

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "AI/Scripting/AI_ScriptManager.h"
#include "AI_ScriptTestSupport.h"
#include "Debugging/CR_Debug.h"
#include "LUAScripting/LUA_ScriptEnvironment.h"

class twObjectScripts
{
public:
    explicit twObjectScripts(uint32_t capacity = 16)
    {
        twScriptRecorded().clear();
        luaScriptEnvironment::CreateInstance(-1);
        luaScriptEnvironment_SetFunctionBinder(&BindFunctions);
        m_scripts = std::make_unique<aiScriptManager>();
        m_scripts->AllocateScripts(capacity, "");
    }
    ~twObjectScripts()
    {
        m_scripts.reset();
        luaScriptEnvironment::DestroyInstance();
        luaScriptEnvironment_SetFunctionBinder(nullptr);
    }
    twObjectScripts(const twObjectScripts&) = delete;
    twObjectScripts& operator=(const twObjectScripts&) = delete;

    aiScriptManager& Scripts() { return *m_scripts; }
    void Bind() { luaScriptEnvironment::GetInstance()->BindAllFunctions(); }

    // What the bridges recorded since the last call.
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(twScriptRecorded());
        return taken;
    }

private:
    static void BindFunctions(LuaScriptEngine* engine)
    {
        luaScriptEnvironment_RegisterFunction(engine, "", "Record", &twScriptRecord, luaScript_GlobalsIndex);
    }

    std::unique_ptr<aiScriptManager> m_scripts;
};

// The fatal path runs once per process, so fatal reports are checked in a child process
// (death tests in the "threadsafe" style): this handler prints the report to standard error and
// returns, so that the child can go on and show what the program does afterwards.
inline void twPrintFatalAndGoOn(const char* format, va_list args, void*)
{
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}
