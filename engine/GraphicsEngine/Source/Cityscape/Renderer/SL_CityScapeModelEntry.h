#pragma once
// Model entries: one drawable variant of a cityscape building (model, damaged model or impostor,
// with the shadow caster of a model), and the factory that turns every drawn part of a model into
// a render bin whose shader is remapped to the cityscape's shader set.

#include <cstdint>
#include <vector>

#include "Cityscape/Renderer/SL_CityScapeRenderBin.h"
#include "Cityscape/Renderer/SL_CityScapeShaders.h"
#include "PM_ModelGeometry.h"
#include "PM_RenderState.h"

struct pmModel;
struct pmModelRenderState;
struct pmModelStream;
struct pmShader;
struct pmTexture;
struct pmVertexBuffer;
struct pmVertexDecl;
class slCityScapeModelEntry;

extern const pmRasteriserState slCityScapeRasteriserState_Culling;   // fill 1, cull 2
extern const pmRasteriserState slCityScapeRasteriserState_NoCulling; // fill 1, cull 0

// The instance components of every cityscape declaration (stream 1): two, three with area lights.
int32_t slCityScape_GetInstanceComponents(pmVertexComponent* out);
const utlRTTI* slCityScapeImpostorBin_GetTypeRecord();

// What a factory pass fills: the declarations it made (one reference each) and the model.
struct slCityScapeModelEntry_Part
{
    std::vector<pmVertexDecl*> decls;
    pmModel* model = nullptr;
    void ReleaseDecls();
};

struct slCityScapeModelEntry_Model : slCityScapeModelEntry_Part
{
    class RenderBin : public slCityScapeRenderBin
    {
    public:
        static const utlRTTI s_type;
        explicit RenderBin(uint32_t entriesPerBlock) : slCityScapeRenderBin(entriesPerBlock) {}
        const utlRTTI* GetType() const override { return &s_type; }
        void SetRasteriserState(const pmRasteriserState* state) override { m_rasteriser = state; }
        void Render() override;

        // Stores the shader and finds (without loading) its "_NOSHADOW" variant.
        void SetShader(pmShader* shader);
        pmShader* GetShader() const { return m_shader; }
        pmShader* GetNoShadowShader() const { return m_noShadow; }
        // The shader a model render draws with this frame.
        pmShader* ChooseShader() const;
        void SetGeometry(const pmModelStream* geometry, const pmModelGeometryBatch& draw, pmModelRenderState* material,
                         pmVertexDecl* decl);
        const pmModelGeometryBatch& GetDraw() const { return m_draw; }
        pmModelRenderState* GetMaterial() const { return m_material; }
        pmVertexDecl* GetDecl() const { return m_decl; }

    protected:
        void SetModelStates(bool applyMaterial);
        void DrawInstanced(pmShader* shader);

        pmVertexDecl* m_decl = nullptr;
        const pmModelStream* m_geometry = nullptr;
        pmModelGeometryBatch m_draw{};
        pmModelRenderState* m_material = nullptr;
        const pmRasteriserState* m_rasteriser = nullptr;
        pmShader* m_shader = nullptr;
        pmShader* m_noShadow = nullptr;
    };
    pmShader* replacementShader = nullptr;
};

struct slCityScapeModelEntry_DamagedModel : slCityScapeModelEntry_Part
{
    class RenderBin : public slCityScapeModelEntry_Model::RenderBin
    {
    public:
        static const utlRTTI s_type;
        using slCityScapeModelEntry_Model::RenderBin::RenderBin;
        const utlRTTI* GetType() const override { return &s_type; }
        void Render() override;
    };
};

struct slCityScapeModelEntry_Shadow : slCityScapeModelEntry_Part
{
    class RenderBin : public slCityScapeModelEntry_Model::RenderBin
    {
    public:
        static const utlRTTI s_type;
        using slCityScapeModelEntry_Model::RenderBin::RenderBin;
        const utlRTTI* GetType() const override { return &s_type; }
        void Render() override;
    };
};

struct slCityScapeModelEntry_Impostor
{
    class RenderBin;
    // Creates, registers and appends the bin of an entry's impostor part.
    static RenderBin* CreateRenderBin(slCityScapeModelEntry* entry);

    pmVertexDecl* decl = nullptr;
    pmVertexBuffer* quad = nullptr;
    pmTexture* diffuse = nullptr;
    pmTexture* normal = nullptr;
    float offset[3] = {};
    float halfSize[2] = {};
    uint8_t damageFlag = 0;
    uint8_t damageLevel = 0;
};

class slCityScapeModelEntry
{
public:
    enum : int32_t
    {
        Kind_Model = 0,
        Kind_DamagedModel = 1,
        Kind_Impostor = 2,
        Kind_NoModel = 3,
    };

    slCityScapeModelEntry(int32_t kind, const char* name);

    void SetModel(pmModel* model);
    void SetDamagedModel(pmModel* model);
    void SetImpostor(const char* textureName, const float offset[3], const float halfSize[2]);
    void SetDamageMark(uint8_t flag, uint8_t level);
    void AddRenderBin(slCityScapeRenderBin* bin) { m_renderBins.push_back(bin); }
    uint32_t GetRenderBinCount() const { return uint32_t(m_renderBins.size()); }
    slCityScapeRenderBin* GetRenderBin(uint32_t index) const
    {
        return index < m_renderBins.size() ? m_renderBins[index] : nullptr;
    }
    void ReleaseResources();

    const char* GetName() const { return m_name; }
    int32_t GetKind() const { return m_kind; }

    char m_name[256];
    std::vector<slCityScapeRenderBin*> m_renderBins;
    slCityScapeModelEntry_Shadow::RenderBin* m_shadowBin = nullptr;
    int32_t m_kind;
    slCityScapeModelEntry_Model m_model;
    slCityScapeModelEntry_DamagedModel m_damaged;
    slCityScapeModelEntry_Impostor m_impostor;
    slCityScapeModelEntry_Shadow m_shadow;

private:
    void ShadowStep(pmModel* model);
};

enum : int32_t
{
    slCityScapeFactoryKind_Impostor = 0,
    slCityScapeFactoryKind_Model = 1,
    slCityScapeFactoryKind_DamagedModel = 2,
    slCityScapeFactoryKind_Shadow = 3,
};

constexpr uint32_t slCityScapeRenderBinBindMaterialMax = 7;

void slCityScapeRenderBinFactory_SetKind(int32_t kind);
void slCityScapeRenderBinFactory_Run(slCityScapeModelEntry* entry, slCityScapeModelEntry_Part* part);
slCityScapeRenderBin* slCityScapeRenderBinFactory_CreateBin(int32_t kind, slCityScapeModelEntry* entry, pmShader* shader);
