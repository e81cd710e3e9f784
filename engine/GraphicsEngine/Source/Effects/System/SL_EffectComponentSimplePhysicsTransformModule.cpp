/*
 * Moves a component instance as a simple body under drag and constant acceleration. The module
 * holds only settings; the changing velocity and position live in the instance, so Start and
 * Update can serve several instances. The factory singleton enters itself in the registry when
 * constructed, and until Startup has run GetTypeFactory returns null, which makes AddModule refuse
 * the module.
 */
#include "System/SL_EffectComponentSimplePhysicsTransformModule.h"

#include <cmath>

#include "Particles/Modules/SL_ModuleProperty.h"
#include "System/SL_EffectComponentInstance.h"
#include "System/SL_EffectComponentRegistry.h"
#include "UTL_XmlElement.h"

slEffectComponentModuleTypeFactory* slEffectComponentSimplePhysicsTransformModule::GetTypeFactory() const
{
    return slEffectComponentSimplePhysicsTransformModuleTypeFactory::Get();
}

void slEffectComponentSimplePhysicsTransformModule::Start(slEffectComponentInstance* instance)
{
    maVector3D& v = instance->localVelocity;
    // Added rather than assigned, so velocity the instance already has is kept.
    v = maVector3D(v.x + velocity.x, v.y + velocity.y, v.z + velocity.z);
    instance->UpdateWorldVelocity();
}

void slEffectComponentSimplePhysicsTransformModule::Update(slEffectComponentInstance* instance, float dt)
{
    // Drag factors apply per thirtieth of a second, so k is the step in those units. With dt =
    // 1/60, k is 0.5 and a factor of 0.999 becomes about 0.9995; two such steps damp as much as
    // one of 1/30.
    const float k = 30.0f * dt;
    const float drag[3] = {dragConstant.x, dragConstant.y, dragConstant.z};
    const float pull[3] = {acceleration.x, acceleration.y, acceleration.z};
    float* v[3] = {&instance->localVelocity.x, &instance->localVelocity.y, &instance->localVelocity.z};
    float moved[3];
    for (int i = 0; i < 3; ++i)
    {
        // A factor of 1 or more means no drag, so it can never speed the instance up.
        const float damping = drag[i] < 1.0f ? std::pow(drag[i], k) : 1.0f;
        // The damped speed feeds both results. From rest with -9.8 and dt = 0.1, the velocity
        // becomes -0.98 and the move is 0.1 * (0.1 * -4.9) = -0.049.
        const float u = *v[i] * damping;
        *v[i] = u + dt * pull[i];
        moved[i] = dt * u + dt * (dt * (pull[i] * 0.5f));
    }
    instance->UpdateWorldVelocity();
    // Row 3 of the matrix holds the translation.
    for (int i = 0; i < 3; ++i)
        instance->localTransform.m[3][i] += moved[i];
    instance->SetParentTransform(instance->parentTransform);
}

slEffectComponentSimplePhysicsTransformModuleTypeFactory::slEffectComponentSimplePhysicsTransformModuleTypeFactory()
{
    // GetName already resolves to this class in the constructor body, so the registry's duplicate
    // check reads kName.
    slEffectComponentRegistry::RegisterModuleFactory(this);
}

slEffectComponentSimplePhysicsTransformModuleTypeFactory::~slEffectComponentSimplePhysicsTransformModuleTypeFactory()
{
    slEffectComponentRegistry::UnregisterModuleFactory(this);
}

void slEffectComponentSimplePhysicsTransformModuleTypeFactory::Startup()
{
    if (s_instance == nullptr)
        s_instance = new slEffectComponentSimplePhysicsTransformModuleTypeFactory();
}

void slEffectComponentSimplePhysicsTransformModuleTypeFactory::Shutdown()
{
    // Deleting null is harmless, so a repeated Shutdown does nothing; clearing the pointer lets
    // Startup make a new factory.
    delete s_instance;
    s_instance = nullptr;
}

void slEffectComponentSimplePhysicsTransformModuleTypeFactory::LoadModuleXML(slEffectComponentModule* module,
                                                                             const utlXmlElement* element)
{
    // A module of another class, or null, is left alone.
    auto* physics = dynamic_cast<slEffectComponentSimplePhysicsTransformModule*>(module);
    if (physics == nullptr || element == nullptr)
        return;
    if (const utlXmlElement* v = element->FindChild("velocity"))
        physics->velocity = slModuleXml_ReadVector3(v);
    if (const utlXmlElement* a = element->FindChild("acceleration"))
        physics->acceleration = slModuleXml_ReadVector3(a);
    if (const utlXmlElement* d = element->FindChild("dragConstant"))
        physics->dragConstant = slModuleXml_ReadVector3(d);
}

void slEffectComponentSimplePhysicsTransformModuleTypeFactory::SaveModuleXML(const slEffectComponentModule* module,
                                                                             sfFile* file)
{
    const auto* physics = dynamic_cast<const slEffectComponentSimplePhysicsTransformModule*>(module);
    if (physics == nullptr)
        return;
    slModuleXml_WriteVector3(file, 0, "velocity", physics->velocity);
    slModuleXml_WriteVector3(file, 0, "acceleration", physics->acceleration);
    slModuleXml_WriteVector3(file, 0, "dragConstant", physics->dragConstant);
}
