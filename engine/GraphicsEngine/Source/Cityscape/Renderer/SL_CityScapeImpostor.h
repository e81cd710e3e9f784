#pragma once
// Impostor render bins: one textured quad per instance. Jobs write the instance vertices straight
// into pooled vertex buffers early in the frame; the impostor pass waits once and draws each bin
// instanced.

#include <cstdint>
#include <vector>

#include "Cityscape/Renderer/SL_CityScapeModelEntry.h"
#include "Job/JOB_Manager.h"
#include "PM_VertexBuffer.h"

constexpr uint32_t slCityScapeImpostor_MaxBuffers = 16;
constexpr uint32_t slCityScapeImpostor_JobDataLimit = 65536;

// The impostor declaration: the quad's position in stream 0, the instance components in stream 1.
pmVertexDecl* slCityScapeImpostor_CreateDecl();

// One job's share of a bin: count entries from a block into buffer (at vertex firstVertex).
struct slCityScapeImpostorBatch
{
    const slCityScapeRenderBinEntry* entries;
    uint32_t count;
    uint32_t buffer;
    uint32_t firstVertex;
};

extern const JobType slCityScapeImpostorVertexJobType;
void SL_CityscapeImpostorVertexBufferJob(const JobKernelArgs* args);

class slCityScapeModelEntry_Impostor::RenderBin : public slCityScapeRenderBin
{
public:
    static const utlRTTI s_type;

    explicit RenderBin(const slCityScapeModelEntry* entry);
    const utlRTTI* GetType() const override { return &s_type; }
    void SetRasteriserState(const pmRasteriserState*) override {}
    void Render() override;
    void BeginDraw() override;
    void EndDraw() override;
    void PrepareDraw() override;

    // Splits the entries into per-buffer, per-job batches (capacity entries a buffer); the
    // counts of the buffers go to bufferCounts. False (after the fatal error) when more than 16
    // buffers would be needed.
    bool PlanBatches(uint32_t capacity, std::vector<slCityScapeImpostorBatch>* batches,
                     std::vector<uint32_t>* bufferCounts) const;
    // The fades of a diffuse texture name ("..._CityScape_No_Model_d" is never faded).
    void ApplyTextureFades(const char* name);
    void SetDamageMark(uint8_t flag, uint8_t level)
    {
        m_damageFlag = flag;
        m_damageLevel = level;
    }
    void SetFovScalar(float scalar) { m_fovScalar = scalar; }
    // The fade-in band (from near, over range) and the fade-out band; a texture that is never
    // faded keeps its fades.
    void SetFadeBands(float fadeInNear, float fadeInRange, float fadeOutNear, float fadeOutRange)
    {
        if (m_neverFaded)
            return;
        m_fadeInNear = fadeInNear;
        m_fadeInRange = fadeInRange;
        m_fadeOutNear = fadeOutNear;
        m_fadeOutRange = fadeOutRange;
    }
    uint32_t GetHandleCount() const { return m_handleCount; }

    float m_fadeInNear = 350.0f;
    float m_fadeInRange = 150.0f;
    float m_fadeOutNear = 2000.0f;
    float m_fadeOutRange = 2000.0f;
    float m_fovScalar = 1.0f;
    bool m_neverFaded = false;
    pmVertexDecl* m_decl;
    pmVertexBuffer* m_quad;
    pmTexture* m_diffuse;
    pmTexture* m_normal;
    float m_offset[3];
    float m_halfSize[2];
    pmShader* m_shader;
    pmVertexBufferHandle* m_handles[slCityScapeImpostor_MaxBuffers] = {};
    uint32_t m_handleCounts[slCityScapeImpostor_MaxBuffers] = {};
    uint32_t m_handleCount = 0;
    uint8_t m_damageFlag;
    uint8_t m_damageLevel;
};

// The handle of the last impostor job kicked this frame.
JobHandle& slCityScapeImpostor_GetJobHandle();
