/*
 * Holds what an emitter's instances share: the material or model record, the filed modules, the
 * vertex pools and the lighting of lit emitters. Modules enter through OnModuleAdded and are filed
 * into spawn, update and kill lists, which the Run functions walk for a range of particles.
 * Finalise collects the channels the modules use, picks a render declaration from them and sizes
 * the vertex pools from that, so it has to run after modules, type and capacity are set and before
 * instances take pools. A lit prototype also has a primary instance, whose particles it draws into
 * a buffer that other instances show.
 */
#include "Particles/System/SL_ParticleEmitterPrototype.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Particles/Modules/SL_ModuleProperty.h"
#include "Particles/Modules/SL_ModuleXMacro.h"
#include "Particles/Modules/SL_ParticleModule.h"
#include "Particles/System/SL_ParticleEmitterInstance.h"
#include "Particles/System/SL_ParticleEmitterLitInstance.h"
#include "Particles/System/SL_ParticleGroup.h"
#include "Particles/System/SL_ParticleModuleJobController.h"
#include "Particles/System/SL_ParticleRender.h"
#include "Particles/System/SL_ParticleRenderDecl.h"
#include "Particles/System/SL_PrototypeFile.h"
#include "Particles/System/SL_PrototypeFileIO_XML.h"
#include "PM_RenderState.h"
#include "PM_Texture.h"
#include "SL_Effects.h"
#include "Tracing/CR_Log.h"
#include "UTL_XmlElement.h"
#include "Utility/UTL_Random.h"

#define SL_BASE_PROTOTYPE_HERE() \
    crLog_SetSourceLocation("GraphicsEngine/Source/Effects/Particles/SL_ParticleBasePrototype", __LINE__, false)

namespace
{
// A name's position is its data type number: LoadClassBlock turns a match at index t into type t,
// and GetDataTypeName goes the other way. The spelling is what the files hold, and the order has
// to match the slParticleDataType values.
const char* const kslEmitter_TypeNames[slParticleBasePrototype::kTypeNameCount] = {"sprite", "model", "beam", "trail"};
}  // namespace

const char* slParticleBasePrototype::GetDataTypeName(int32_t type)
{
    return type >= 0 && type < kTypeNameCount ? kslEmitter_TypeNames[type] : nullptr;
}

void slParticleBasePrototype::SetParticleDataType(int32_t type)
{
    // Setting the same type again keeps the present record with its contents; only a real change
    // throws it away and starts from a new one.
    if (type == m_dataType)
        return;
    DestroyDataRecord();
    m_dataType = type;
    if (type == slParticleDataType_Model)
        m_moduleSupportFlags |= slModuleSupport_Model;
    else
        m_moduleSupportFlags &= ~uint32_t(slModuleSupport_Model);
    switch (type)
    {
    case slParticleDataType_Sprite: m_materialData = new slParticleDataSprite(); break;
    case slParticleDataType_Beam: m_materialData = new slParticleDataBeam(); break;
    case slParticleDataType_Trail: m_materialData = new slParticleDataTrail(); break;
    case slParticleDataType_Model: m_modelData = new slParticleDataModel(); break;
    default: break;
    }
    if (m_materialData != nullptr)
        m_materialData->Init();
    // The declaration is chosen by type as well as by channels, so the old one no longer fits
    // after a change of type.
    UpdateRenderDeclaration(nullptr);
}

void slParticleBasePrototype::DestroyDataRecord()
{
    if (m_materialData != nullptr)
    {
        // Release comes before delete, and the pointer is cleared because GetRenderHints,
        // GetMaterial and SetParticleDataType test it to see which record exists.
        m_materialData->Release();
        delete m_materialData;
        m_materialData = nullptr;
    }
    if (m_modelData != nullptr)
    {
        m_modelData->Release();
        delete m_modelData;
        m_modelData = nullptr;
    }
}

void slParticleBasePrototype::SetMaterialData(int32_t type, const slParticleDataMaterial& data)
{
    SetParticleDataType(type);
    // A model or none type has no material record to copy into, and copying a record onto itself
    // is skipped.
    if (m_materialData == nullptr || m_materialData == &data)
        return;
    m_materialData->SetRenderHints(data.GetRenderHints());
    m_materialData->GetMaterial() = data.GetMaterial();
}

void slParticleBasePrototype::SetModelData(slParticleDataModel& data)
{
    SetParticleDataType(slParticleDataType_Model);
    if (m_modelData != nullptr)
        m_modelData->TakeFrom(data);
}

uint32_t slParticleBasePrototype::GetRenderHints() const
{
    // SetParticleDataType makes at most one of the two records, so the order of the tests doesn't
    // matter; with neither, the hints are 0.
    if (m_materialData != nullptr)
        return m_materialData->GetRenderHints();
    return m_modelData != nullptr ? m_modelData->GetRenderHints() : 0u;
}

void slParticleBasePrototype::Finalise()
{
    // The channels of the modules' usage records (Lifetime's leaves out the random number, which
    // it then does not write), with the four every emitter carries.
    uint32_t channels = slParticleChannel_Always;
    for (int32_t i = 0; i < GetModuleCount(); ++i)
        if (const auto* module = dynamic_cast<const slParticleModule*>(GetModule(i)))
            if (const slParticleModuleUsageBits* usage = slParticleModuleUsageBitsByClassID(uint32_t(module->GetClassID())))
                channels |= usage->UsedChannels;
    m_channels |= channels;
    // The order counts: the declaration is picked from the channels just gathered, and the pools
    // are sized from the declaration.
    UpdateRenderDeclaration(nullptr);
    RecreateVertexBufferPools();
}

slMaterial* slParticleBasePrototype::GetMaterial()
{
    if (m_materialData != nullptr)
        return &m_materialData->GetMaterial();
    crLog_SetSourceLocation("GraphicsEngine/Source/Effects/Particles/SL_ParticleBasePrototype", __LINE__, false);
    crLog_Error("Attempted to get the material on a particle system of a type where this isn't well defined.");
    return nullptr;
}

bool slParticleBasePrototype::ReplaceMaterialShader(pmShader* shader)
{
    slMaterial* material = GetMaterial();
    if (material == nullptr)
        return false;
    slMaterial copy(*material);
    copy.SetShader(shader);
    *material = copy;
    return true;
}

bool slParticleEmitterPrototype::HasNoSpawnRate() const
{
    return required.spawnRateMin.IsUnset() && required.spawnRateMax.IsUnset();
}

float slParticleEmitterPrototype::GetSpawnRate(utlRandom* random, float t) const
{
    return utlRandomRange(random, required.spawnRateMin.Evaluate(t), required.spawnRateMax.Evaluate(t));
}

void slParticleEmitterPrototype::OnModuleAdded(slEffectComponentModule* module)
{
    slParticleBasePrototype::OnModuleAdded(module);
    FileModule(module);
}

void slParticleEmitterPrototype::FileModule(slEffectComponentModule* module)
{
    // A module goes into each list whose step it has, so one with spawn and update work sits in
    // two lists. Modules of other kinds stay with the base class only. The lists hold plain
    // pointers and own nothing.
    auto* particle = dynamic_cast<slParticleModule*>(module);
    if (particle == nullptr)
        return;
    if (particle->HasUpdate())
        m_update.push_back(particle);
    if (particle->HasSpawn())
        m_spawn.push_back(particle);
    if (particle->HasKill())
        m_kill.push_back(particle);
}

void slParticleEmitterPrototype::OnModuleRemoved(slEffectComponentModule* module)
{
    slParticleBasePrototype::OnModuleRemoved(module);
    // The module may sit in several lists, so all three are searched; remove keeps the order of
    // the others, which matters because modules run in list order.
    for (std::vector<slParticleModule*>* list : {&m_spawn, &m_update, &m_kill})
        list->erase(std::remove(list->begin(), list->end(), module), list->end());
}

void slParticleEmitterPrototype::RebuildModuleLists(int32_t first, int32_t second)
{
    slParticleBasePrototype::RebuildModuleLists(first, second);
    // Refilled from the base's new order, so that spawn and kill modules run in the order of the
    // module list. Clearing a vector keeps the room ReserveModuleLists made.
    m_spawn.clear();
    m_update.clear();
    m_kill.clear();
    for (int32_t i = 0; i < GetModuleCount(); ++i)
        FileModule(GetModule(i));
}

void slParticleEmitterPrototype::LoadClassBlock(const utlXmlElement* element, slPrototypeFileIO_XML* io)
{
    if (const utlXmlElement* detail = element->FindChild("detail"))
    {
        const utlXmlElement* data = detail->FindChild("slParticleData");
        const char* typeName = data != nullptr ? data->GetAttribute("type") : nullptr;
        // Stays none when the block is missing or its type is unknown; then no record is made and
        // the emitter keeps what it had.
        int32_t type = slParticleDataType_None;
        for (int32_t t = 0; typeName != nullptr && t < kTypeNameCount; ++t)
            if (std::strcmp(typeName, kslEmitter_TypeNames[t]) == 0)
                type = t;
        if (type == slParticleDataType_Model)
        {
            // The method is kept (the file saves back as read).
            const char* method = slPrototypeFileIO_XML::ChildText(data, "model_render_method");
            const char* blend = slPrototypeFileIO_XML::ChildText(data, "model_blend_state");
            const char* name = slPrototypeFileIO_XML::ChildText(data, "model");
            // Read into a local record first: SetModelData switches the type, which creates the
            // emitter's own record, and only then can the values be handed over.
            slParticleDataModel read;
            read.SetRenderHints(uint32_t(slModuleXml_ParseInt(slPrototypeFileIO_XML::ChildText(data, "render_hint"))));
            if (method != nullptr)
                read.SetModelRenderMethod(uint32_t(slModuleXml_ParseInt(method)));
            if (blend != nullptr)
                read.SetBlendMode(uint32_t(slModuleXml_ParseInt(blend)));
            // The name stays with the emitter (and is written back) even when the chunk is missing.
            if (name != nullptr)
                read.LoadModel(name, "");
            SetModelData(read);
        }
        else if (type != slParticleDataType_None)
        {
            slParticleDataMaterial read;
            read.SetRenderHints(uint32_t(slModuleXml_ParseInt(slPrototypeFileIO_XML::ChildText(data, "render_hint"))));
            const slPrototypeFile* file = io != nullptr ? io->GetFile() : nullptr;
            slPrototypeFileIO_XML::Material_Load(data, read.GetMaterial(), file != nullptr ? file->GetLibrary() : nullptr);
            SetMaterialData(type, read);
        }
        if (const char* phase = slPrototypeFileIO_XML::ChildText(detail, "render_phase"))
        {
            renderPhase = slModuleXml_ParseInt(phase);
            // Kept as read so the file saves back unchanged; such an emitter is never drawn.
            if (!HasValidRenderPhase())
                crLog_Error("Emitter '%s' has render phase %d, outside -2..31: it is never drawn", GetName(),
                            int(renderPhase));
        }
        if (const char* capacity = slPrototypeFileIO_XML::ChildText(detail, "max_particles"))
        {
            maxParticles = slModuleXml_ParseInt(capacity);
            // A request of -5 becomes 0, and a later save writes the 0.
            if (maxParticles < 0)
            {
                crLog_Warning("Emitter '%s' asks for %d particles: it holds none", GetName(), maxParticles);
                maxParticles = 0;
            }
        }
        if (const char* extension = slPrototypeFileIO_XML::ChildText(detail, "extension_prerender"))
            extensionPreRender = crString(extension);
        if (const char* extension = slPrototypeFileIO_XML::ChildText(detail, "extension_postrender"))
            extensionPostRender = crString(extension);
    }
    // This block sits beside detail, not inside it, and is read even when detail is missing.
    if (const utlXmlElement* block = element->FindChild("slParticleModuleRequired"))
        slPrototypeFileIO_XML::Required_Load(block, required);
}

void slParticleEmitterPrototype::SaveClassBlock(slPrototypeFileIO_XML* io) const
{
    io->BeginElement("detail");
    if (const char* typeName = GetDataTypeName(GetParticleDataType()))
    {
        io->BeginElement("slParticleData", "type", typeName);
        io->WriteIntLine("render_hint", int32_t(GetRenderHints()));
        if (const slParticleDataModel* model = GetModelData())
        {
            io->WriteIntLine("model_render_method", int32_t(model->GetModelRenderMethod()));
            io->WriteIntLine("model_blend_state", int32_t(model->GetBlendMode()));
            if (model->GetModelName()[0] != '\0')
                io->WriteTextLine("model", model->GetModelName());
        }
        else if (const slParticleDataMaterial* data = GetMaterialData())
            io->Material_Save(data->GetMaterial());
        io->EndElement("slParticleData");
    }
    io->WriteIntLine("render_phase", renderPhase);
    io->WriteIntLine("max_particles", maxParticles);
    io->WriteTextLine("extension_prerender", extensionPreRender.c_str());
    io->WriteTextLine("extension_postrender", extensionPostRender.c_str());
    io->EndElement("detail");
    io->Required_Save(required);
}

// ---------------------------------------------------------------------------
// Render declaration and vertex pools

slParticleBasePrototype::~slParticleBasePrototype()
{
    DestroyDataRecord();
    m_dataType = slParticleDataType_None;
    slParticleRenderDecl_Release(m_renderDecl);
    m_renderDecl = nullptr;
    // An acquired pool is still pointed to by its instance, and that pointer would dangle once the
    // pools go with this object; hence the fatal report.
    for (const slParticleVertexPool& pool : m_vertexPools)
        if (pool.key != 0)
        {
            SL_BASE_PROTOTYPE_HERE();
            crLog_Fatal("slParticleBasePrototype destructor called while Instances are active?!?!");
        }
}

void slParticleBasePrototype::UpdateRenderDeclaration(utlRandom*)
{
    // The old declaration is given back before a new one is asked for. Without modules or channels
    // there is none, and RecreateVertexBufferPools then sizes the free pools to 0 bytes.
    slParticleRenderDecl_Release(m_renderDecl);
    m_renderDecl = nullptr;
    if (GetModuleCount() > 0 && m_channels != 0)
        m_renderDecl = slParticleRender_DetermineBestRenderDecl(m_dataType, m_channels);
}

void slParticleBasePrototype::ReserveInstances(int32_t count)
{
    // The pool count only grows. Call this before any pool is acquired: growing can move the
    // vector's storage, and AcquireVertexBufferPool hands out pointers into it.
    if (count > int32_t(m_vertexPools.size()))
        m_vertexPools.resize(size_t(count));
    RecreateVertexBufferPools();
}

void slParticleBasePrototype::RecreateVertexBufferPools()
{
    uint64_t bytes = m_renderDecl != nullptr ? m_renderDecl->GetByteSize(uint64_t(maxParticles > 0 ? maxParticles : 0)) : 0;
    const uint64_t limit = slParticleRender::GetVertexDataSize();
    // A need equal to the limit still fits. With a limit of 48000 bytes, an emitter that needs
    // 64000 is reported and its pools get 0 bytes, while one that needs exactly 48000 gets pools
    // of that size.
    if (bytes > limit)
    {
        SL_BASE_PROTOTYPE_HERE();
        crLog_Error("Emitter '%s' needs %llu bytes of vertices for %d particles, more than the %llu of the particle "
                    "renderer's vertex data: it is not drawn",
                    GetName(), static_cast<unsigned long long>(bytes), int(maxParticles),
                    static_cast<unsigned long long>(limit));
        bytes = 0;
    }
    for (slParticleVertexPool& pool : m_vertexPools)
    {
        if (pool.key != 0)
        {
            SL_BASE_PROTOTYPE_HERE();
            crLog_Fatal("slParticleBasePrototype::RecreateVertexBufferPools called while Instances are active?!?!");
            continue;
        }
        pool.bytes = bytes;
    }
}

slParticleVertexPool* slParticleBasePrototype::AcquireVertexBufferPool(uintptr_t key)
{
    // Key 0 marks a free pool, so a caller's key must not be 0. The first free pool is taken; null
    // means that every pool is taken or none was reserved.
    for (slParticleVertexPool& pool : m_vertexPools)
        if (pool.key == 0)
        {
            pool.key = key;
            return &pool;
        }
    return nullptr;
}

void slParticleBasePrototype::ReleaseVertexBufferPool(uintptr_t key)
{
    // Only the key is cleared; the size stays for the next holder. An unknown key changes nothing,
    // and a key that holds two pools frees one per call.
    for (slParticleVertexPool& pool : m_vertexPools)
        if (pool.key == key)
        {
            pool.key = 0;
            return;
        }
}

// ---------------------------------------------------------------------------
// Instances and module lists

slEffectComponentInstance* slParticleEmitterPrototype::CreateComponentInstance(slEffectInstance* owner,
                                                                               slEffectScheduleItem* item)
{
    slParticleEmitterInstancePool* pool = slParticleEmitterInstancePool::GetPlain();
    slParticleEmitterInstance* instance = pool != nullptr ? pool->Alloc(this, owner, item) : nullptr;
    // Counted only when the pool gave an instance, so that each count has a matching
    // CountDestroyed.
    if (instance != nullptr)
        CountCreated();
    return instance;
}

void slParticleEmitterPrototype::DestroyComponentInstance(slEffectComponentInstance* instance)
{
    if (instance == nullptr)
        return;
    auto* emitter = dynamic_cast<slParticleEmitterInstance*>(instance);
    if (emitter == nullptr)
    {
        crLog_SetSourceLocation("GraphicsEngine/Source/Effects/Particles/SL_ParticleEmitterPrototype", __LINE__, false);
        crLog_Fatal("slParticleEmitterPrototype::DestroyComponentInstance() asked to destroy a class that isn't a "
                    "slParticleEmitterInstance");
        return;
    }
    CountDestroyed();
    if (slParticleEmitterInstancePool* pool = slParticleEmitterInstancePool::GetPlain())
        pool->Free(emitter);
}

void slParticleEmitterPrototype::ReserveModuleLists(int32_t count)
{
    // A negative count would become a huge size_t and make reserve throw, so it is taken as 0.
    const size_t room = size_t(count > 0 ? count : 0);
    m_spawn.reserve(room);
    m_update.reserve(room);
    m_kill.reserve(room);
}

void slParticleEmitterPrototype::ValidateModuleLists()
{
    for (const std::vector<slParticleModule*>* list : {&m_spawn, &m_kill})
        if (!list->empty() && list->data() == nullptr)
        {
            crLog_SetSourceLocation("Core/Source/Job/JobVector", __LINE__, false);
            crLog_Fatal("JobVector has non-zero size but no storage!");
        }
}

namespace
{
// Whether a module of a list runs in this pass; fatal passes report and run nothing.
bool slEmitter_RunsInPass(const slParticleModule* module, int32_t jobIndex, int32_t pass)
{
    (void)module;
    // While the job controller is active, pass 0 runs every module and pass 2 only those without a
    // job. A module with job index 4 is therefore skipped in pass 2, and one with -1 runs. With
    // the controller inactive, passes 0, 2 and 3 run every module and pass 1 none.
    if (slParticleModuleJobController::IsActive())
    {
        if (pass == 1 || pass == 3)
        {
            crLog_SetSourceLocation("GraphicsEngine/Source/Effects/Particles/SL_ParticleEmitterPrototype", __LINE__,
                                    false);
            crLog_Fatal("oh noes");
            return false;
        }
        return pass == 0 || (pass == 2 && jobIndex < 0);
    }
    return pass == 0 || pass == 2 || pass == 3;
}
}  // namespace

void slParticleEmitterPrototype::RunSpawnModules(slParticleEmitterInstance* instance, slParticleGroup* group, float dt,
                                                 uint32_t first, uint32_t count, int32_t pass) const
{
    if (count == 0)
        return;
    // The instance may be null; the modules then get the identity matrix and a zero velocity in
    // place of its own.
    const maMatrix4x4& world = instance != nullptr ? instance->jobView.worldTransform : maMatrix4x4_Identity;
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    const float* velocity = instance != nullptr ? &instance->jobView.worldVelocity.x : zero;
    for (slParticleModule* module : m_spawn)
        if (slEmitter_RunsInPass(module, module->GetSpawnJobId(), pass))
            module->Spawn(instance, group, dt, first, count, world, velocity);
}

void slParticleEmitterPrototype::RunUpdateModules(slParticleEmitterInstance* instance, slParticleGroup* group, float dt,
                                                  uint32_t first, uint32_t count, int32_t pass) const
{
    if (count == 0)
        return;
    const maMatrix4x4& world = instance != nullptr ? instance->jobView.worldTransform : maMatrix4x4_Identity;
    const float* bounds = instance != nullptr ? instance->GetBoundingBox() : nullptr;
    // The modules with jobs first, in the order their job lists run (list order within a list),
    // then the others in list order: the same order whether the jobs or this thread run them.
    const auto order = [](const slParticleModule* module) {
        return module->GetUpdateJobId() >= 0
                   ? slParticleModuleJobController::GetUpdateOrder(module->GetClassID())
                   : slParticleModuleJobController::kMaxControllers * slParticleModuleJobController::kSubLists;
    };
    // Each round finds the smallest order above the last one and runs the modules that share it,
    // which gives a sorted walk without sorting m_update or allocating. Orders 7, 2, 7 run as the
    // second module, then the first, then the third. Starting at -1 lets order 0 in, so an order
    // has to be 0 or more to run.
    for (int32_t round = -1;;)
    {
        int32_t next = -1;
        for (const slParticleModule* module : m_update)
            if (order(module) > round && (next < 0 || order(module) < next))
                next = order(module);
        if (next < 0)
            break;
        for (slParticleModule* module : m_update)
            if (order(module) == next && slEmitter_RunsInPass(module, module->GetUpdateJobId(), pass))
                module->Update(instance, group, dt, int32_t(first), count, bounds, world);
        round = next;
    }
}

void slParticleEmitterPrototype::RunDeathModules(slParticleEmitterInstance* instance, slParticleGroup* group,
                                                 uint32_t first, uint32_t count, int32_t pass) const
{
    if (count == 0)
        return;
    for (slParticleModule* module : m_kill)
        if (slEmitter_RunsInPass(module, module->GetKillJobId(), pass))
            module->Kill(instance, group, first, count);
}

// ---------------------------------------------------------------------------
// Lit emitter

namespace
{
maVector4D slLit_Scaled(const maVector4D& colour, float brightness)
{
    // Alpha is scaled with the rest and nothing is clamped: (0.5, 0.25, 0, 1) at brightness 2
    // gives (1, 0.5, 0, 2).
    return maVector4D(colour.x * brightness, colour.y * brightness, colour.z * brightness, colour.w * brightness);
}
}  // namespace

maVector4D slParticleEmitterLitPrototype::GetAmbientLight() const
{
    return slLit_Scaled(m_ambientColour, m_ambientBrightness);
}

maVector4D slParticleEmitterLitPrototype::GetDiffuseLight() const
{
    return slLit_Scaled(m_diffuseColour, m_diffuseBrightness);
}

void slParticleEmitterLitPrototype::AddReference(slEffectSystem* system)
{
    // Only the first reference creates the shared instance, in the system of that first caller;
    // the system passed by later callers is ignored. If the creation fails the count still stands,
    // and a new attempt is made only after it has dropped to 0 again.
    if (++m_references != 1)
        return;
    m_system = system;
    m_shared = system != nullptr && GetOwner() != nullptr ? system->CreateInstance(GetOwner(), nullptr) : nullptr;
    // This hold is the prototype's own and is given back in RemoveReference or the destructor.
    if (m_shared != nullptr)
        ++m_shared->referenceCount;
}

void slParticleEmitterLitPrototype::RemoveReference()
{
    if (m_references <= 0)
        return;
    // m_shared is set only when a system was passed, so m_system can be used without a test here.
    // The prototype's own hold is dropped first, then the effect stops emitting and is handed back
    // to the system.
    if (m_references == 1 && m_shared != nullptr)
    {
        --m_shared->referenceCount;
        m_shared->StopEmitting();
        m_system->ReleaseInstance(m_shared);
        m_shared = nullptr;
    }
    --m_references;
}

slParticleEmitterLitPrototype::~slParticleEmitterLitPrototype()
{
    SetToneTextureRef(nullptr);
    if (m_shared != nullptr)
        --m_shared->referenceCount;
    m_shared = nullptr;
}

namespace
{
// The effect system whose particle heap holds a lit instance: its owner's, or the global one for
// a sub-emitter (which has no owner).
slEffectSystem* slLit_System(const slEffectInstance* owner)
{
    return owner != nullptr ? owner->system : slEffectSystem::GetGlobal();
}
}  // namespace

slEffectComponentInstance* slParticleEmitterLitPrototype::CreateComponentInstance(slEffectInstance* owner,
                                                                                  slEffectScheduleItem* item)
{
    slEffectSystem* system = slLit_System(owner);
    if (system == nullptr)
        return nullptr;
    // Constructed in place in the system's particle heap, so the instance has to end in
    // DestroyComponentInstance below. A failed allocation returns before the count, the
    // registration and m_primary are touched.
    void* memory = system->AllocParticleMemory(uint32_t(sizeof(slParticleEmitterLitInstance)), 16);
    if (memory == nullptr)
        return nullptr;
    const bool shared = owner == m_shared;
    auto* instance = new (memory) slParticleEmitterLitInstance(this, owner, item, !shared);
    CountCreated();
    if (instance->IsBufferRegistered())
        if (slParticleBufferManager* manager = slParticleBufferManager::GetInstance())
            manager->Register(instance);
    // The primary is the instance that RenderIntoBuffer draws and whose box GetCurrentBoundingBox
    // gives. The shared effect's emitter takes the role whenever it is created; otherwise the
    // first instance holds it until it is destroyed or the shared one replaces it.
    if (shared || m_primary == nullptr)
        m_primary = instance;
    return instance;
}

void slParticleEmitterLitPrototype::DestroyComponentInstance(slEffectComponentInstance* instance)
{
    if (instance == nullptr)
        return;
    auto* lit = dynamic_cast<slParticleEmitterLitInstance*>(instance);
    if (lit == nullptr)
    {
        crLog_SetSourceLocation("GraphicsEngine/Source/Effects/Particles/SL_ParticleEmitterPrototype", __LINE__, false);
        crLog_Fatal("slParticleEmitterPrototype::DestroyComponentInstance() asked to destroy a class that isn't a "
                    "slParticleEmitterInstance");
        return;
    }
    // The manager was given a pointer to this object, so it is taken out while the object still
    // exists.
    if (lit->IsBufferRegistered())
        if (slParticleBufferManager* manager = slParticleBufferManager::GetInstance())
            manager->Unregister(lit);
    // Cleared so that RenderIntoBuffer and GetCurrentBoundingBox don't use a dead instance; the
    // role stays empty until another one is created.
    if (lit == m_primary)
        m_primary = nullptr;
    CountDestroyed();
    // Asked before the destructor, since the owner is read from the object, and it must give the
    // same system that CreateComponentInstance allocated from.
    slEffectSystem* system = slLit_System(lit->GetOwner());
    lit->~slParticleEmitterLitInstance();
    if (system != nullptr)
        system->FreeParticleMemory(lit);
}

void slParticleEmitterLitPrototype::RenderIntoBuffer()
{
    maMatrix4x4 matrix;
    // The test order keeps the calls paired: without a primary nothing is begun, and after a
    // successful begin there is no way out before EndBufferRender.
    if (m_primary == nullptr || !BeginBufferRender(&matrix))
        return;
    // The sprites go in through a copy of their material that keeps the buffer's alpha as coverage.
    const slParticleDataMaterial* data = GetMaterialData();
    slMaterial bufferMaterial = data != nullptr ? data->GetMaterial() : slMaterial();
    bufferMaterial.SetCustomBlendState(&pmBlendState_AlphaBlendPremultipliedAlpha);
    // The override points at a local copy, so the previous one has to be put back before this
    // function returns. Without a material record the override is null.
    const slMaterial* previous = slParticleRender::SetMaterialOverride(data != nullptr ? &bufferMaterial : nullptr);
    // The fit placed the box in the emitter's space; the particles are stored in their own.
    const maVector3D offset = m_primary->GetParticleSpaceOffset();
    // Row 3 is the translation: with 5 there in x and an offset of -2, the particles are drawn
    // with 3.
    matrix.m[3][0] += offset.x;
    matrix.m[3][1] += offset.y;
    matrix.m[3][2] += offset.z;
    // RenderParticles and not Render, because a primary with the normal-buffer flag would
    // otherwise draw the lighting quad, which reads the buffer being filled.
    m_primary->RenderParticles(matrix);
    slParticleRender::SetMaterialOverride(previous);
    EndBufferRender();
}

void slParticleEmitterLitPrototype::GetCurrentBoundingBox(float* box) const
{
    const float* own = m_primary != nullptr ? m_primary->GetBoundingBox() : nullptr;
    const maVector3D offset = m_primary != nullptr ? m_primary->GetParticleSpaceOffset() : maVector3D(0, 0, 0);
    const float shift[3] = {offset.x, offset.y, offset.z};
    // Minimum and maximum of an axis move by the same amount: index 1 and index 4 both take
    // shift[1]. Without a primary the box is all zeros.
    for (int a = 0; a < 6; ++a)
        box[a] = own != nullptr ? own[a] + shift[a % 3] : 0.0f;
}

void slParticleEmitterLitPrototype::SetToneTexture(const char* name)
{
    SetToneTextureRef(name != nullptr && name[0] != '\0' ? pmTexture_Load(name) : nullptr);
}

void slParticleEmitterLitPrototype::SetToneTextureRef(pmTexture* texture)
{
    // The prototype owns the texture it is given and destroys the one it replaces; setting the
    // same pointer again must not destroy it.
    if (m_toneTexture != nullptr && m_toneTexture != texture)
        pmTexture_Destroy(m_toneTexture);
    m_toneTexture = texture;
}

void slParticleEmitterLitPrototype::LoadLightingBlock(const utlXmlElement* element, slPrototypeFileIO_XML* io)
{
    const utlXmlElement* lighting = element != nullptr ? element->FindChild("lighting") : nullptr;
    if (lighting == nullptr)
        return;
    // Each entry is optional, and a missing one keeps the present value.
    if (const utlXmlElement* e = lighting->FindChild("ambient_color"))
        m_ambientColour = slModuleXml_ReadVector4(e);
    if (const utlXmlElement* e = lighting->FindChild("ambient_brightness"))
        m_ambientBrightness = slModuleXml_ReadFloat(e);
    if (const utlXmlElement* e = lighting->FindChild("diffuse_color"))
        m_diffuseColour = slModuleXml_ReadVector4(e);
    if (const utlXmlElement* e = lighting->FindChild("diffuse_brightness"))
        m_diffuseBrightness = slModuleXml_ReadFloat(e);
    // An empty name leaves the current texture in place, unlike in SetToneTexture.
    if (const char* name = slPrototypeFileIO_XML::ChildText(lighting, "diffuse_tone_texture_name"))
        if (name[0] != '\0')
        {
            const slPrototypeFile* file = io != nullptr ? io->GetFile() : nullptr;
            SetToneTextureRef(slPrototypeFileIO_XML::LoadTexture(name, file != nullptr ? file->GetLibrary() : nullptr));
        }
}

void slParticleEmitterLitPrototype::SaveLightingBlock(slPrototypeFileIO_XML* io) const
{
    io->BeginElement("lighting");
    sfFile* out = io->GetOutput();
    slModuleXml_WriteVector4(out, 0, "ambient_color", m_ambientColour);
    slModuleXml_WriteFloat(out, 0, "ambient_brightness", m_ambientBrightness);
    slModuleXml_WriteVector4(out, 0, "diffuse_color", m_diffuseColour);
    slModuleXml_WriteFloat(out, 0, "diffuse_brightness", m_diffuseBrightness);
    io->WriteNewline();
    const char* name = m_toneTexture != nullptr ? pmTexture_GetName(m_toneTexture) : "";
    // Keeps what follows the last slash of either kind, so effects\textures\tone.dds is written as
    // tone.dds; c walks the whole string while name moves up behind it.
    for (const char* c = name; c != nullptr && *c != '\0'; ++c)
        if (*c == '\\' || *c == '/')
            name = c + 1;
    io->WriteTextLine("diffuse_tone_texture_name", name != nullptr ? name : "");
    io->EndElement("lighting");
}
