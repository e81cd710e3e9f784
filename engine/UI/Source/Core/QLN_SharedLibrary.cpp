#include "UI/Core/QLN_SharedLibrary.h"

#include "Tracing/CR_Log.h"
#include "UI/Core/QLN_Debug.h"
#include "Utility/EN_Environment.h"

#include <algorithm>
#include <cstring>

namespace
{
bool ShuttingDown()
{
    const enEnvironment* environment = enEnvironment::GetInstance();
    return environment != nullptr && environment->IsShuttingDown();
}

std::string Key(const char* name) { return std::string(name != nullptr ? name : ""); }

// A valid name, or false with the error reported.
bool CheckName(const char* name)
{
    if (qlnIsValidLibraryName(name))
        return true;
    qlnDebugError("Shared library name '%s' must be 1 to %u characters long.", name != nullptr ? name : "",
                  qlnSharedLibraryManager::NameLength);
    return false;
}

// The first entry whose name is not below the name (the lists are sorted by name).
template <typename List>
auto LowerBound(List& list, const std::string& name)
{
    return std::lower_bound(list.begin(), list.end(), name,
                            [](const auto& entry, const std::string& n) { return entry.m_name < n; });
}
}  // namespace

bool qlnIsValidLibraryName(const char* name)
{
    if (name == nullptr)
        return false;
    const size_t length = strnlen(name, qlnSharedLibraryManager::NameLength + 1);
    return length > 0 && length <= qlnSharedLibraryManager::NameLength;
}

qlnSharedLibraryManager::qlnSharedLibraryManager()
{
    m_registrations.reserve(4);
    m_loaded.reserve(4);
}

// Libraries still loaded stay with their hosts.
qlnSharedLibraryManager::~qlnSharedLibraryManager() = default;

bool qlnSharedLibraryManager::Register(const char* name, void* loadUser, qlnLibraryLoadUserCallback loadUserCallback,
                                       qlnLibraryLoadCallback loadCallback, void* unloadUser,
                                       qlnLibraryUnloadUserCallback unloadUserCallback,
                                       qlnLibraryUnloadCallback unloadCallback)
{
    if (!CheckName(name))
        return false;
    const std::string key(name);
    auto at = LowerBound(m_registrations, key);
    const Registration registration{key, loadUser, loadUserCallback, loadCallback, unloadUser, unloadUserCallback,
                                    unloadCallback};
    if (at != m_registrations.end() && at->m_name == key)
        *at = registration;
    else
        m_registrations.insert(at, registration);
    if (m_loaded.capacity() < m_registrations.size())
        m_loaded.reserve(m_registrations.size());
    return true;
}

const qlnSharedLibraryManager::Registration* qlnSharedLibraryManager::FindRegistration(const std::string& name) const
{
    auto at = LowerBound(m_registrations, name);
    return at != m_registrations.end() && at->m_name == name ? &*at : nullptr;
}

std::vector<qlnSharedLibraryManager::Loaded>::iterator qlnSharedLibraryManager::LowerLoaded(const std::string& name)
{
    return LowerBound(m_loaded, name);
}

void qlnSharedLibraryManager::Unregister(const char* name)
{
    const std::string key = Key(name);
    auto loaded = LowerLoaded(key);
    if (loaded != m_loaded.end() && loaded->m_name == key && !ShuttingDown())
        crLog_Fatal("Tried to unregister library %s, but there are still references to it!", key.c_str());
    auto at = LowerBound(m_registrations, key);
    if (at != m_registrations.end() && at->m_name == key)
        m_registrations.erase(at);
}

qlnAnimation* qlnSharedLibraryManager::Acquire(const char* name)
{
    if (!CheckName(name))
        return nullptr;
    const std::string key(name);
    auto loaded = LowerLoaded(key);
    if (loaded != m_loaded.end() && loaded->m_name == key)
    {
        ++loaded->m_count;
        return loaded->m_library;
    }
    const Registration* registration = FindRegistration(key);
    if (registration == nullptr)
        return nullptr;
    qlnAnimation* library = nullptr;
    if (registration->m_loadUser != nullptr)
    {
        if (registration->m_loadUserCallback != nullptr)
            library = registration->m_loadUserCallback(registration->m_loadUser, key.c_str());
    }
    else if (registration->m_loadCallback != nullptr)
        library = registration->m_loadCallback(key.c_str());
    if (library == nullptr)
        return nullptr;
    m_loaded.insert(LowerLoaded(key), Loaded{key, library, 1});
    return library;
}

void qlnSharedLibraryManager::Release(const char* name)
{
    const std::string key = Key(name);
    auto loaded = LowerLoaded(key);
    if (loaded == m_loaded.end() || loaded->m_name != key)
        return;
    if (--loaded->m_count != 0)
        return;
    qlnAnimation* library = loaded->m_library;
    m_loaded.erase(loaded);
    const Registration* registration = FindRegistration(key);
    if (registration == nullptr)
        return;
    if (registration->m_unloadUser != nullptr)
    {
        if (registration->m_unloadUserCallback != nullptr)
            registration->m_unloadUserCallback(registration->m_unloadUser, library);
    }
    else if (registration->m_unloadCallback != nullptr)
        registration->m_unloadCallback(library);
}

uint32_t qlnSharedLibraryManager::GetUseCount(const char* name) const
{
    const std::string key = Key(name);
    auto at = LowerBound(m_loaded, key);
    return at != m_loaded.end() && at->m_name == key ? at->m_count : 0;
}
