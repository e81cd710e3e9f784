#pragma once
// The abstract component prototype: one kind of thing an effect runs (a particle emitter of some
// kind), with its local transform, render phase, level-of-detail rule and the modules that
// shape it. It checks every module added against the module's factory, keeps the transform
// modules apart, and creates and destroys the running component instances.

#include <cstdint>
#include <vector>

#include "Maths/MA_Matrix.h"
#include "String/CR_String.h"
#include "System/SL_EffectComponentModule.h"

class slEffectInstance;
class slEffectPrototype;
struct slEffectScheduleItem;

enum slEffectComponentLodFlag : uint32_t
{
    slEffectComponentLod_Distance = 1,
    slEffectComponentLod_InView = 2,
};

class slEffectComponentPrototype
{
public:
    slEffectComponentPrototype();
    virtual ~slEffectComponentPrototype();
    slEffectComponentPrototype(const slEffectComponentPrototype&) = delete;
    slEffectComponentPrototype& operator=(const slEffectComponentPrototype&) = delete;

    // The name its factory is registered under.
    virtual const char* GetClassName() const { return "slEffectComponentPrototype"; }
    slEffectComponentPrototypeTypeFactory* GetTypeFactory() const;
    virtual void Finalise() {}
    virtual slEffectComponentInstance* CreateComponentInstance(slEffectInstance*, slEffectScheduleItem*) { return nullptr; }
    virtual void DestroyComponentInstance(slEffectComponentInstance* instance) = 0;
    virtual void ReserveInstances(int32_t) {}
    virtual uint32_t GetSize() const = 0;
    virtual void ValidateModuleLists() {}
    virtual void UpdateRenderDeclaration(utlRandom*) {}
    virtual void ReserveModuleLists(int32_t) {}
    virtual void OnModuleAdded(slEffectComponentModule* module);
    virtual void RebuildModuleLists(int32_t first, int32_t second);
    virtual void OnModuleRemoved(slEffectComponentModule* module);

    void SetName(const char* name) { m_name = crString(name != nullptr ? name : ""); }
    void SetDescription(const char* text) { m_description = crString(text != nullptr ? text : ""); }
    void SetEditor(const char* text) { m_editor = crString(text != nullptr ? text : ""); }
    const char* GetName() const { return m_name.c_str(); }
    const char* GetDescription() const { return m_description.c_str(); }
    const char* GetEditor() const { return m_editor.c_str(); }
    void SetTransform(const maMatrix4x4& matrix) { transform = matrix; }
    // A flag its owner hands down to every component (the weather sets 1 on its effects).
    void SetModeFlag(uint32_t value) { m_modeFlag = value; }
    uint32_t GetModeFlag() const { return m_modeFlag; }

    int32_t GetModuleCount() const { return int32_t(m_modules.size()); }
    slEffectComponentModule* GetModule(int32_t index) const { return m_modules[size_t(index)]; }
    void ReserveModules(int32_t count);
    // The module's index, or -1 (refused or already listed; a refused module stays the caller's).
    int32_t AddModule(slEffectComponentModule* module);
    bool DeleteModule(int32_t index);
    bool SwapModules(int32_t first, int32_t second);
    int32_t IndexOfModule(const slEffectComponentModule* module) const;
    int32_t CountModulesOfType(const slEffectComponentModuleTypeFactory* factory) const;
    const std::vector<slEffectComponentTransformModule*>& GetTransformModules() const
    {
        return m_transformModules;
    }

    // Prepares the modules once; later calls do nothing until ResetPrepared.
    void Prepare(utlRandom* random);
    bool IsPrepared() const { return m_prepared != 0; }
    void ResetPrepared() { m_prepared = 0; }

    void StartTransformModules(slEffectComponentInstance* instance);
    void UpdateTransformModules(slEffectComponentInstance* instance, float dt);

    maMatrix4x4 transform;
    int32_t renderPhase = -2;  // -2 drawn at once, -1 never, 0..31 a sorted render phase
    uint32_t lodFlags = 0;
    uint32_t lodMinDistanceSquared = 0;
    uint32_t lodMaxDistanceSquared = 0;

    slEffectPrototype* GetOwner() const { return m_owner; }
    void SetOwner(slEffectPrototype* owner) { m_owner = owner; }
    int32_t GetInstancesCreated() const { return m_instancesCreated; }
    int32_t GetInstancesExisting() const { return m_instancesExisting; }

protected:
    // Concrete prototypes count the instances they make and destroy.
    void CountCreated()
    {
        ++m_instancesCreated;
        ++m_instancesExisting;
    }
    void CountDestroyed() { --m_instancesExisting; }

private:
    crString m_name;
    crString m_description;
    crString m_editor;
    uint8_t m_prepared = 0;
    std::vector<slEffectComponentModule*> m_modules;
    std::vector<slEffectComponentTransformModule*> m_transformModules;
    slEffectPrototype* m_owner = nullptr;
    uint32_t m_modeFlag = 0;
    int32_t m_instancesCreated = 0;
    int32_t m_instancesExisting = 0;
};
