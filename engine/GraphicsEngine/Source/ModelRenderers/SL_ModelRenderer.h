#pragma once
// Model renderers: one loaded model drawn through its command stream, with what a posed,
// per-instance character adds on top: a bone array from a posed skeleton ("g_rgBoneArray", three
// float4 rows per bone: the transposed 3x4 skinning matrix), a shader and a diffuse texture that
// replace the model's for one draw, one extra stream bound after the model's own (a node-flags
// stream that hides nodes), and a private copy of the model's render-state stream so that none of
// this touches the shared model.
//
// Use: construct with a skeleton instance, SetModel once, UpdateBoneArray each frame with the
// posed skeleton; per instance set m_extraStream, push the world matrix, Render, pop. Drawing is
// main-thread only and Render is not re-entrant (the library's handler table and material hook
// are process-wide).

#include <cstdint>
#include <vector>

#include "Maths/MA_Vector.h"

class rgSkeletonInstance;
struct pmModel;
struct pmModelStream;
struct pmShader;
struct pmTexture;

typedef void (*slModelRendererPreDrawHook)();
// Called per geometry batch with the batch and its render-state item; 0 skips the batch.
typedef int32_t (*slModelRendererMaterialHook)(uint32_t batch, void* material);

class slModelRenderer
{
public:
    explicit slModelRenderer(rgSkeletonInstance* skeleton) : m_skeleton(skeleton) {}
    virtual ~slModelRenderer() = default;
    slModelRenderer(const slModelRenderer&) = delete;
    slModelRenderer& operator=(const slModelRenderer&) = delete;

    virtual void BeginRender() {}
    virtual void EndRender() {}
    // Either override may be null.
    virtual void Render(pmShader* shaderOverride, pmTexture* diffuseOverride) = 0;
    virtual void SetModel(pmModel* model) { m_model = model; }

    rgSkeletonInstance* GetSkeleton() const { return m_skeleton; }
    pmModel* GetModel() const { return m_model; }
    void SetPreDrawHook(slModelRendererPreDrawHook hook) { m_preDraw = hook; }
    slModelRendererPreDrawHook GetPreDrawHook() const { return m_preDraw; }

protected:
    rgSkeletonInstance* m_skeleton;
    pmModel* m_model = nullptr;
    slModelRendererPreDrawHook m_preDraw = nullptr;
};

class slSkinnedModelRenderer : public slModelRenderer
{
public:
    // The bone array has 3 rows per bone of the skeleton (none without one), zero until the first
    // UpdateBoneArray.
    explicit slSkinnedModelRenderer(rgSkeletonInstance* skeleton);

    virtual slSkinnedModelRenderer* Clone() const = 0;
    virtual void UpdateBoneArray(const rgSkeletonInstance* skeleton) = 0;

    const std::vector<maVector4D>& GetBoneArray() const { return m_boneArray; }

protected:
    std::vector<maVector4D> m_boneArray;
};

class slShaderSkinnedModelRenderer : public slSkinnedModelRenderer
{
public:
    explicit slShaderSkinnedModelRenderer(rgSkeletonInstance* skeleton);
    ~slShaderSkinnedModelRenderer() override;

    // Stores the model and copies its render-state stream; with a bone-palette stream (keyed
    // lists, type 10) each node gets its palette's bones instead of the whole array.
    void SetModel(pmModel* model) override;
    void Render(pmShader* shaderOverride, pmTexture* diffuseOverride) override;
    // Null when the allocation fails. The copy owns its own render-state copy.
    slShaderSkinnedModelRenderer* Clone() const override;
    void UpdateBoneArray(const rgSkeletonInstance* skeleton) override;
    void SetUserValue(int32_t value) { m_userValue = value; }
    int32_t GetUserValue() const { return m_userValue; }

    pmModelStream* GetRenderStateCopy() const { return m_renderStates; }
    slModelRendererMaterialHook GetMaterialHook() const { return m_materialHook; }

    // Bound after the model's streams for the next Render (not owned).
    pmModelStream* m_extraStream = nullptr;

    // The two material hooks: the whole bone array for every batch, or the node's palette rows.
    static int32_t FullArrayBoneHook(uint32_t batch, void* material);
    static int32_t PaletteBoneHook(uint32_t batch, void* material);

private:
    int32_t m_userValue = 0;
    pmModelStream* m_renderStates = nullptr;
    slModelRendererMaterialHook m_materialHook = &FullArrayBoneHook;
};
