/*
 * Turns the drawn parts of a model into render bins and draws those bins with hardware instancing.
 * An entry sets the factory kind and starts a pass, which swaps in its own command handlers and
 * executes the model's command stream; the material handler remembers the node's materials and the
 * geometry handler makes a bin for each draw. The pass keeps its progress in one shared state
 * object, so passes must not nest or overlap. When rendering, a bin sets its states, picks a
 * shader and streams its instances through pooled vertex buffers. Entries own the declarations,
 * replacement shader and impostor resources, but borrow the models.
 */
#include "Cityscape/Renderer/SL_CityScapeModelEntry.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Cityscape/Renderer/SL_CityScapeImpostor.h"
#include "PM_Draw.h"
#include "PM_Model.h"
#include "PM_ModelCommandStream.h"
#include "PM_ModelRenderStates.h"
#include "PM_Shader.h"
#include "PM_Texture.h"
#include "PM_VertexBuffer.h"
#include "PM_VertexDecl.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"

// The two states differ only in the second value, the cull mode. The factory gives this one to the
// bins it builds from model geometry.
const pmRasteriserState slCityScapeRasteriserState_Culling = {1, 2, 0, 0.0f, 0.0f, 0.0f, 1, 0, 1, 0};
const pmRasteriserState slCityScapeRasteriserState_NoCulling = {1, 0, 0, 0.0f, 0.0f, 0.0f, 1, 0, 1, 0};

// All three records name slCityScapeRenderBin's record as parent, although the damaged and shadow
// bins derive from the model bin in C++. GetType is compared by address, so a test for the model
// bin does not match the other two.
const utlRTTI slCityScapeModelEntry_Model::RenderBin::s_type("slCityScapeModelEntry_Model::RenderBin",
                                                             &slCityScapeRenderBin::s_type);
const utlRTTI slCityScapeModelEntry_DamagedModel::RenderBin::s_type("slCityScapeModelEntry_DamagedModel::RenderBin",
                                                                    &slCityScapeRenderBin::s_type);
const utlRTTI slCityScapeModelEntry_Shadow::RenderBin::s_type("slCityScapeModelEntry_Shadow::RenderBin",
                                                              &slCityScapeRenderBin::s_type);

// Writes the stream 1 part of a declaration and returns how many components it wrote. The caller
// must leave room for three, the count in area-light mode.
int32_t slCityScape_GetInstanceComponents(pmVertexComponent* out)
{
    // Columns are usage, range type, quality and dimension, in the order they are copied below.
    // The area-light row comes last, so the first two are the same in both modes.
    const uint32_t rows[3][4] = {{9, 0, 0, 4}, {10, 2, 3, 4}, {11, 0, 0, 4}};
    const int32_t count = slCityScape_IsAreaLightMode() ? 3 : 2;
    for (int32_t i = 0; i < count; ++i)
    {
        // The caller's array may be uninitialised, so fields not set below are first reset to
        // their defaults.
        out[i] = pmVertexComponent{};
        out[i].usage = rows[i][0];
        out[i].rangeType = rows[i][1];
        out[i].quality = rows[i][2];
        out[i].dimension = rows[i][3];
        out[i].stream = 1;
    }
    return count;
}

void slCityScapeModelEntry_Part::ReleaseDecls()
{
    // Gives back the one reference held for each declaration. Bins keep plain pointers to the same
    // declarations, so they must not draw after this.
    for (pmVertexDecl* decl : decls)
        pmVertexDecl_Destroy(decl);
    decls.clear();
}

// ---------------------------------------------------------------------------
// Model bins

void slCityScapeModelEntry_Model::RenderBin::SetShader(pmShader* shader)
{
    // Only the pointer is stored and no reference is taken, so the owner of the shader has to keep
    // it alive while the bin uses it.
    m_shader = shader;
    m_noShadow = nullptr;
    const char* name = shader != nullptr ? pmShader_GetName(shader) : nullptr;
    // A shader whose name contains "simpleshadow" gets no variant, so ChooseShader keeps returning
    // the shader itself. Any other name is looked up with the suffix: "wall" becomes
    // "wall_NOSHADOW". If the lookup finds nothing, m_noShadow stays null.
    if (name != nullptr && std::strstr(name, "simpleshadow") == nullptr)
    {
        char variant[256];
        std::snprintf(variant, sizeof(variant), "%s_NOSHADOW", name);
        m_noShadow = pmShader_Find(variant);
    }
}

pmShader* slCityScapeModelEntry_Model::RenderBin::ChooseShader() const
{
    // Decided at each render, so switching cascaded shadows on or off takes effect without
    // rebuilding the bins.
    if (m_noShadow != nullptr && !slCityScapeRenderBins_GetCascadedShadows())
        return m_noShadow;
    return m_shader;
}

void slCityScapeModelEntry_Model::RenderBin::SetGeometry(const pmModelStream* geometry, const pmModelGeometryBatch& draw,
                                                         pmModelRenderState* material, pmVertexDecl* decl)
{
    // The draw record is copied, but the stream, material and declaration are borrowed and must
    // outlive the bin's last draw.
    m_geometry = geometry;
    m_draw = draw;
    m_material = material;
    m_decl = decl;
}

// Sets the states shared by model, damaged and shadow bins. The shadow bin passes false and stops
// after depth and blending, so its samplers, material, shininess and render settings are left
// untouched.
void slCityScapeModelEntry_Model::RenderBin::SetModelStates(bool applyMaterial)
{
    static const pmDepthStencilState s_depthLess = {1, 1, 1, 0, 0xFF, 0xFF, 0, 0, 0, 7, 0, 0, 0, 7, 0};
    pmDepthStencilState_Set(&s_depthLess);
    pmBlendState_Set(&pmBlendState_Opaque, 0xFFFFFFFFu);
    if (!applyMaterial)
        return;
    for (int32_t i = 0; i < 4; ++i)
    {
        // Works on a copy, so the per-sampler mip bias does not change the shared trilinear state.
        pmSamplerState sampler = pmSamplerState_TrilinearWrap;
        sampler.mipLodBias = slCityScapeRenderBins_GetModelSamplerBias(i);
        pmSamplerState_Set(&sampler, i);
    }
    if (m_material != nullptr)
        pmModelRenderStateStream_BindMaterial(m_material);
    // Without the shader manager there is no symbol to write to, and the shininess keeps its
    // earlier value.
    if (slCityScapeModelShaderManager* shaders = slCityScapeModelShaderManager::GetInstance())
        pmShaderSymbolId_SetFloat(shaders->m_shininess, slCityScapeRenderBins_GetShininess());
    if (m_renderSettings != nullptr)
        m_renderSettings->Apply();
}

// Draws every entry of the bin as an instance of one geometry batch, in groups no larger than a
// pooled buffer holds. With a capacity of 1000, 2500 entries take three draws of 1000, 1000 and
// 500. Nothing is drawn when the shader, geometry or pool is missing.
void slCityScapeModelEntry_Model::RenderBin::DrawInstanced(pmShader* shader)
{
    pmVertexBufferPool* pool = slCityScapeInstanceBuffers_GetPool();
    const uint32_t capacity = slCityScapeInstanceBuffers_GetCapacity();
    if (shader == nullptr || m_geometry == nullptr || pool == nullptr || capacity == 0)
        return;
    pmShader_SetCurrent(shader);
    pmVertexDecl_Set(m_decl);
    pmIndexBuffer_Set(pmModelGeometryStream_GetIndexBuffer(m_geometry));
    pmVertexBuffer* geometry = pmModelGeometryStream_GetVertexBuffer(m_geometry);
    pmVertexBuffer_SetToStream(geometry, 0, 0, int32_t(pmVertexDecl_GetStreamStride(m_decl, 0)));
    const bool lit = slCityScape_IsAreaLightMode();
    // The stride must match the instance components in m_decl. Those were chosen when the bin was
    // built, while this is chosen at draw time, so the area-light mode must not change between the
    // two.
    const uint32_t stride = lit ? slCityScapeLitInstanceVertexSize : slCityScapeInstanceVertexSize;
    // The draw record counts primitives but the draw call wants indices. For a triangle list, 100
    // primitives are 300 indices.
    const int32_t indexCount = pmPrimitive_GetVertexCountFromPrimitiveCount(int32_t(m_draw.m_kind),
                                                                            int32_t(m_draw.m_primitiveCount));
    uint8_t* block = m_firstBlock;
    uint32_t index = 0;
    uint32_t remaining = GetEntryCount();
    while (remaining > 0 && indexCount > 0)
    {
        const uint32_t batch = std::min(remaining, capacity);
        pmVertexBufferHandle* handle = pmVertexBufferPool_AquireHandle(pool, pmVertexBufferPool_Blocking);
        // Without a buffer the remaining entries are left out of this render, but the stream
        // frequencies below are still reset.
        if (handle == nullptr)
            break;
        pmVertexBuffer* buffer = pmVertexBufferHandle_GetBuffer(handle);
        void* out = pmVertexBuffer_Lock(buffer, 0, batch * stride);
        if (out != nullptr)
        {
            WriteInstances(block, index, batch, out, lit, true);
            pmVertexBuffer_Unlock(buffer);
            // The geometry stream carries the number of instances and stream 1 the per-instance
            // data, so one indexed draw repeats the geometry for the whole batch.
            pmDraw_SetStreamFrequency(0, 1, batch);
            pmVertexBuffer_SetToStream(buffer, 1, 0, int32_t(stride));
            pmDraw_SetStreamFrequency(1, 2, 1);
            // The last two arguments are the lowest and highest vertex index, both inclusive: a
            // minimum of 10 with 24 vertices ends at 33.
            pmDraw_IndexedVertices(int32_t(m_draw.m_kind), m_draw.m_startIndex, uint32_t(indexCount),
                                   int32_t(m_draw.m_baseVertex), m_draw.m_minIndex,
                                   m_draw.m_minIndex + m_draw.m_vertexCount - 1);
        }
        // The handle goes back and the count drops even if the lock failed, so the pool gets its
        // buffer back and the loop ends.
        pmVertexBufferPool_ReleaseHandle(handle);
        remaining -= batch;
    }
    // Returns both streams to ordinary drawing; otherwise the next draw by other code would still
    // be set up for instancing.
    pmDraw_SetStreamFrequency(0, 0, 1);
    pmDraw_SetStreamFrequency(1, 0, 1);
}

void slCityScapeModelEntry_Model::RenderBin::Render()
{
    // An empty bin leaves before it changes any render state.
    if (GetEntryCount() == 0)
        return;
    SetModelStates(true);
    DrawInstanced(ChooseShader());
    // The biased samplers are the bin's alone.
    for (int32_t i = 0; i < 4; ++i)
        pmSamplerState_Clear(i);
}

// Repeats the steps of the model bin's Render, so a change to the state handling there has to be
// made here as well.
void slCityScapeModelEntry_DamagedModel::RenderBin::Render()
{
    if (GetEntryCount() == 0)
        return;
    SetModelStates(true);
    DrawInstanced(ChooseShader());
    for (int32_t i = 0; i < 4; ++i)
        pmSamplerState_Clear(i);
}

void slCityScapeModelEntry_Shadow::RenderBin::Render()
{
    if (GetEntryCount() == 0)
        return;
    SetModelStates(false);
    slCityScapeModelShaderManager* shaders = slCityScapeModelShaderManager::GetInstance();
    // The shader is chosen again at each render, so the detailed-shadow setting can change while
    // bins exist. Without the manager the bin keeps the shader it has.
    pmShader* shader = shaders != nullptr ? shaders->GetShadowShader(slCityScapeRenderBins_GetDetailedShadow() ? 0 : 1)
                                          : m_shader;
    // SetShader also searches for the variant by name, so it is called only when the shader really
    // changed.
    if (shader != m_shader)
        SetShader(shader);
    // The chosen shader is passed directly, not through ChooseShader, so a caster never switches
    // to a no-shadow variant.
    DrawInstanced(shader);
}

// ---------------------------------------------------------------------------
// Entries

slCityScapeModelEntry::slCityScapeModelEntry(int32_t kind, const char* name) : m_kind(kind)
{
    // A null name becomes an empty one, and the copy is bounded by the size of the member.
    crCStr_Copy(m_name, name != nullptr ? name : "", sizeof(m_name));
}

// Builds the model bins, swaps the first bin's shader where needed, then builds the shadow caster.
// Unlike the damaged and impostor setters it has no guard against a second call, which would
// append another set of bins.
void slCityScapeModelEntry::SetModel(pmModel* model)
{
    slCityScapeRenderBinFactory_SetKind(slCityScapeFactoryKind_Model);
    if (model != nullptr)
    {
        m_model.model = model;
        slCityScapeRenderBinFactory_Run(this, &m_model);
        // A model that yields no bins is dropped here, before the shadow step, so it gets no
        // shadow caster either.
        if (m_renderBins.empty())
        {
            crLog_Error("No render bins created for model '%s'", m_name);
            m_model.model = nullptr;
            return;
        }
    }
    // Loaded only to compare pointers with the first bin's shader; the reference is given back
    // further down.
    pmShader* specular = pmShader_Load(slCityScapeShaders_GetName(slCityScapeShaderRole_Specular));
    slCityScapeRenderBin* first = GetRenderBin(0);
    // The type test makes the cast below valid, since an entry can also hold bins of other types.
    if (first != nullptr && specular != nullptr && first->GetType() == &slCityScapeModelEntry_Model::RenderBin::s_type)
    {
        auto* bin = static_cast<slCityScapeModelEntry_Model::RenderBin*>(first);
        if (bin->GetShader() == specular)
        {
            // The replacement is loaded at most once. Its reference belongs to the entry until
            // ReleaseResources, because the bin only borrows it.
            if (m_model.replacementShader == nullptr)
                m_model.replacementShader =
                    pmShader_Load(slCityScapeShaders_GetName(slCityScapeShaderRole_SpecularUndamaged));
            if (m_model.replacementShader != nullptr)
                bin->SetShader(m_model.replacementShader);
        }
    }
    if (specular != nullptr)
        pmShader_Destroy(specular);
    ShadowStep(model);
}

// Builds the shadow caster from the first model the entry receives. Later calls change only the
// factory kind, as m_shadow.model is already set.
void slCityScapeModelEntry::ShadowStep(pmModel* model)
{
    slCityScapeRenderBinFactory_SetKind(slCityScapeFactoryKind_Shadow);
    if (m_shadow.model == nullptr && model != nullptr)
    {
        m_shadowBin = nullptr;
        m_shadow.model = model;
        slCityScapeRenderBinFactory_Run(this, &m_shadow);
    }
}

void slCityScapeModelEntry::SetDamagedModel(pmModel* model)
{
    slCityScapeRenderBinFactory_SetKind(slCityScapeFactoryKind_DamagedModel);
    // Only the first damaged model is taken; a later one is ignored.
    if (m_damaged.model == nullptr && model != nullptr)
    {
        m_damaged.model = model;
        slCityScapeRenderBinFactory_Run(this, &m_damaged);
    }
    ShadowStep(model);
}

void slCityScapeModelEntry::SetImpostor(const char* textureName, const float offset[3], const float halfSize[2])
{
    // An entry that already has its diffuse texture, or gets no name, is left as it is.
    if (m_impostor.diffuse != nullptr || textureName == nullptr || textureName[0] == '\0')
        return;
    std::memcpy(m_impostor.offset, offset, sizeof(m_impostor.offset));
    std::memcpy(m_impostor.halfSize, halfSize, sizeof(m_impostor.halfSize));
    char name[300];
    // The texture names come from one stem: "tower" gives "tower_3_d" for the diffuse and
    // "tower_3_ns" for the normal texture.
    std::snprintf(name, sizeof(name), "%s_3_d", textureName);
    m_impostor.diffuse = pmTexture_Load(name);
    // A name that nothing loaded leaves an empty record: no diffuse texture.
    if (m_impostor.diffuse != nullptr && pmTexture_IsGood(m_impostor.diffuse) == 0)
    {
        pmTexture_Destroy(m_impostor.diffuse);
        m_impostor.diffuse = nullptr;
    }
    std::snprintf(name, sizeof(name), "%s_3_ns", textureName);
    m_impostor.normal = pmTexture_Load(name);
    m_impostor.decl = slCityScapeImpostor_CreateDecl();
    if (m_impostor.quad == nullptr)
    {
        // Four corners of x, y, u, v, going round from the top left. Positions run from -1 to 1
        // and v grows downwards, so (-1, 1) has texture coordinate (0, 0).
        const float quad[16] = {-1, 1, 0, 0, 1, 1, 1, 0, 1, -1, 1, 1, -1, -1, 0, 1};
        m_impostor.quad = pmVertexBuffer_CreateFromData(int32_t(sizeof(quad)), quad);
    }
    // The bin depends on the diffuse texture alone; a missing normal texture does not prevent it.
    if (m_impostor.diffuse != nullptr)
        slCityScapeModelEntry_Impostor::CreateRenderBin(this);
}

// Stores the mark in the record and passes it to impostor bins that already exist. The model
// library also reads the stored flag when a chunk arrives, to choose the texture name, so a mark
// set before then changes which texture is loaded.
void slCityScapeModelEntry::SetDamageMark(uint8_t flag, uint8_t level)
{
    m_impostor.damageFlag = flag;
    m_impostor.damageLevel = level;
    for (slCityScapeRenderBin* bin : m_renderBins)
        if (bin->GetType() == slCityScapeImpostorBin_GetTypeRecord())
            static_cast<slCityScapeModelEntry_Impostor::RenderBin*>(bin)->SetDamageMark(flag, level);
}

// Frees only what belongs to the entry's own kind. Models belong to the library's chunk and are
// merely forgotten, and the render bins are not deleted here. An entry without a model owns
// nothing and falls to the default case.
void slCityScapeModelEntry::ReleaseResources()
{
    switch (m_kind)
    {
    case Kind_Model:
        if (m_model.replacementShader != nullptr)
            pmShader_Destroy(m_model.replacementShader);
        m_model.replacementShader = nullptr;
        m_model.ReleaseDecls();
        m_model.model = nullptr;
        m_shadow.ReleaseDecls();
        break;
    case Kind_DamagedModel:
        m_damaged.ReleaseDecls();
        m_shadow.ReleaseDecls();
        break;
    case Kind_Impostor:
        // The quad and declaration are made even when the diffuse texture is missing.
        if (m_impostor.quad != nullptr)
            pmVertexBuffer_Destroy(m_impostor.quad);
        if (m_impostor.decl != nullptr)
            pmVertexDecl_Destroy(m_impostor.decl);
        if (m_impostor.diffuse != nullptr)
            pmTexture_Destroy(m_impostor.diffuse);
        if (m_impostor.normal != nullptr)
            pmTexture_Destroy(m_impostor.normal);
        m_impostor.quad = nullptr;
        m_impostor.decl = nullptr;
        m_impostor.diffuse = nullptr;
        m_impostor.normal = nullptr;
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// The factory

namespace
{
// What a pass shares with its handlers, whose fixed signature has no room for a context pointer.
// The material pointers are borrowed from the model's state stream.
struct slFactoryState
{
    int32_t kind = 0;
    slCityScapeModelEntry* entry = nullptr;
    slCityScapeModelEntry_Part* part = nullptr;
    uint32_t materialCount = 0;
    pmModelRenderState* materials[slCityScapeRenderBinBindMaterialMax] = {};
};
slFactoryState s_factory;

// Stands in for commands that must have no effect while a model is walked only to build bins.
void FactoryNothing(uint32_t, uint32_t, const uint32_t*) {}

void FactoryMaterial(uint32_t, uint32_t, const uint32_t*)
{
    // Cleared before anything can return, so a node without a state stream cannot inherit the
    // previous node's materials; the geometry handler makes no bins when the count is zero.
    s_factory.materialCount = 0;
    pmModelStream* states = pmModelStream_GetBound(3);
    if (states == nullptr)
        return;
    const uint16_t node = pmModelStream_GetCurrentNodex();
    uint32_t count = pmModelStream_GetNodexDataCount(states, node);
    // Limits the count to the fixed array: with 9 materials the first 7 are kept and 2 ignored.
    if (count > slCityScapeRenderBinBindMaterialMax)
    {
        static int32_t s_occurrence = 0;
        if (crLog_ShouldReportRepeat(2, ++s_occurrence))
            crLog_WarningRepeated(s_occurrence,
                                  "RenderBinBindMaterialCommand() tried to bind more materials than "
                                  "m_renderBinBindMaterialMax. Excess materials are ignored. ");
        count = slCityScapeRenderBinBindMaterialMax;
    }
    s_factory.materialCount = count;
    for (uint32_t i = 0; i < count; ++i)
        s_factory.materials[i] = static_cast<pmModelRenderState*>(pmModelStream_GetNodexItem(states, node, i));
    for (uint32_t i = 0; i < count; ++i)
    {
        pmShader* current = pmModelRenderState_GetShader(s_factory.materials[i]);
        const char* mapped = current != nullptr ? slCityScapeShaders_RemapToCurrent(pmShader_GetName(current)) : nullptr;
        // A material without a shader, or with one that has no mapping, stays as it is.
        if (mapped == nullptr)
            continue;
        pmShader* shader = pmShader_Load(mapped);
        if (shader == nullptr)
            continue;
        pmModelRenderStateStream_SetShader(states, node, shader);
        // Drops the reference from the load above, once the stream has been given the shader.
        pmShader_Destroy(shader);
    }
}

// Makes a bin for each draw of the current node. The node's table starts with a list count
// followed by byte offsets into the payload; each offset leads to a group holding a draw count and
// then records of six words. Draw j of a group uses material j.
void FactoryGeometry(uint32_t, uint32_t, const uint32_t*)
{
    const pmModelStream* geometry = pmModel_GetBoundGeometryStream();
    // Relies on the material command having run earlier for this node.
    if (s_factory.materialCount == 0 || geometry == nullptr)
        return;
    const uint32_t* lists = pmModelGeometryStream_GetNodeLists(geometry, pmModelStream_GetCurrentNodex());
    if (lists == nullptr)
        return;
    const uint8_t* payload = static_cast<const uint8_t*>(pmModelStream_GetPayload(geometry));
    const pmVertexDecl* geometryDecl = pmModelGeometryStream_GetDecl(geometry);
    // The three extra slots are for the instance components, which number three in area-light
    // mode.
    pmVertexComponent components[pmModelGeometry_MaxComponents + 3];
    int32_t count = 0;
    if (geometryDecl != nullptr)
    {
        count = std::min(pmVertexDecl_GetComponentCount(geometryDecl), int32_t(pmModelGeometry_MaxComponents));
        std::memcpy(components, pmVertexDecl_GetComponents(geometryDecl), size_t(count) * sizeof(pmVertexComponent));
    }
    // Geometry is forced onto stream 0, because DrawInstanced binds the model's buffer there and
    // the instances on stream 1.
    for (int32_t i = 0; i < count; ++i)
        components[i].stream = 0;
    count += slCityScape_GetInstanceComponents(components + count);
    for (uint32_t l = 0; l < lists[0]; ++l)
    {
        const uint32_t* group = reinterpret_cast<const uint32_t*>(payload + lists[1 + l]);
        uint32_t draws = group[0];
        if (draws > s_factory.materialCount)
        {
            static int32_t s_occurrence = 0;
            if (crLog_ShouldReportRepeat(2, ++s_occurrence))
                crLog_WarningRepeated(s_occurrence,
                                      "?? CityScape model '%s' has a geometry group of %u draws for %u materials; "
                                      "the extra draws are skipped",
                                      s_factory.entry->GetName(), draws, s_factory.materialCount);
            // Each draw needs a material of the same index, so a group of 5 draws with 3 materials
            // yields 3 bins.
            draws = s_factory.materialCount;
        }
        for (uint32_t j = 0; j < draws; ++j)
        {
            pmModelRenderState* material = s_factory.materials[j];
            slCityScapeRenderBin* bin =
                slCityScapeRenderBinFactory_CreateBin(s_factory.kind, s_factory.entry, pmModelRenderState_GetShader(material));
            if (bin == nullptr)
                continue;
            pmModelGeometryBatch draw;
            // Word 0 is the draw count, so record j starts at word 1 + 6 * j; draw 2 begins at
            // word 13.
            std::memcpy(&draw, group + 1 + 6 * j, sizeof(draw));
            // Each creation gets its own copy, so the shared list stays unchanged for the next
            // draw.
            pmVertexComponent copy[pmModelGeometry_MaxComponents + 3];
            std::memcpy(copy, components, size_t(count) * sizeof(pmVertexComponent));
            pmVertexDecl* decl = pmVertexDecl_Create(copy, count, false);
            // The part holds the reference that ReleaseDecls later gives back; the bin gets only
            // the pointer.
            if (decl != nullptr)
                s_factory.part->decls.push_back(decl);
            // Valid because passes run with the model, damaged or shadow kind, whose bins all
            // derive from the model bin. The impostor kind must not be set during a pass.
            auto* modelBin = static_cast<slCityScapeModelEntry_Model::RenderBin*>(bin);
            modelBin->SetGeometry(geometry, draw, material, decl);
            modelBin->SetRasteriserState(&slCityScapeRasteriserState_Culling);
        }
    }
}
} // namespace

// The kind stays in force until the next call and a pass does not reset it, so it has to be set
// before each pass.
void slCityScapeRenderBinFactory_SetKind(int32_t kind) { s_factory.kind = kind; }

// Walks a model's command stream with the factory's handlers in place of the normal ones. Commands
// 3 to 7 are silenced, 8 collects materials and 9 makes bins; other commands keep their handlers.
void slCityScapeRenderBinFactory_Run(slCityScapeModelEntry* entry, slCityScapeModelEntry_Part* part)
{
    s_factory.entry = entry;
    s_factory.part = part;
    s_factory.materialCount = 0;
    // The handler table is global, so the whole of it is saved and put back afterwards. Otherwise
    // later command streams would build bins rather than perform their usual commands.
    pmModelCommandHandler saved[pmModelCommand_HandlerCount];
    for (uint32_t id = 0; id < pmModelCommand_HandlerCount; ++id)
        saved[id] = pmModelCommandStream_GetHandler(id);
    for (uint32_t id = 3; id <= 7; ++id)
        pmModelCommandStream_SetHandler(id, FactoryNothing);
    pmModelCommandStream_SetHandler(8, FactoryMaterial);
    pmModelCommandStream_SetHandler(9, FactoryGeometry);
    if (part->model != nullptr)
    {
        pmModel_BindStreams(part->model);
        if (const pmModelStream* commands = pmModel_GetStreamOfType(part->model, 0))
            pmModelCommandStream_Execute(commands);
    }
    for (uint32_t id = 0; id < pmModelCommand_HandlerCount; ++id)
        pmModelCommandStream_SetHandler(id, saved[id]);
    // Entry and part are valid only during a pass; the kind is left set.
    s_factory.entry = nullptr;
    s_factory.part = nullptr;
}

slCityScapeRenderBin* slCityScapeRenderBinFactory_CreateBin(int32_t kind, slCityScapeModelEntry* entry, pmShader* shader)
{
    switch (kind)
    {
    case slCityScapeFactoryKind_Impostor:
        // This bin is only constructed. Registering it and adding it to the entry is left to the
        // caller, unlike the model kinds below.
        return new slCityScapeModelEntry_Impostor::RenderBin(entry);
    case slCityScapeFactoryKind_Model:
    case slCityScapeFactoryKind_DamagedModel:
    {
        // Both kinds share the set-up below; only the class differs, and with it the type record
        // and Render.
        slCityScapeModelEntry_Model::RenderBin* bin = kind == slCityScapeFactoryKind_Model
                                                          ? new slCityScapeModelEntry_Model::RenderBin(0)
                                                          : new slCityScapeModelEntry_DamagedModel::RenderBin(0);
        bin->SetShader(shader);
        slCityScapeRenderBins_Register(bin);
        entry->AddRenderBin(bin);
        return bin;
    }
    case slCityScapeFactoryKind_Shadow:
    {
        auto* bin = new slCityScapeModelEntry_Shadow::RenderBin(0);
        slCityScapeModelShaderManager* shaders = slCityScapeModelShaderManager::GetInstance();
        // The shader passed in is ignored: a caster takes its shader from the manager, or has none
        // until a render finds the manager.
        if (shaders != nullptr)
            bin->SetShader(shaders->GetShadowShader(slCityScapeRenderBins_GetDetailedShadow() ? 0 : 1));
        slCityScapeRenderBins_Register(bin);
        // Shadow bins stay out of m_renderBins, so walking an entry's bins never meets them. The
        // member points to the bin made last.
        entry->m_shadowBin = bin;
        return bin;
    }
    default:
        // An unknown kind gives null, and the geometry handler skips that draw.
        return nullptr;
    }
}
