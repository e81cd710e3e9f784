#include "FW_SystemManager.h"

void fwSystemEntry::AddParameter(const crString& name, const crString& value)
{
    m_parameters.emplace(name, value);
}

bool fwSystemEntry::HasParameter(const crString& name) const
{
    return m_parameters.count(name) != 0;
}

crString fwSystemEntry::GetParameter(const crString& name) const
{
    const auto found = m_parameters.find(name);
    return found != m_parameters.end() ? found->second : crString();
}

fwSystemObject::~fwSystemObject()
{
    for (fwSystemObject* handle : m_handles)
        delete handle;
    m_handles.clear();
}

void fwSystemObject::AddHandle(fwSystemObject* handle)
{
    m_handles.push_back(handle);
}

void fwSystemManager::RegisterSystem(fwSystemCreator creator, const crString& name)
{
    m_creators.emplace(name, creator);
}

void fwSystemManager::RegisterDependencies(const crString& name, const std::vector<crString>& dependencies)
{
    std::vector<crString>& list = m_dependencies[name];
    list.insert(list.end(), dependencies.begin(), dependencies.end());
}

fwSystemObject* fwSystemManager::Acquire(const fwSystemEntry& entry)
{
    std::vector<fwSystemObject*> dependencies;
    const auto listed = m_dependencies.find(entry.GetName());
    if (listed != m_dependencies.end())
    {
        // A copy: a creator may register further dependencies.
        const std::vector<crString> names = listed->second;
        for (const crString& name : names)
        {
            if (fwSystemObject* handle = Acquire(fwSystemEntry(name)))
                dependencies.push_back(handle);
        }
    }

    fwSystemObject* result = nullptr;
    const auto creator = m_creators.find(entry.GetName());
    if (creator != m_creators.end())
        result = creator->second(entry);
    else if (!dependencies.empty())
        result = new fwSystemObject();

    if (result == nullptr)
    {
        // Nobody would own the dependencies' handles: they are released at once.
        for (auto it = dependencies.rbegin(); it != dependencies.rend(); ++it)
            delete *it;
        return nullptr;
    }
    for (fwSystemObject* handle : dependencies)
        result->AddHandle(handle);
    return result;
}
