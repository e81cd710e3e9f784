// Feeds each input to the effect file reader as a whole file, every effect created, with the
// emitter types, the module classes built so far and a stand-in module for every other class id
// registered; what was read is saved, and the saved text must read again.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "Particles/Modules/SL_ModuleDefinition.h"
#include "Particles/Modules/SL_ParticleModules.h"
#include "Particles/System/SL_ParticleEmitterPrototype.h"
#include "Particles/System/SL_PrototypeFile.h"
#include "Particles/System/SL_PrototypeFileIO_XML.h"
#include "SF_FileFunctionTable.h"
#include "System/SL_EffectComponentSimplePhysicsTransformModule.h"
#include "Tracing/CR_Log.h"
#include "Utility/EN_Environment.h"
#include "UTL_XmlElement.h"

namespace
{
#define FZ_EFFECT_MODULE_PROPERTIES(P) P(crFloat32, Amount, 1.0f) P(slEvaluator<maVector3D>, Curve, slEvaluator<maVector3D>::Unset())
SL_MODULE_PROPERTY_BLOCK(fzEffectFile_Properties, FZ_EFFECT_MODULE_PROPERTIES)
template <int32_t Id>
class fzEffectFile_Module : public slParticleModuleT<fzEffectFile_Module<Id>, Id, fzEffectFile_Properties>
{
};

std::string* g_fzEffectFile_Output = nullptr;

void fzEffectFile_Start()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    // With logging on, a fatal report is a line that returns (the fatal test says no).
    static char program[] = "fuzz_effectfile";
    static char* arguments[] = {program, nullptr};
    crLog_Startup();
    if (enEnvironment* environment = enEnvironment_Create(1, arguments))
        environment->SetLoggingForced(true);
    crLog_SetFatalTest(crLog_GetInstance(), [](int32_t) { return false; });
    crLog_SetOutputSink([](const char*) {});
    static slParticleEmitterPrototypeTypeFactoryT<slParticleEmitterPrototype> plain;
    static slParticleEmitterPrototypeTypeFactoryT<slParticleEmitterLitPrototype> lit;
    slEffectComponentSimplePhysicsTransformModuleTypeFactory::Startup();
    slParticleModules_Startup();
    slParticleModuleTypeFactories_Startup<fzEffectFile_Module>(
        std::integer_sequence<int32_t, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27,
                              28>());
    // Writing lands in the current output; nothing is read from files.
    sfFileFunctions().m_open = [](const char*, const char* mode) {
        return std::strchr(mode, 'w') != nullptr ? reinterpret_cast<sfFile*>(g_fzEffectFile_Output) : nullptr;
    };
    sfFileFunctions().m_write = [](const void* data, size_t size, size_t count, sfFile* file) {
        reinterpret_cast<std::string*>(file)->append(static_cast<const char*>(data), size * count);
        return count;
    };
    sfFileFunctions().m_close = [](sfFile*) { return 0; };
}

// The file read from the text and saved again; false when the text does not parse.
bool fzEffectFile_Resave(const char* text, size_t size, std::string* saved)
{
    slPrototypeFile file(nullptr);
    {
        slPrototypeFileIO_XML io(&file);
        const utlXmlElement* root = io.Parse(text, size);
        if (root == nullptr || !io.Load(root, true))
            return false;
    }
    g_fzEffectFile_Output = saved;
    file.Save("fuzz.sla");
    g_fzEffectFile_Output = nullptr;
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fzEffectFile_Start();
    std::string saved;
    if (!fzEffectFile_Resave(reinterpret_cast<const char*>(data), size, &saved))
        return 0;
    std::string again;
    if (!fzEffectFile_Resave(saved.data(), saved.size(), &again))
        std::abort();
    return 0;
}
