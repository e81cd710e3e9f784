// Each input is movie-script source text for the movie tool's compiler. What compiles must be a
// closed action stream that the translator turns into code ending with END, which lists without
// running past its end; what does not compile gives a message naming a line, never a crash.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Tracing/CR_Log.h"
#include "UI/Core/QLN_Debug.h"
#include "UI/Core/QLN_Language.h"
#include "UI_Script.h"

namespace
{
void Quiet(const char*) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const qlnLanguage* language = [] {
        crLog_Startup();
        crLog_SetOutputSink(Quiet);
        qlnSetDebugOutput(Quiet);
        return new qlnLanguage;
    }();
    if (size > 1 << 16)
        return 0;
    const std::string source(reinterpret_cast<const char*>(data), size);
    std::vector<uint8_t> actions;
    std::string error;
    if (!twuiScript_Compile(source, actions, error))
    {
        if (error.rfind("line ", 0) != 0)
            std::abort();
        return 0;
    }
    if (actions.empty() || actions.back() != 0)
        std::abort();
    std::vector<uint8_t> code;
    if (twuiScript_CompileToCode(source, code, error))
    {
        if (code.empty() || code.back() != 0)
            std::abort();
        language->ListProgram(code.data(), uint32_t(code.size()));
    }
    return 0;
}
