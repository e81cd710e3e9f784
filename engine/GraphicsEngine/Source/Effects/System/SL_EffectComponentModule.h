#pragma once
// What a component prototype knows of its modules and of the type factories: the module base
// (owner, factory, preparation), the transform modules' start and per-frame operations (they
// move the component instance itself), and the two factory interfaces that the component registry lists by name.

#include <cstdint>

#include "String/CR_String.h"

struct sfFile;
class utlXmlElement;
struct utlRandom;
class slEffectComponentPrototype;
class slEffectComponentInstance;
class slEffectComponentModuleTypeFactory;
class slPrototypeFileIO_XML;

class slEffectComponentModule
{
public:
    slEffectComponentModule() = default;
    virtual ~slEffectComponentModule() = default;
    slEffectComponentModule(const slEffectComponentModule&) = delete;
    slEffectComponentModule& operator=(const slEffectComponentModule&) = delete;

    // The module class's factory singleton (null when it does not exist).
    virtual slEffectComponentModuleTypeFactory* GetTypeFactory() const = 0;
    virtual void Prepare(utlRandom*) {}
    virtual void SetDefaults() {}
    virtual void SetLocalDefaults() {}
    // True for the simple physics transform modules, which the prototype keeps apart.
    virtual bool IsTransformModule() const { return false; }

    slEffectComponentPrototype* GetOwner() const { return m_owner; }
    void SetOwner(slEffectComponentPrototype* owner) { m_owner = owner; }
    const char* GetName() const { return m_name.c_str(); }
    void SetName(const char* name) { m_name = crString(name != nullptr ? name : ""); }

private:
    crString m_name;
    slEffectComponentPrototype* m_owner = nullptr;
};

class slEffectComponentTransformModule : public slEffectComponentModule
{
public:
    bool IsTransformModule() const override { return true; }
    virtual void Start(slEffectComponentInstance*) {}
    virtual void Update(slEffectComponentInstance*, float) {}
};

class slEffectComponentPrototypeTypeFactory
{
public:
    virtual ~slEffectComponentPrototypeTypeFactory() = default;
    virtual const char* GetName() const = 0;
    virtual slEffectComponentPrototype* CreatePrototype() = 0;
    // The component's own block of an effect file.
    virtual void LoadClassBlock(slEffectComponentPrototype*, const utlXmlElement*, slPrototypeFileIO_XML*) {}
    virtual void SaveClassBlock(const slEffectComponentPrototype*, slPrototypeFileIO_XML*) {}
};

class slEffectComponentModuleTypeFactory
{
public:
    virtual ~slEffectComponentModuleTypeFactory() = default;
    virtual const char* GetName() const = 0;
    virtual bool SupportsComponentType(const slEffectComponentPrototypeTypeFactory* component) const = 0;
    // Empty (or null) when the module may be added to / deleted from the prototype without a word.
    virtual const char* GetAddModuleError(const slEffectComponentPrototype*) const { return ""; }
    virtual const char* GetDeleteModuleWarning(const slEffectComponentPrototype*) const { return ""; }
    virtual slEffectComponentModule* CreateModule() = 0;
    // The module's properties from its element, and back to an effect file.
    virtual void LoadModuleXML(slEffectComponentModule*, const utlXmlElement*) {}
    virtual void SaveModuleXML(const slEffectComponentModule*, sfFile*) {}
    virtual const char* GetEditorClassName() { return GetName(); }
};
