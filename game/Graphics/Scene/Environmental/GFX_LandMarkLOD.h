#pragma once
// One level of detail of a landmark building as the passes draw it: the model's streams and one
// private material stream per drawing pass, each a clone of the model's render states with the
// pass's shader on every node.

#include <cstdint>

#include "Graphics/Collision/Swarms/GFX_SwarmActorInstanceUtil.h"
#include "Maths/MA_Matrix.h"

struct pmModel;
struct pmModelStream;
struct pmShader;

// The six landmark shaders, loaded once by the buildings and shared by every LOD.
enum gfxLandMarkShader : int32_t
{
    gfxLandMarkShader_Main = 0,    // "LandMarks_DiffNormSpec"
    gfxLandMarkShader_OneLight,    // "LandMarks_DiffNormSpec1ALight" (area lights only)
    gfxLandMarkShader_TwoLights,   // "LandMarks_DiffNormSpec2Alight" (area lights only)
    gfxLandMarkShader_Shadow,      // "LandMarks_Shadow"
    gfxLandMarkShader_Reflection,  // "LandMarks_Reflection"
    gfxLandMarkShader_Fogged,      // "LandMarks_DiffNormSpec_Fogged"
    gfxLandMarkShader_Count
};

// The shader names by slot.
const char* gfxLandMarkShader_Name(int32_t slot);

// The pass a LOD draws for.
enum gfxLandMarkPass : int32_t
{
    gfxLandMarkPass_Opaque = 0,
    gfxLandMarkPass_Reflection = 1,
    gfxLandMarkPass_Shadow = 2,
    gfxLandMarkPass_Fogged = 3
};

class gfxLandMarkLOD : public gfxSwarmLOD
{
public:
    gfxLandMarkLOD() = default;
    ~gfxLandMarkLOD();
    gfxLandMarkLOD(const gfxLandMarkLOD&) = delete;
    gfxLandMarkLOD& operator=(const gfxLandMarkLOD&) = delete;

    // With a model: a clone of its render states per material slot (the two area-light slots
    // only when their shaders are given), every node set to the slot's shader (a slot whose
    // shader is null keeps the model's own) and "m_pmShininess" to shininess in the lit slots;
    // the model's command stream kept. Null: the clones go.
    void SetModel(pmModel* model, int32_t lodIndex, pmShader* const shaders[gfxLandMarkShader_Count],
                  float shininess);
    // The default black specular texture, the model's streams, skinStream when given, the pass's
    // material, world post-multiplied on the model matrix stack, the commands; nothing without a
    // model.
    void Draw(pmModelStream* skinStream, int32_t pass, int32_t areaLightCount, const maMatrix4x4& world) const;

    pmModel* GetModel() const { return m_model; }
    // The material slot a pass draws with (opaque: two-light, one-light or main by the count).
    int32_t MaterialSlot(int32_t pass, int32_t areaLightCount) const;
    pmModelStream* GetMaterial(int32_t slot) const
    {
        return slot >= 0 && slot < gfxLandMarkShader_Count ? m_materials[slot] : nullptr;
    }

private:
    void Clear();

    pmModel* m_model = nullptr;
    pmModelStream* m_materials[gfxLandMarkShader_Count] = {};
    pmModelStream* m_commands = nullptr;
};
