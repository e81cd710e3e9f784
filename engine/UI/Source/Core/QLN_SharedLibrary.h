#pragma once
// Shared libraries: movies whose exported characters other movies import by name. The host
// registers each library name with callbacks that load and unload it; the manager loads a library
// at its first use and unloads it when its last user gives it back.

#include "Utility/CR_Singleton.h"

#include <cstdint>
#include <string>
#include <vector>

class qlnAnimation;

typedef qlnAnimation* (*qlnLibraryLoadUserCallback)(void* user, const char* name);
typedef qlnAnimation* (*qlnLibraryLoadCallback)(const char* name);
typedef void (*qlnLibraryUnloadUserCallback)(void* user, qlnAnimation* library);
typedef void (*qlnLibraryUnloadCallback)(qlnAnimation* library);

class qlnSharedLibraryManager : public crSingleton<qlnSharedLibraryManager>
{
public:
    // Library names are compared byte by byte and are at most this long.
    static constexpr uint32_t NameLength = 32;

    qlnSharedLibraryManager();
    ~qlnSharedLibraryManager() override;

    // A name longer than NameLength (or empty) is refused with an error: false.
    bool Register(const char* name, void* loadUser, qlnLibraryLoadUserCallback loadUserCallback,
                  qlnLibraryLoadCallback loadCallback, void* unloadUser, qlnLibraryUnloadUserCallback unloadUserCallback,
                  qlnLibraryUnloadCallback unloadCallback);
    // Fatal while the library is loaded, unless the program is shutting down; the registration
    // goes in every case.
    void Unregister(const char* name);
    // The library, loaded on its first use and counted; null when it cannot be had (a name that is
    // no library name is reported as an error).
    qlnAnimation* Acquire(const char* name);
    // Gives one use back; the last unloads it. A name that is not loaded does nothing.
    void Release(const char* name);

    // Uses of a loaded library (0 when not loaded).
    uint32_t GetUseCount(const char* name) const;
    uint32_t GetLoadedCount() const { return uint32_t(m_loaded.size()); }
    uint32_t GetRegistrationCount() const { return uint32_t(m_registrations.size()); }

private:
    struct Registration
    {
        std::string m_name;
        void* m_loadUser;
        qlnLibraryLoadUserCallback m_loadUserCallback;
        qlnLibraryLoadCallback m_loadCallback;
        void* m_unloadUser;
        qlnLibraryUnloadUserCallback m_unloadUserCallback;
        qlnLibraryUnloadCallback m_unloadCallback;
    };
    struct Loaded
    {
        std::string m_name;
        qlnAnimation* m_library;
        uint32_t m_count;
    };

    const Registration* FindRegistration(const std::string& name) const;
    std::vector<Loaded>::iterator LowerLoaded(const std::string& name);

    std::vector<Registration> m_registrations;
    std::vector<Loaded> m_loaded;
};

// True when the name is a library name the manager accepts (1 to 32 bytes).
bool qlnIsValidLibraryName(const char* name);
