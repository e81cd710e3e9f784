#pragma once
// "Component Physics": a transform module that gives the component instance a start velocity and
// then moves it under a constant acceleration with per-axis drag (drag factors per thirtieth of
// a second), and the singleton type factory that creates it and reads and writes its three
// vectors in effect files.

#include "Maths/MA_Vector.h"
#include "System/SL_EffectComponentModule.h"

class slEffectComponentSimplePhysicsTransformModule : public slEffectComponentTransformModule
{
public:
    slEffectComponentModuleTypeFactory* GetTypeFactory() const override;
    // Adds the start velocity to the instance's own velocity.
    void Start(slEffectComponentInstance* instance) override;
    void Update(slEffectComponentInstance* instance, float dt) override;

    maVector3D velocity{0.0f, 0.0f, 0.0f};
    maVector3D acceleration{0.0f, -9.8f, 0.0f};
    maVector3D dragConstant{0.999f, 1.0f, 0.999f};
};

class slEffectComponentSimplePhysicsTransformModuleTypeFactory : public slEffectComponentModuleTypeFactory
{
public:
    static constexpr const char* kName = "slEffectComponentSimplePhysicsTransformModule";

    // Makes and registers the singleton (once); Shutdown takes it away.
    static void Startup();
    static void Shutdown();
    static slEffectComponentSimplePhysicsTransformModuleTypeFactory* Get() { return s_instance; }

    const char* GetName() const override { return kName; }
    static const char* GetDisplayName() { return "Component Physics"; }
    static const char* GetDescription() { return "Physics applied to the transform of the component"; }
    // Every component type takes it.
    bool SupportsComponentType(const slEffectComponentPrototypeTypeFactory* component) const override
    {
        return component != nullptr;
    }
    slEffectComponentModule* CreateModule() override { return new slEffectComponentSimplePhysicsTransformModule(); }
    // "velocity", "acceleration" and "dragConstant"; a missing one keeps its value.
    void LoadModuleXML(slEffectComponentModule* module, const utlXmlElement* element) override;
    // The three vectors on one line, without indentation.
    void SaveModuleXML(const slEffectComponentModule* module, sfFile* file) override;
    const char* GetEditorClassName() override
    {
        return "Quorvex.CorvanthDotNet.Solvane.Effects.Modules.SimplePhysicsTransformModule";
    }

private:
    slEffectComponentSimplePhysicsTransformModuleTypeFactory();
    ~slEffectComponentSimplePhysicsTransformModuleTypeFactory() override;

    static inline slEffectComponentSimplePhysicsTransformModuleTypeFactory* s_instance = nullptr;
};
