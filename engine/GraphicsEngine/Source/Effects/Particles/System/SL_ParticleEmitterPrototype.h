#pragma once
// The particle emitter prototypes as far as their modules need them: the particle data type with
// the module-support flags it sets, and the spawn, update and kill lists that the emitter fills
// from each particle module's pass flags, in the order of adding.

#include <cstdint>
#include <vector>

#include "Particles/System/SL_Evaluator.h"
#include "SL_Material.h"
#include "String/CR_String.h"
#include "System/SL_EffectComponentPrototype.h"
#include "System/SL_EffectComponentRegistry.h"

class slParticleModule;
class slPrototypeFileIO_XML;
class utlXmlElement;

// The emitter's duration, loop count and spawn-rate bounds over its time.
struct slParticleModuleRequired
{
    float duration = 0.0f;
    slEvaluator<float> spawnRateMin = slEvaluator<float>::Unset();
    slEvaluator<float> spawnRateMax = slEvaluator<float>::Unset();
    int32_t emitterLoops = 0;
};

struct pmAsyncModel;

// What a model emitter draws: the model (read asynchronously from its chunk), how and with which
// blend mode. It owns the model and the memory the model is read into.
struct slParticleModelData
{
    slParticleModelData() = default;
    ~slParticleModelData() { Release(); }
    slParticleModelData(const slParticleModelData&) = delete;
    slParticleModelData& operator=(const slParticleModelData&) = delete;

    // Starts reading the chunk "<path>.model.w32.chunk" (the name kept, cut to 31 characters);
    // false without a name or, with an error, when the chunk is missing.
    bool LoadModel(const char* name, const char* path);
    // Waits for a read in flight, then destroys the model and frees its memory; the name goes.
    void Release();

    int32_t renderMethod = 0;
    uint32_t blendMode = 5;
    crString modelName;
    pmAsyncModel* asyncModel = nullptr;
    void* memory = nullptr;
};

enum slParticleDataType : int32_t
{
    slParticleDataType_None = -1,
    slParticleDataType_Sprite = 0,
    slParticleDataType_Model = 1,
    slParticleDataType_Beam = 2,
    slParticleDataType_Trail = 3,
};

enum : uint32_t
{
    slModuleSupport_Any = 1,    // set by the constructor, never cleared
    slModuleSupport_Model = 4,  // set while the particles are models
};

class slParticleBasePrototype : public slEffectComponentPrototype
{
public:
    static constexpr int32_t kTypeNameCount = 4;
    // "sprite", "model", "beam", "trail" by type; null for any other.
    static const char* GetDataTypeName(int32_t type);

    int32_t GetParticleDataType() const { return m_dataType; }
    // Model particles set the model support flag; any other type clears it.
    void SetParticleDataType(int32_t type);
    uint32_t GetModuleSupportFlags() const { return m_moduleSupportFlags; }
    void SetModuleSupportFlags(uint32_t flags) { m_moduleSupportFlags = flags; }

    // The particle channels of the emitter's particles: after Finalise the channels that its
    // particle modules use, with position, colour, size and age; game code may add more.
    uint32_t GetParticleChannels() const { return m_channels; }
    void AddParticleChannels(uint32_t channels) { m_channels |= channels; }
    void Finalise() override;

    // The material of sprite, beam and trail particles; null (with an error) for other types.
    slMaterial* GetMaterial();

    int32_t renderHint = 0;
    slMaterial material;        // sprite, beam and trail particles
    slParticleModelData model;  // model particles

private:
    int32_t m_dataType = slParticleDataType_None;
    uint32_t m_channels = 0;
    uint32_t m_moduleSupportFlags = slModuleSupport_Any;
};

class slParticleEmitterPrototype : public slParticleBasePrototype
{
public:
    static constexpr const char* kClassName = "slParticleEmitterPrototype";
    const char* GetClassName() const override { return kClassName; }
    void DestroyComponentInstance(slEffectComponentInstance*) override {}
    uint32_t GetSize() const override { return uint32_t(sizeof(*this)); }
    void OnModuleAdded(slEffectComponentModule* module) override;
    void OnModuleRemoved(slEffectComponentModule* module) override;
    void RebuildModuleLists(int32_t first, int32_t second) override;

    const std::vector<slParticleModule*>& GetSpawnModules() const { return m_spawn; }
    const std::vector<slParticleModule*>& GetUpdateModules() const { return m_update; }
    const std::vector<slParticleModule*>& GetKillModules() const { return m_kill; }

    // The class block of effect files: detail (particle data, render phase, capacity,
    // extensions) and the required block.
    void LoadClassBlock(const utlXmlElement* element, slPrototypeFileIO_XML* io);
    void SaveClassBlock(slPrototypeFileIO_XML* io) const;

    int32_t maxParticles = 0;
    crString extensionPreRender;
    crString extensionPostRender;
    slParticleModuleRequired required;

    // True when neither spawn-rate bound is set.
    bool HasNoSpawnRate() const;
    // A value between the two bounds at emitter time t (an unset bound is 0).
    float GetSpawnRate(utlRandom* random, float t) const;

private:
    void FileModule(slEffectComponentModule* module);

    std::vector<slParticleModule*> m_spawn;
    std::vector<slParticleModule*> m_update;
    std::vector<slParticleModule*> m_kill;
};

// The lit emitter: the same module rules under its own name.
class slParticleEmitterLitPrototype : public slParticleEmitterPrototype
{
public:
    static constexpr const char* kClassName = "slParticleEmitterLitPrototype";
    const char* GetClassName() const override { return kClassName; }
};

// The component type factory of one emitter prototype class; Register adds it to the component
// registry, the destructor takes it out.
template <class Prototype>
class slParticleEmitterPrototypeTypeFactoryT : public slEffectComponentPrototypeTypeFactory
{
public:
    slParticleEmitterPrototypeTypeFactoryT() { slEffectComponentRegistry::RegisterComponentFactory(this); }
    ~slParticleEmitterPrototypeTypeFactoryT() override { slEffectComponentRegistry::UnregisterComponentFactory(this); }
    slParticleEmitterPrototypeTypeFactoryT(const slParticleEmitterPrototypeTypeFactoryT&) = delete;
    slParticleEmitterPrototypeTypeFactoryT& operator=(const slParticleEmitterPrototypeTypeFactoryT&) = delete;
    const char* GetName() const override { return Prototype::kClassName; }
    slEffectComponentPrototype* CreatePrototype() override { return new Prototype(); }
    void LoadClassBlock(slEffectComponentPrototype* component, const utlXmlElement* element,
                        slPrototypeFileIO_XML* io) override
    {
        if (auto* emitter = dynamic_cast<slParticleEmitterPrototype*>(component))
            emitter->LoadClassBlock(element, io);
    }
    void SaveClassBlock(const slEffectComponentPrototype* component, slPrototypeFileIO_XML* io) override
    {
        if (const auto* emitter = dynamic_cast<const slParticleEmitterPrototype*>(component))
            emitter->SaveClassBlock(io);
    }
};
