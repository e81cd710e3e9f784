// Feeds each input to the particle module property readers: the root element is read as a module
// element (one child per property, every value form) and as each form on its own. Whatever was
// read is written back; reading that text and writing again must give the same text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Particles/Modules/SL_ModuleDefinition.h"
#include "SF_FileFunctionTable.h"
#include "UTL_XmlElement.h"

namespace
{
#define FZ_MODULE_PROPERTIES(P)                                       \
    P(crUInt8, Rows, 1)                                               \
    P(crInt32, Index, 0)                                              \
    P(crUInt32, CoordinateSpace, 0u)                                  \
    P(crFloat32, Strength, 0.0f)                                      \
    P(maVector3D, Point, maVector3D(0.0f, 0.0f, 0.0f))                \
    P(maVector4D, Plane, maVector4D(0.0f, 0.0f, 0.0f, 0.0f))          \
    P(maEulerAngles, Spin, (maEulerAngles{0.0f, 0.0f, 0.0f}))         \
    P(slEvaluator<crFloat32>, Fade, slEvaluator<float>::Unset())      \
    P(slEvaluator<maVector3D>, Push, slEvaluator<maVector3D>::Unset())
SL_PARTICLE_MODULE(fzModuleXml_Module, 3, FZ_MODULE_PROPERTIES)
};

size_t fzModuleXml_Write(const void* data, size_t size, size_t count, sfFile* file)
{
    reinterpret_cast<std::string*>(file)->append(static_cast<const char*>(data), size * count);
    return count;
}

std::string fzModuleXml_Save(const fzModuleXml_Module& module)
{
    std::string text = "<m>";
    module.SaveXML(reinterpret_cast<sfFile*>(&text), 0);
    return text + "</m>";
}

utlXmlElement* fzModuleXml_Parse(const char* data, size_t size)
{
    return utlXmlElement::CreateFromBuffer(data, size);
}

void fzModuleXml_Free(utlXmlElement* document)
{
    document->Destroy();
    delete document;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    sfFileFunctions().m_write = fzModuleXml_Write;
    utlXmlElement* document = fzModuleXml_Parse(reinterpret_cast<const char*>(data), size);
    if (document == nullptr)
        return 0;
    const utlXmlElement* root = document->GetFirstChild();
    if (root != nullptr)
    {
        // Every form straight from the root.
        (void)slModuleXml_ReadUInt8(root);
        (void)slModuleXml_ReadVector2(root);
        (void)slModuleXml_ReadEulerAngles(root);
        (void)slModuleXml_ReadMatrix4x4(root);
        const slEvaluator<maVector3D> curve = slModuleXml_ReadCurve3(root);
        if (curve.x.count > 8 || curve.y.count > 8 || curve.z.count > 8)
            std::abort();
        float out[3 * 9] = {};
        const float times[9] = {-1.0f, 0.0f, 0.1f, 0.5f, 1.0f, 2.0f, 1e30f, -0.0f, 0.75f};
        curve.EvaluateArray(times, out, 9);
        slModuleXml_ReadCurve(root).EvaluateArray(times, out, 9, 3);

        fzModuleXml_Module module;
        module.LoadXML(root);
        const std::string first = fzModuleXml_Save(module);
        utlXmlElement* again = fzModuleXml_Parse(first.data(), first.size());
        if (again == nullptr)
            std::abort();
        fzModuleXml_Module reread;
        reread.LoadXML(again->GetFirstChild());
        if (fzModuleXml_Save(reread) != first)
            std::abort();
        fzModuleXml_Free(again);
    }
    fzModuleXml_Free(document);
    return 0;
}
