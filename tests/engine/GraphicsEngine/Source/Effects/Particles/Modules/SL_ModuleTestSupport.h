#pragma once
// Helpers for the particle module tests: effect-file text captured from the file table's write
// hook, XML parsed from text, a module with a property of every type, and one plain module class
// per class id, each named as the real class of that id.

#include <cstring>
#include <memory>
#include <string>

#include "../../SL_EffectTestSupport.h"
#include "Particles/Modules/SL_ModuleDefinition.h"
#include "Particles/System/SL_ParticleEmitterPrototype.h"
#include "SF_FileFunctionTable.h"
#include "UTL_XmlElement.h"

// While it lives, writes through the file table land in Text(); File() is the handle to pass,
// and what the table opens for writing (when openable) is that handle too.
class slTestWrittenText
{
public:
    explicit slTestWrittenText(bool openable = true) : m_saved(sfFileFunctions())
    {
        s_current = openable ? &m_text : nullptr;
        s_saved = m_saved;
        sfFileFunctions().m_write = [](const void* data, size_t size, size_t count, sfFile* file) {
            reinterpret_cast<std::string*>(file)->append(static_cast<const char*>(data), size * count);
            return count;
        };
        // Files opened for reading still come from the file system.
        sfFileFunctions().m_open = [](const char* path, const char* mode) {
            return std::strchr(mode, 'w') != nullptr ? reinterpret_cast<sfFile*>(s_current) : s_saved.m_open(path, mode);
        };
        sfFileFunctions().m_close = [](sfFile* file) {
            return file == reinterpret_cast<sfFile*>(s_current) ? 0 : s_saved.m_close(file);
        };
    }
    ~slTestWrittenText()
    {
        sfFileFunctions() = m_saved;
        s_current = nullptr;
    }
    slTestWrittenText(const slTestWrittenText&) = delete;
    slTestWrittenText& operator=(const slTestWrittenText&) = delete;

    sfFile* File() { return reinterpret_cast<sfFile*>(&m_text); }
    const std::string& Text() const { return m_text; }
    void Clear() { m_text.clear(); }

private:
    static inline std::string* s_current = nullptr;
    static inline sfFileFunctionTable s_saved = {};
    sfFileFunctionTable m_saved;
    std::string m_text;
};

// The root element of an XML text; null when it does not parse.
class slTestXml
{
public:
    explicit slTestXml(const std::string& text)
        : m_document(utlXmlElement::CreateFromBuffer(text.data(), text.size()))
    {
    }
    ~slTestXml()
    {
        if (m_document != nullptr)
        {
            m_document->Destroy();
            delete m_document;
        }
    }
    slTestXml(const slTestXml&) = delete;
    slTestXml& operator=(const slTestXml&) = delete;
    const utlXmlElement* Root() const { return m_document != nullptr ? m_document->GetFirstChild() : nullptr; }

private:
    utlXmlElement* m_document;
};

inline slEvaluator<float> slTest_Curve(int32_t method, std::initializer_list<std::pair<float, float>> points)
{
    slEvaluator<float> curve = slEvaluator<float>::Unset();
    curve.SetMethod(method);
    for (const auto& [value, time] : points)
        curve.AddPoint(value, time);
    return curve;
}

inline slEvaluator<maVector3D> slTest_VectorCurve()
{
    slEvaluator<maVector3D> curve = slEvaluator<maVector3D>::Unset();
    curve.x = slTest_Curve(2, {{1.0f, 0.0f}, {2.0f, 1.0f}});
    curve.z = slTest_Curve(0, {{-3.0f, 0.0f}});
    return curve;
}

// A module with a property of every type, under the name of class 4 (SizeOverVelocity).
#define SL_TEST_ALL_FORMS(P)                                         \
    P(crUInt8, Rows, 3)                                              \
    P(crInt32, Index, -2)                                            \
    P(crUInt32, CoordinateSpace, 1u)                                 \
    P(crFloat32, Strength, 0.5f)                                     \
    P(maVector3D, Point, maVector3D(1.0f, 2.0f, 3.0f))               \
    P(maVector4D, Plane, maVector4D(0.0f, 1.0f, 0.0f, -4.0f))        \
    P(maEulerAngles, Spin, (maEulerAngles{0.25f, 0.5f, 0.75f}))      \
    P(slEvaluator<crFloat32>, Fade, slTest_Curve(2, {{1.0f, 0.0f}, {0.0f, 1.0f}})) \
    P(slEvaluator<maVector3D>, Push, slTest_VectorCurve())
SL_PARTICLE_MODULE(slTestAllForms, 4, SL_TEST_ALL_FORMS)
};

// The plain module of each class id: one property, and spawn and kill routines that count.
#define SL_TEST_PLAIN(P) P(crFloat32, Amount, 1.0f)
SL_MODULE_PROPERTY_BLOCK(slTestPlainProperties, SL_TEST_PLAIN)

struct slTestRoutineCounts
{
    int spawned = 0;
    int killed = 0;
};
inline slTestRoutineCounts g_slTestRoutines;

template <int32_t Id>
class slTestPlainModule : public slParticleModuleT<slTestPlainModule<Id>, Id, slTestPlainProperties>
{
public:
    SL_TEST_PLAIN(SL_MODULE_PROPERTY_ACCESSORS)
    static void SpawnParticles(slParticleModule*, slParticleEmitterInstance*, slParticleGroup*, float, uint32_t,
                               uint32_t count, const maMatrix4x4&, const float*)
    {
        g_slTestRoutines.spawned += int(count);
    }
    static void KillParticles(slParticleModule*, void*, slParticleGroup*, uint32_t, uint32_t count)
    {
        g_slTestRoutines.killed += int(count);
    }
};

// Emitter prototypes of both registered kinds, and the 29 plain module factories.
class slTestModuleRegistry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        slParticleModuleTypeFactories_Startup<slTestPlainModule>(
            std::make_integer_sequence<int32_t, slParticleModule_ClassCount>());
    }
    void TearDown() override
    {
        slParticleModuleTypeFactories_Shutdown<slTestPlainModule>(
            std::make_integer_sequence<int32_t, slParticleModule_ClassCount>());
    }

    // Adds one plain module of each id in turn; the ids refused give -1 in the result.
    std::vector<int32_t> Add(slParticleEmitterPrototype& emitter, std::initializer_list<int32_t> ids)
    {
        std::vector<int32_t> indices;
        for (int32_t id : ids)
        {
            slEffectComponentModule* module = slCreateParticleModuleByClassID(&emitter, uint32_t(id));
            indices.push_back(module != nullptr ? emitter.IndexOfModule(module) : -1);
        }
        return indices;
    }

    slParticleEmitterPrototypeTypeFactoryT<slParticleEmitterPrototype> emitterFactory;
    slParticleEmitterPrototypeTypeFactoryT<slParticleEmitterLitPrototype> litFactory;
};
