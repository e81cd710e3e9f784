#pragma once
// The detail records of the particle data types: what the particle renderer needs besides the
// particles' channels. Sprite, beam and trail particles carry render hints and a material; model
// particles render hints, the model (read asynchronously), its name, the model drawing routine
// and a blend mode with its record. An emitter prototype owns the one record of its type.

#include <cstddef>
#include <cstdint>

#include "SL_Material.h"

struct pmAsyncModel;
struct pmBlendState;

enum : uint32_t
{
    // A sprite emitter with this hint once needed fences; its instances warn.
    slParticleRenderHint_LongLinearPath = 4,
};

// Render hints and the material of sprite, beam and trail particles. A copy takes new references
// to the shader and textures.
class slParticleDataMaterial
{
public:
    slParticleDataMaterial() = default;
    slParticleDataMaterial(const slParticleDataMaterial&) = default;
    slParticleDataMaterial& operator=(const slParticleDataMaterial&) = default;
    virtual ~slParticleDataMaterial() = default;

    // Hints 0 and a default material: no shader, mode 0 with its record, no bindings.
    void Init();
    // The textures and the shader go; the blend mode stays.
    void Release() { m_material.Release(); }

    void SetRenderHints(const uint32_t& hints) { m_renderHints = hints; }
    const uint32_t& GetRenderHints() const { return m_renderHints; }
    void SetBlendMode(const uint32_t& mode) { m_material.SetBlendMode(mode); }
    void SetTexture(const char* symbolName, const char* textureName) { m_material.SetTexture(symbolName, textureName); }
    void SetShader(const char* name) { m_material.SetShader(name); }

    slMaterial& GetMaterial() { return m_material; }
    const slMaterial& GetMaterial() const { return m_material; }

private:
    uint32_t m_renderHints = 0;
    slMaterial m_material;
};

class slParticleDataSprite : public slParticleDataMaterial
{
};

class slParticleDataBeam : public slParticleDataMaterial
{
};

class slParticleDataTrail : public slParticleDataMaterial
{
};

// Model particles. The record owns the model and the two memory areas it is read into; moving a
// record hands them over, so only one record ever releases them.
class slParticleDataModel
{
public:
    static constexpr size_t kNameSize = 32;
    static constexpr uint32_t kDefaultBlendMode = slMaterialBlend_AlphaTest;

    slParticleDataModel() { Init(); }
    ~slParticleDataModel() { Release(); }
    slParticleDataModel(const slParticleDataModel&) = delete;
    slParticleDataModel& operator=(const slParticleDataModel&) = delete;

    // Releases what this record holds, then takes every field of the other record, which is
    // left without a model (its name and settings stay).
    void TakeFrom(slParticleDataModel& other);

    // Hints 0, no model, no name, method 0, blend mode 5 with its record. A model still held is
    // released first.
    void Init();
    // Waits until the model's read has finished or failed (running the file-system and model
    // updates on this thread), destroys the model, then frees main memory and VRAM. The name,
    // method and blend mode stay.
    void Release();

    // Release, then the name (cut to 31 characters) and the read of the chunk
    // "<folder><name>.model.w32.chunk" into memory of the sizes its table entry gives. False
    // without a name, or with an error when the chunk is unknown; the name stays either way.
    bool LoadModel(const char* name, const char* folder);

    void SetRenderHints(const uint32_t& hints) { m_renderHints = hints; }
    const uint32_t& GetRenderHints() const { return m_renderHints; }
    // Stores the mode; mode 7 keeps the record, others select their preset (mode 0's above 7).
    void SetBlendMode(const uint32_t& mode);
    uint32_t GetBlendMode() const { return m_blendMode; }
    const pmBlendState* GetBlendState() const { return m_blendState; }
    // 0 or 1 picks one of the renderer's two model routines; other values draw nothing.
    void SetModelRenderMethod(uint32_t method) { m_renderMethod = method; }
    uint32_t GetModelRenderMethod() const { return m_renderMethod; }

    const char* GetModelName() const { return m_name; }
    pmAsyncModel* GetModel() const { return m_model; }
    void* GetVramMemory() const { return m_vramMemory; }

    // What the model renderer sets before it draws: the record as it stands (no alpha test
    // added, unlike a material's Apply).
    void ApplyBlendState() const;

private:
    uint32_t m_renderHints = 0;
    pmAsyncModel* m_model = nullptr;
    char m_name[kNameSize] = {};
    uint32_t m_renderMethod = 0;
    uint32_t m_blendMode = kDefaultBlendMode;
    const pmBlendState* m_blendState = nullptr;
    // The asynchronous model keeps the main-memory area; the record keeps the VRAM area.
    void* m_vramMemory = nullptr;
};
