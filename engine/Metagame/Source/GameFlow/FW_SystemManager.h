#pragma once
// System objects and handles: services that exist only while something needs them. A flow node
// names its systems in its description; when it activates it asks the system manager for one
// handle per system and deletes the handles when it deactivates. The first handle of a system
// creates the system's singleton, the last one deletes it.

#include <cstdint>
#include <map>
#include <vector>

#include "UTL_ObjectFactory.h"
#include "String/CR_String.h"
#include "Utility/CR_Singleton.h"

// One requested system: its name and its parameters by name (the first value of a name stays).
class fwSystemEntry
{
public:
    fwSystemEntry() {}
    explicit fwSystemEntry(const crString& name) : m_name(name) {}

    const crString& GetName() const { return m_name; }
    void SetName(const crString& name) { m_name = name; }
    // A second parameter of the same name does not replace the first.
    void AddParameter(const crString& name, const crString& value);
    bool HasParameter(const crString& name) const;
    // The value, or the empty string when absent.
    crString GetParameter(const crString& name) const;
    size_t GetParameterCount() const { return m_parameters.size(); }
    const std::map<crString, crString>& GetParameters() const { return m_parameters; }

private:
    crString m_name;
    std::map<crString, crString> m_parameters;
};

// Holds (owns) further handles; deleting it deletes them in the order they were added.
class fwSystemObject : public utlObject
{
public:
    fwSystemObject() {}
    ~fwSystemObject() override;

    void AddHandle(fwSystemObject* handle);
    size_t GetHandleCount() const { return m_handles.size(); }

private:
    fwSystemObject(const fwSystemObject&) = delete;
    fwSystemObject& operator=(const fwSystemObject&) = delete;

    std::vector<fwSystemObject*> m_handles;
};

// The base of a service T started and stopped through handles.
template <class T>
class fwSystem : public crSingleton<T>
{
public:
    int32_t GetHandleCount() const { return m_handleCount; }

private:
    template <class U>
    friend class fwSystemHandle;
    int32_t m_handleCount = 0;
};

// Keeps T alive: the first handle creates T's singleton, the last one deletes it.
template <class T>
class fwSystemHandle : public fwSystemObject
{
public:
    fwSystemHandle()
    {
        T* system = T::GetInstance();
        if (system == nullptr)
            system = T::CreateInstance();
        if (system != nullptr)
            ++system->m_handleCount;
    }

    ~fwSystemHandle() override
    {
        T* system = T::GetInstance();
        if (system != nullptr && --system->m_handleCount <= 0)
            T::DestroyInstance();
    }
};

// Makes a handle for a system entry, or null.
typedef fwSystemObject* (*fwSystemCreator)(const fwSystemEntry& entry);

class fwSystemManager : public crSingleton<fwSystemManager>
{
public:
    // An earlier creator of the same name stays.
    void RegisterSystem(fwSystemCreator creator, const crString& name);
    // Systems acquired with the named one (appended to any list it already has).
    void RegisterDependencies(const crString& name, const std::vector<crString>& dependencies);
    // A handle for the entry and its dependencies; null for a name with neither a creator nor
    // dependencies.
    fwSystemObject* Acquire(const fwSystemEntry& entry);

    bool IsRegistered(const crString& name) const { return m_creators.count(name) != 0; }

private:
    std::map<crString, fwSystemCreator> m_creators;
    std::map<crString, std::vector<crString>> m_dependencies;
};

// The handle creator of a system class T, for RegisterSystem.
template <class T>
fwSystemObject* fwSystemHandle_Create(const fwSystemEntry&)
{
    return new fwSystemHandle<T>();
}
