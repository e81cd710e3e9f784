// Feeds each input to the shader loader as a ".shader.w32" text without a device: the
// includes, techniques and passes are read and every shader that loads is freed again.
// The include "again" is the input itself (a cycle), "other" a fixed text, any other missing.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "PM_Shader.h"

namespace
{
std::string s_fuzzText;

char* FuzzShaderHook(const char* name, const char* extension, size_t* size)
{
    std::string text;
    if (extension[0] != '\0' || std::strcmp(name, "again") == 0)
        text = s_fuzzText;
    else if (std::strcmp(name, "other") == 0)
        text = "uniform vec4 g_other;\n#include \"last\"\n";
    else if (std::strcmp(name, "last") == 0)
        text = "\n";
    else
        return nullptr;
    char* data = new char[text.size() + 1];
    std::memcpy(data, text.data(), text.size());
    *size = text.size();
    return data;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    s_fuzzText.assign(reinterpret_cast<const char*>(data), size);
    pmShader_SetLoadHook(FuzzShaderHook);
    pmShader* shader = pmShader_Load("fuzz");
    if (shader != nullptr)
    {
        pmShader_SetCurrent(shader);
        const int32_t passes = pmShaderW32DX9_GetPassCount();
        for (int32_t pass = 0; pass < passes; ++pass)
            if (pmShaderW32DX9_SetupPass(pass) != 1)
                std::abort();
        pmShader_Destroy(shader);
    }
    pmShader_SetLoadHook(nullptr);
    if (pmShader_GetLoadedCount() != 0 || pmShader_GetCurrent() != nullptr)
        std::abort();
    return 0;
}
