#include "SL_Effects.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <strings.h>

#include "Debugging/CR_Debug.h"
#include "Tracing/CR_Log.h"
#include "UTL_XmlElement.h"

// ---------------------------------------------------------------------------
// Instances

void slEffectInstance::SetPosition(float x, float y, float z)
{
    m_position[0] = x;
    m_position[1] = y;
    m_position[2] = z;
    const float box[6] = {x, y, z, x, y, z};
    SetBoundingBox(box);
}

void slEffectInstance::SetBoundingBox(const float* box)
{
    for (int i = 0; i < 6; ++i)
        m_bounds[i] = box[i];
}

void slEffectInstance::Restart()
{
    m_time = 0.0f;
    m_finished = false;
    m_stopped = false;
    ++m_restarts;
}

void slEffectInstance::SeekToTime(float seconds)
{
    m_time = seconds;
}

// ---------------------------------------------------------------------------
// Effect system

slEffectSystem::slEffectSystem(const slEffectSystemSettings& settings) : m_settings(settings)
{
    m_instances.reserve(settings.instanceCount);
    m_references.reserve(settings.referenceCount);
}

slEffectSystem::~slEffectSystem()
{
    DestroyAll();
}

slEffectInstance* slEffectSystem::CreateInstance(slEffectID prototype, slEffectEventHandler* handler)
{
    if (prototype == nullptr)
        return nullptr;
    if (m_instances.size() >= m_settings.instanceCount)
    {
        crLog_Warning("Reached reserve capacity of EffectInstance vector (%i). Returning NULL\n",
                      int(m_settings.instanceCount));
        return nullptr;
    }
    if (uint32_t(prototype->componentCount) > m_settings.componentsPerEffect)
    {
        crDebug_FatalError("Effect prototype '%s' needs %d emitters, max is %d", prototype->name.c_str(),
                           int(prototype->componentCount), int(m_settings.componentsPerEffect));
        return nullptr;
    }
    slEffectInstance* instance = new slEffectInstance();
    instance->m_prototype = prototype;
    instance->m_handler = handler;
    m_instances.push_back(instance);
    if (handler != nullptr)
        handler->OnEffectStarted(instance);
    return instance;
}

void slEffectSystem::Destroy(slEffectInstance* instance)
{
    std::erase(m_instances, instance);
    delete instance;
}

void slEffectSystem::ReleaseInstance(slEffectInstance* instance)
{
    if (instance == nullptr)
        return;
    instance->m_stopped = true;
    if (m_updating || !instance->m_finished)
    {
        instance->m_releaseMarked = true;
        return;
    }
    Destroy(instance);
}

slEffectReference* slEffectSystem::CreateReference(slEffectInstance** instanceSlot)
{
    if (m_references.size() >= m_settings.referenceCount)
    {
        crLog_Warning("Reached reserve capacity of EffectReference vector (%i). Returning NULL\n",
                      int(m_settings.referenceCount));
        return nullptr;
    }
    slEffectReference* reference = new slEffectReference{maMatrix4x4_Identity, instanceSlot};
    m_references.push_back(reference);
    return reference;
}

void slEffectSystem::DestroyReference(slEffectReference* reference)
{
    auto found = std::find(m_references.begin(), m_references.end(), reference);
    if (found == m_references.end())
    {
        crLog_Error("slEffectSystem::DestroyReference() was given a pointer (%p) that doesn't exist in the known "
                    "reference array!\n",
                    static_cast<void*>(reference));
        return;
    }
    m_references.erase(found);
    delete reference;
}

void slEffectSystem::DestroyAll()
{
    ++s_generation;
    for (slEffectInstance* instance : m_instances)
    {
        if (instance->refCount != 0)
        {
            crLog_Error("slEffectSystem::DestroyAll() failed as [%s] has a ref count of [%d] which should be 0\n",
                        instance->m_prototype->name.c_str(), int(instance->refCount));
            instance->refCount = 0;
        }
        delete instance;
    }
    m_instances.clear();
    for (slEffectReference* reference : m_references)
        delete reference;
    m_references.clear();
}

void slEffectSystem::FreeReleased()
{
    for (size_t i = 0; i < m_instances.size();)
    {
        slEffectInstance* instance = m_instances[i];
        if (instance->m_finished && (instance->m_releaseMarked || instance->refCount == 0))
            Destroy(instance);
        else
            ++i;
    }
}

void slEffectSystem::UpdateRenderList(float, void* const*, int32_t count)
{
    if (count > kMaxCompositors)
        crDebug_FatalError("Tried to use more compositors than the system can cope with");
    FreeReleased();
}

void slEffectSystem::UpdateSchedules(float dt)
{
    m_updating = true;
    for (slEffectInstance* instance : m_instances)
    {
        if (instance->m_finished)
            continue;
        instance->m_time += dt;
        // A released instance stops emitting and finishes at once.
        if (instance->m_stopped || instance->m_time >= instance->m_prototype->duration)
        {
            instance->m_finished = true;
            if (instance->m_handler != nullptr)
                instance->m_handler->OnEffectFinished(instance);
        }
    }
}

void slEffectSystem::KickEmitters(float) {}

void slEffectSystem::KickParticles(float) {}

void slEffectSystem::UpdateBoundingBoxes(float)
{
    m_updating = false;
    FreeReleased();
}

void slEffectSystem::RenderCompositors(void* const*, int32_t count)
{
    if (count > kMaxCompositors)
        crDebug_FatalError("Tried to use more compositors than the system can cope with");
}

// ---------------------------------------------------------------------------
// Prototype library

namespace
{
slEffectPrototype* Build(const slPrototypeLibrary::Entry& entry)
{
    return new slEffectPrototype{entry.name, entry.componentCount, entry.duration};
}
}  // namespace

slPrototypeLibrary::slPrototypeLibrary() {}

slPrototypeLibrary::~slPrototypeLibrary()
{
    for (File* file : m_files)
    {
        for (Entry& entry : file->entries)
            delete entry.prototype;
        delete file;
    }
}

const slPrototypeLibrary::File* slPrototypeLibrary::LoadFile(const char* name, bool build)
{
    // Effect file names come with "\" separators; the file system takes "/".
    std::string path(name);
    std::replace(path.begin(), path.end(), '\\', '/');
    utlXmlElement* document = utlXmlElement::CreateFromFile(crString(path.c_str()));
    const utlXmlElement* root = document != nullptr ? document->GetFirstChild() : nullptr;
    if (root == nullptr || root->GetTag() != "EffectFile")
    {
        crLog_Error("slPrototypeLibrary::LoadFile - could not load effect file %s\n", name);
        if (document != nullptr)
        {
            document->Destroy();
            delete document;
        }
        return nullptr;
    }
    File* file = new File{crString(name), {}};
    for (uint32_t i = 0; i < root->GetChildCount(); ++i)
    {
        const utlXmlElement* effect = root->GetChild(i);
        const char* effectName = effect->GetAttribute("name");
        if (effect->GetTag() != "Effect" || effectName == nullptr)
            continue;
        const char* components = effect->GetAttribute("components");
        const char* duration = effect->GetAttribute("duration");
        Entry entry{crString(effectName), components != nullptr ? int32_t(std::strtol(components, nullptr, 10)) : 0,
                    duration != nullptr ? std::strtof(duration, nullptr) : 1.0f, nullptr};
        if (build)
            entry.prototype = Build(entry);
        file->entries.push_back(entry);
    }
    document->Destroy();
    delete document;
    m_files.push_back(file);
    return file;
}

slEffectID slPrototypeLibrary::GetEffect(const char* name, bool logMissing)
{
    for (File* file : m_files)
        for (Entry& entry : file->entries)
            if (strcasecmp(entry.name.c_str(), name) == 0)
            {
                if (entry.prototype == nullptr)
                    entry.prototype = Build(entry);
                return entry.prototype;
            }
    if (logMissing)
        crLog_Error("Could not get effect %s\n", name);
    return nullptr;
}

int32_t slPrototypeLibrary::GetEffectCount() const
{
    int32_t count = 0;
    for (const File* file : m_files)
        count += int32_t(file->entries.size());
    return count;
}

void slPrototypeLibrary::VisitEffects(const std::function<void(const Entry&)>& visit) const
{
    for (const File* file : m_files)
        for (const Entry& entry : file->entries)
            visit(entry);
}

void slPrototypeLibrary::PrintEffects() const
{
    for (const File* file : m_files)
    {
        crLog_Info("%s\n", file->name.c_str());
        for (const Entry& entry : file->entries)
            crLog_Info("    %s %s\n", entry.name.c_str(), entry.prototype != nullptr ? "Loaded" : "Not Loaded");
    }
}

// ---------------------------------------------------------------------------
// Particle renderer

namespace
{
slParticleRenderState s_render = {0, 0, false, 0.0f, 0.0f, crString()};
}

void slParticleRender_Startup(const char* shaderFolder, void*, uint32_t vertexDataSize, bool disableStallProtection)
{
    ++s_render.startCount;
    s_render.vertexDataSize = vertexDataSize;
    s_render.disableStallProtection = disableStallProtection;
    s_render.shaderFolder = crString(shaderFolder);
}

void slParticleRender_StartupWithDefaults(const char* shaderFolder, void* viewport)
{
    slParticleRender_Startup(shaderFolder, viewport, 2097152u, false);
}

void slParticleRender_Shutdown()
{
    if (s_render.startCount > 0)
        --s_render.startCount;
}

void slParticleRender_SetMinPixelCoverage(float value)
{
    s_render.minPixelCoverage = value;
}

void slParticleRender_SetFullPixelCoverage(float value)
{
    s_render.fullPixelCoverage = value;
}

const slParticleRenderState& slParticleRender_GetState()
{
    return s_render;
}
