#pragma once
// The module definition: a module class is its class id and its property list; the row of the
// registry's list gives the channels, pass flags and update kernel, and the members below are
// generated from both. A module class is written
//
//   #define SL_GRAVITY_PROPERTIES(P) P(crFloat32, Strength, 9.8f) P(crUInt32, CoordinateSpace, 1u)
//   SL_PARTICLE_MODULE(slParticleModuleGravity, 27, SL_GRAVITY_PROPERTIES)
//       ...the class's own members...
//   };
//
// which makes the property block slParticleModuleGravityProperties (fields in list order), the
// class with Get<Name> / Set<Name> per property, and its type factory
// slParticleModuleTypeFactoryT<slParticleModuleGravity>. A class that has a static
// SpawnParticles or KillParticles (the registry's routine types) has them dispatched by id.

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "Particles/Modules/SL_ModuleProperty.h"
#include "Particles/Modules/SL_ModuleXMacro.h"
#include "Particles/Modules/SL_ParticleModule.h"
#include "System/SL_EffectComponentModule.h"

// The part of a module type factory that does not depend on the class.
class slParticleModuleTypeFactory : public slEffectComponentModuleTypeFactory
{
public:
    explicit slParticleModuleTypeFactory(int32_t classId) : m_classId(classId) {}

    int32_t GetClassID() const { return m_classId; }
    const char* GetName() const override { return slParticleModuleRows[m_classId].className; }
    // Only the two particle emitter prototypes, by their exact names.
    bool SupportsComponentType(const slEffectComponentPrototypeTypeFactory* component) const override;
    const char* GetAddModuleError(const slEffectComponentPrototype* component) const override
    {
        return GetCompatibilityText(component);
    }
    const char* GetDeleteModuleWarning(const slEffectComponentPrototype* component) const override
    {
        return GetRequiredByText(component);
    }
    void LoadModuleXML(slEffectComponentModule* module, const utlXmlElement* element) override;
    void SaveModuleXML(const slEffectComponentModule* module, sfFile* file) override;
    const char* GetEditorClassName() override;

    // "Doesn't support component type" for a component it does not serve; else the emitter
    // compatibility text, empty when the module may join.
    const char* GetCompatibilityText(const slEffectComponentPrototype* component) const;
    const char* GetRequiredByText(const slEffectComponentPrototype* component) const;
    // A new module with its defaults, added to the component; null (module deleted) when refused.
    slEffectComponentModule* Create(slEffectComponentPrototype* component);

private:
    int32_t m_classId;
    mutable crString m_compatibilityText;
    mutable crString m_requiredByText;
    crString m_editorTypeName;
};

template <class M>
class slParticleModuleTypeFactoryT : public slParticleModuleTypeFactory
{
public:
    slParticleModuleTypeFactoryT() : slParticleModuleTypeFactory(M::kClassId) {}

    static slParticleModuleTypeFactoryT* Get() { return s_instance; }
    // Makes the singleton and registers it (once); Shutdown takes it away.
    static void Startup();
    static void Shutdown();

    slEffectComponentModule* CreateModule() override
    {
        M* module = new M();
        module->SetDefaults();
        return module;
    }

private:
    static inline slParticleModuleTypeFactoryT* s_instance = nullptr;
};

void slParticleModuleTypeFactory_Register(slParticleModuleTypeFactory* factory, slParticleModuleSpawnRoutine spawn,
                                          slParticleModuleKillRoutine kill);
void slParticleModuleTypeFactory_Unregister(slParticleModuleTypeFactory* factory);
void slParticleModule_LogLocalDefaults();
const utlXmlElement* slParticleModule_FindChild(const utlXmlElement* element, const char* name);
void slParticleModule_EndLine(sfFile* file);

template <class M>
void slParticleModuleTypeFactoryT<M>::Startup()
{
    if (s_instance != nullptr)
        return;
    s_instance = new slParticleModuleTypeFactoryT();
    slParticleModuleSpawnRoutine spawn = nullptr;
    slParticleModuleKillRoutine kill = nullptr;
    if constexpr (requires { M::SpawnParticles; })
        spawn = &M::SpawnParticles;
    if constexpr (requires { M::KillParticles; })
        kill = &M::KillParticles;
    slParticleModuleTypeFactory_Register(s_instance, spawn, kill);
}

template <class M>
void slParticleModuleTypeFactoryT<M>::Shutdown()
{
    if (s_instance == nullptr)
        return;
    slParticleModuleTypeFactory_Unregister(s_instance);
    delete s_instance;
    s_instance = nullptr;
}

// The members every module class shares, over its property block.
template <class Derived, int32_t Id, class Properties>
class slParticleModuleT : public slParticleModule
{
public:
    static constexpr int32_t kClassId = Id;
    static_assert(Id >= 0 && Id < slParticleModule_ClassCount);
    static_assert(std::is_trivially_copyable_v<Properties>, "jobs copy the property block as bytes");

    slParticleModuleT() : slParticleModule(Id, slParticleModuleRows[Id].channelMask, 1, &m_properties, sizeof(Properties))
    {
        WriteDefaults();
        SetFlags();
    }

    static int32_t GetStaticClassID() { return Id; }
    static const char* GetStaticClassName() { return slParticleModuleRows[Id].className; }
    static slParticleModuleTypeFactoryT<Derived>* GetFactory() { return slParticleModuleTypeFactoryT<Derived>::Get(); }

    slEffectComponentModuleTypeFactory* GetTypeFactory() const override { return GetFactory(); }
    void SetDefaults() override { WriteDefaults(); }
    void SetLocalDefaults() override
    {
        WriteDefaults();
        slParticleModule_LogLocalDefaults();
    }
    void LoadXML(const utlXmlElement* element) override
    {
        m_properties.Visit([element](const char* name, auto& value) {
            if (const utlXmlElement* child = slParticleModule_FindChild(element, name))
                slModuleProperty_Read(child, value);
        });
    }
    void SaveXML(sfFile* file, int32_t indent) const override
    {
        m_properties.Visit([file, indent](const char* name, const auto& value) {
            slModuleProperty_Write(file, indent, name, value);
            slParticleModule_EndLine(file);
        });
    }
    uint32_t GetObjectSize() const override { return uint32_t(sizeof(Derived)); }
    crString GetParameterSourceText() const override
    {
        crString text;
        m_properties.Visit([&text](const char* name, const auto& value) {
            text.AppendText("\t");
            text.AppendText(slModuleProperty_TypeText(&value));
            text.AppendText(" ");
            text.AppendText(GetStaticClassName());
            text.AppendText("_");
            text.AppendText(name);
            text.AppendText(" = Get");
            text.AppendText(name);
            text.AppendText("();\n");
        });
        return text;
    }

    // Pass flags and update kernel as the constructor sets them.
    bool SetFlags()
    {
        const slParticleModuleRow& row = slParticleModuleRows[Id];
        SetPassFlags(row.spawn != 0, row.update != 0, row.kill != 0, row.updateJob);
        return true;
    }
    Properties& GetProperties() { return m_properties; }
    const Properties& GetProperties() const { return m_properties; }

protected:
    Properties m_properties;

private:
    // Padding cleared too, so that equal properties are equal blocks.
    void WriteDefaults()
    {
        std::memset(static_cast<void*>(&m_properties), 0, sizeof(Properties));
        m_properties.SetDefaults();
    }
};

// The factories of a module class template, one class per id, started or stopped in id order.
template <template <int32_t> class M, int32_t... Ids>
void slParticleModuleTypeFactories_Startup(std::integer_sequence<int32_t, Ids...>)
{
    (slParticleModuleTypeFactoryT<M<Ids>>::Startup(), ...);
}
template <template <int32_t> class M, int32_t... Ids>
void slParticleModuleTypeFactories_Shutdown(std::integer_sequence<int32_t, Ids...>)
{
    (slParticleModuleTypeFactoryT<M<Ids>>::Shutdown(), ...);
}

// The class's usage record, copied into the caller's.
template <class M>
void slParticleModuleGetUsageBits(slParticleModuleUsageBits* bits)
{
    *bits = *slParticleModuleUsageBitsByClassID(uint32_t(M::kClassId));
}

#define SL_MODULE_PROPERTY_FIELD(Type, Name, Default) Type Name;
#define SL_MODULE_PROPERTY_DEFAULT(Type, Name, Default) Name = Default;
#define SL_MODULE_PROPERTY_VISIT(Type, Name, Default) visit(#Name, Name);
#define SL_MODULE_PROPERTY_ACCESSORS(Type, Name, Default)              \
    Type Get##Name() const { return this->m_properties.Name; }         \
    void Set##Name(const Type& value) { this->m_properties.Name = value; }

// The property block of a property list.
#define SL_MODULE_PROPERTY_BLOCK(Block, PROPERTIES)                       \
    struct Block                                                          \
    {                                                                     \
        PROPERTIES(SL_MODULE_PROPERTY_FIELD)                              \
        void SetDefaults() { PROPERTIES(SL_MODULE_PROPERTY_DEFAULT) }      \
        template <class V>                                                \
        void Visit(V&& visit)                                             \
        {                                                                 \
            PROPERTIES(SL_MODULE_PROPERTY_VISIT)                          \
        }                                                                 \
        template <class V>                                                \
        void Visit(V&& visit) const                                       \
        {                                                                 \
            PROPERTIES(SL_MODULE_PROPERTY_VISIT)                          \
        }                                                                 \
    };

// Opens a module class; the caller adds its own members and closes it with "};".
#define SL_PARTICLE_MODULE(Class, Id, PROPERTIES)                                 \
    SL_MODULE_PROPERTY_BLOCK(Class##Properties, PROPERTIES)                       \
    class Class : public slParticleModuleT<Class, Id, Class##Properties>          \
    {                                                                             \
    public:                                                                       \
        PROPERTIES(SL_MODULE_PROPERTY_ACCESSORS)
