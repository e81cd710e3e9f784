#pragma once
// The particle emitter prototypes as far as their modules need them: the particle data type with
// the module-support flags it sets, and the spawn, update and kill lists that the emitter fills
// from each particle module's pass flags, in the order of adding.

#include <cstdint>
#include <type_traits>
#include <vector>

#include "Particles/System/SL_Evaluator.h"
#include "Particles/System/SL_ParticleBuffer.h"
#include "Particles/System/SL_ParticleEmitterInstancePool.h"
#include "Particles/System/SL_ParticleData.h"
#include "SL_Material.h"
#include "String/CR_String.h"
#include "System/SL_EffectComponentPrototype.h"
#include "System/SL_EffectComponentRegistry.h"

class slParticleEmitterInstance;
class slParticleGroup;
class slParticleModule;
class slPrototypeFileIO_XML;
class utlXmlElement;
struct slParticleRenderDecl;

// The emitter's duration, loop count and spawn-rate bounds over its time.
struct slParticleModuleRequired
{
    int32_t GetEmitterLoops() const { return emitterLoops; }
    // Copies a whole curve (method, points, values and times).
    void SetSpawnRateMinCurve(const slEvaluator<float>& curve) { spawnRateMin = curve; }
    void SetSpawnRateMaxCurve(const slEvaluator<float>& curve) { spawnRateMax = curve; }
    // Both bounds one constant rate.
    void SetSpawnRate(float rate)
    {
        spawnRateMin = slEvaluator<float>::Constant(rate);
        spawnRateMax = spawnRateMin;
    }

    float duration = 0.0f;
    slEvaluator<float> spawnRateMin = slEvaluator<float>::Unset();
    slEvaluator<float> spawnRateMax = slEvaluator<float>::Unset();
    int32_t emitterLoops = 0;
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

// One vertex pool per emitter instance that may exist at once: the bytes its double-buffered
// vertex buffers hold (the buffers themselves come with the particle renderer) and the key of
// the instance holding it, 0 when free.
struct slParticleVertexPool
{
    uint64_t bytes = 0;
    uintptr_t key = 0;
};

class slParticleBasePrototype : public slEffectComponentPrototype
{
public:
    slParticleBasePrototype() = default;
    ~slParticleBasePrototype() override;

    static constexpr int32_t kTypeNameCount = 4;
    // "sprite", "model", "beam", "trail" by type; null for any other.
    static const char* GetDataTypeName(int32_t type);

    int32_t GetParticleDataType() const { return m_dataType; }
    // A type other than the current one releases and destroys the old record and makes a fresh
    // one (none for -1). Model particles set the model support flag; any other type clears it.
    void SetParticleDataType(int32_t type);
    // Set the type, then copy the record's hints and material (new references).
    void SetSpriteData(const slParticleDataSprite& data) { SetMaterialData(slParticleDataType_Sprite, data); }
    void SetBeamData(const slParticleDataBeam& data) { SetMaterialData(slParticleDataType_Beam, data); }
    void SetTrailData(const slParticleDataTrail& data) { SetMaterialData(slParticleDataType_Trail, data); }
    // Makes the type model and takes the record's model and memory: the given record is left
    // without a model.
    void SetModelData(slParticleDataModel& data);
    // The record of sprite, beam and trail particles (null for other types).
    slParticleDataMaterial* GetMaterialData() const { return m_materialData; }
    // The record of model particles (null for other types).
    slParticleDataModel* GetModelData() const { return m_modelData; }
    // The record's render hints; 0 without a record.
    uint32_t GetRenderHints() const;
    uint32_t GetModuleSupportFlags() const { return m_moduleSupportFlags; }
    void SetModuleSupportFlags(uint32_t flags) { m_moduleSupportFlags = flags; }

    // The particle channels of the emitter's particles: after Finalise the channels that its
    // particle modules use, with position, colour, size and age; game code may add more.
    uint32_t GetParticleChannels() const { return m_channels; }
    void AddParticleChannels(uint32_t channels) { m_channels |= channels; }
    // Channels from the modules, the render declaration and the vertex pools.
    void Finalise() override;
    void UpdateRenderDeclaration(utlRandom* random) override;
    void ReserveInstances(int32_t count) override;
    // The declaration that the particle data type and channels allow (none without modules).
    slParticleRenderDecl* GetRenderDecl() const { return m_renderDecl; }

    // Remakes every free pool for the current declaration and capacity. A pool larger than the
    // renderer's vertex-data buffer is refused with an error: there is none, and nothing draws.
    void RecreateVertexBufferPools();
    // The first free pool, marked with the key; null when none is free.
    slParticleVertexPool* AcquireVertexBufferPool(uintptr_t key);
    void ReleaseVertexBufferPool(uintptr_t key);
    int32_t GetVertexPoolCount() const { return int32_t(m_vertexPools.size()); }
    const slParticleVertexPool& GetVertexPool(int32_t index) const { return m_vertexPools[size_t(index)]; }
    // Whether the render phase names a phase the renderer has: -2, -1 or 0..31.
    bool HasValidRenderPhase() const { return renderPhase >= -2 && renderPhase <= 31; }

    // The material of sprite, beam and trail particles; null (with an error) for other types.
    slMaterial* GetMaterial();
    // The material becomes a copy of itself with the shader (a new reference); false, with
    // GetMaterial's error, for types without a material.
    bool ReplaceMaterialShader(pmShader* shader);

    int32_t maxParticles = 0;  // the capacity of one instance

protected:
    // Sets the type, then copies the record's hints and material.
    void SetMaterialData(int32_t type, const slParticleDataMaterial& data);

private:    // Releases and destroys the record of the type.
    void DestroyDataRecord();

    int32_t m_dataType = slParticleDataType_None;
    // The one record of the type: a material record or a model record.
    slParticleDataMaterial* m_materialData = nullptr;
    slParticleDataModel* m_modelData = nullptr;
    uint32_t m_channels = 0;
    uint32_t m_moduleSupportFlags = slModuleSupport_Any;
    slParticleRenderDecl* m_renderDecl = nullptr;
    std::vector<slParticleVertexPool> m_vertexPools;
};

class slParticleEmitterPrototype : public slParticleBasePrototype
{
public:
    static constexpr const char* kClassName = "slParticleEmitterPrototype";
    const char* GetClassName() const override { return kClassName; }
    // An instance from the plain factory's pool; null when the pool is full or missing.
    slEffectComponentInstance* CreateComponentInstance(slEffectInstance* owner, slEffectScheduleItem* item) override;
    void DestroyComponentInstance(slEffectComponentInstance* instance) override;
    uint32_t GetSize() const override { return uint32_t(sizeof(*this)); }
    void ReserveModuleLists(int32_t count) override;
    void ValidateModuleLists() override;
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

    crString extensionPreRender;
    crString extensionPostRender;
    slParticleModuleRequired required;

    // The module lists over particles [first, first + count). Pass 0 runs every module; pass 2
    // only those without a job while the module jobs run (every module otherwise); passes 1
    // and 3 are fatal while the jobs run, pass 3 runs every module otherwise; others do nothing.
    void RunSpawnModules(slParticleEmitterInstance* instance, slParticleGroup* group, float dt, uint32_t first,
                         uint32_t count, int32_t pass) const;
    // Pass 0 runs the modules that have a job first, then the others.
    void RunUpdateModules(slParticleEmitterInstance* instance, slParticleGroup* group, float dt, uint32_t first,
                          uint32_t count, int32_t pass) const;
    void RunDeathModules(slParticleEmitterInstance* instance, slParticleGroup* group, uint32_t first, uint32_t count,
                         int32_t pass) const;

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

// The lit emitter: the same module rules under its own name, with the lighting its particle
// buffer is drawn with, and the one instance of its own effect that lit references share.
class slEffectSystem;

class slParticleEmitterLitInstance;

class slParticleEmitterLitPrototype : public slParticleEmitterPrototype, public slParticleBufferPrototype
{
public:
    static constexpr const char* kClassName = "slParticleEmitterLitPrototype";
    slParticleEmitterLitPrototype() = default;
    // Releases the tone texture and the reference to the shared instance.
    ~slParticleEmitterLitPrototype() override;
    slParticleEmitterLitPrototype(const slParticleEmitterLitPrototype&) = delete;
    slParticleEmitterLitPrototype& operator=(const slParticleEmitterLitPrototype&) = delete;
    const char* GetClassName() const override { return kClassName; }

    // A lit instance from the owner's particle heap (16-byte aligned): with the normal-buffer
    // flag, registered with the buffer manager, when it belongs to another effect instance than
    // the shared one. The shared instance's one is the primary, else the first made.
    slEffectComponentInstance* CreateComponentInstance(slEffectInstance* owner, slEffectScheduleItem* item) override;
    void DestroyComponentInstance(slEffectComponentInstance* instance) override;
    slParticleEmitterLitInstance* GetPrimaryInstance() const { return m_primary; }

    // The buffer face: the primary instance drawn into the assigned buffer, its box, whether
    // there is one.
    void RenderIntoBuffer() override;
    void GetCurrentBoundingBox(float* box) const override;
    bool HasCurrentInstance() const override { return m_primary != nullptr; }

    // Loads the texture by name (the current texture load root) as the tone texture.
    void SetToneTexture(const char* name);
    // Keeps an already loaded texture as given (the prototype then holds one reference to it).
    void SetToneTextureRef(pmTexture* texture);
    pmTexture* GetToneTexture() const { return m_toneTexture; }

    // The lighting block after the emitter's blocks: the two colours and brightnesses on one
    // line, then the tone texture's name (after its last slash; empty without one). Reading
    // loads the named texture below the library's texture directory.
    void LoadLightingBlock(const utlXmlElement* element, slPrototypeFileIO_XML* io);
    void SaveLightingBlock(slPrototypeFileIO_XML* io) const;

    void SetAmbientColour(const maVector4D& colour) { m_ambientColour = colour; }
    void SetAmbientBrightness(float brightness) { m_ambientBrightness = brightness; }
    void SetDiffuseColour(const maVector4D& colour) { m_diffuseColour = colour; }
    void SetDiffuseBrightness(float brightness) { m_diffuseBrightness = brightness; }
    const maVector4D& GetAmbientColour() const { return m_ambientColour; }
    float GetAmbientBrightness() const { return m_ambientBrightness; }
    const maVector4D& GetDiffuseColour() const { return m_diffuseColour; }
    float GetDiffuseBrightness() const { return m_diffuseBrightness; }
    // Colour x brightness, all four components.
    maVector4D GetAmbientLight() const;
    maVector4D GetDiffuseLight() const;

    // A lit reference starts showing the emitter: the first makes the shared instance of the
    // effect that owns it in the system and holds a reference to it.
    void AddReference(slEffectSystem* system);
    // The last stops the shared instance and gives it back to its system.
    void RemoveReference();
    int32_t GetReferenceCount() const { return m_references; }
    slEffectInstance* GetSharedInstance() const { return m_shared; }

private:
    maVector4D m_ambientColour = maVector4D(0.5f, 0.5f, 0.5f, 1.0f);
    float m_ambientBrightness = 1.0f;
    maVector4D m_diffuseColour = maVector4D(0.5f, 0.5f, 0.5f, 1.0f);
    float m_diffuseBrightness = 1.0f;
    slEffectSystem* m_system = nullptr;
    slEffectInstance* m_shared = nullptr;
    int32_t m_references = 0;
    pmTexture* m_toneTexture = nullptr;
    slParticleEmitterLitInstance* m_primary = nullptr;
};

// The component type factory of one emitter prototype class; the constructor adds it to the
// component registry, the destructor takes it out. The plain factory owns the pool of emitter
// instances once SetInstanceCapacity has made it.
template <class Prototype>
class slParticleEmitterPrototypeTypeFactoryT : public slEffectComponentPrototypeTypeFactory
{
public:
    slParticleEmitterPrototypeTypeFactoryT() { slEffectComponentRegistry::RegisterComponentFactory(this); }
    ~slParticleEmitterPrototypeTypeFactoryT() override
    {
        if (slParticleEmitterInstancePool::GetPlain() == &m_pool)
            slParticleEmitterInstancePool::SetPlain(nullptr);
        slEffectComponentRegistry::UnregisterComponentFactory(this);
    }
    void SetInstanceCapacity(int32_t count)
    {
        // A refusal or a failed allocation is logged by the pool; the plain pool is only
        // published once it holds its slots.
        if (!m_pool.SetCapacity(count))
            return;
        if constexpr (std::is_same_v<Prototype, slParticleEmitterPrototype>)
            slParticleEmitterInstancePool::SetPlain(&m_pool);
    }
    slParticleEmitterInstancePool& GetPool() { return m_pool; }
    slParticleEmitterPrototypeTypeFactoryT(const slParticleEmitterPrototypeTypeFactoryT&) = delete;
    slParticleEmitterPrototypeTypeFactoryT& operator=(const slParticleEmitterPrototypeTypeFactoryT&) = delete;
    const char* GetName() const override { return Prototype::kClassName; }
    slEffectComponentPrototype* CreatePrototype() override { return new Prototype(); }
    void LoadClassBlock(slEffectComponentPrototype* component, const utlXmlElement* element,
                        slPrototypeFileIO_XML* io) override
    {
        if (auto* emitter = dynamic_cast<slParticleEmitterPrototype*>(component))
            emitter->LoadClassBlock(element, io);
        if constexpr (std::is_same_v<Prototype, slParticleEmitterLitPrototype>)
            if (auto* lit = dynamic_cast<slParticleEmitterLitPrototype*>(component))
                lit->LoadLightingBlock(element, io);
    }
    void SaveClassBlock(const slEffectComponentPrototype* component, slPrototypeFileIO_XML* io) override
    {
        if (const auto* emitter = dynamic_cast<const slParticleEmitterPrototype*>(component))
            emitter->SaveClassBlock(io);
        if constexpr (std::is_same_v<Prototype, slParticleEmitterLitPrototype>)
            if (const auto* lit = dynamic_cast<const slParticleEmitterLitPrototype*>(component))
                lit->SaveLightingBlock(io);
    }

private:
    slParticleEmitterInstancePool m_pool;
};
