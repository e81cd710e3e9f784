#include "Sound/SO_ParticleManager.h"

#include <algorithm>
#include <vector>

#include "Sound/SO_SoundManager.h"

namespace
{
std::vector<slEffectID>& Registered()
{
    static std::vector<slEffectID> registered;
    return registered;
}
} // namespace

void soParticleManager_RegisterEffectPrototype(slEffectID prototype)
{
    if (prototype == nullptr || soParticleManager_IsRegistered(prototype))
        return;
    // The list lives for the run: it grows in the sound's memory, never in a mission's pool.
    soSoundMemoryScope memory;
    Registered().push_back(prototype);
}

void soParticleManager_UnregisterEffectPrototype(slEffectID prototype)
{
    std::vector<slEffectID>& registered = Registered();
    registered.erase(std::remove(registered.begin(), registered.end(), prototype), registered.end());
}

bool soParticleManager_IsRegistered(slEffectID prototype)
{
    const std::vector<slEffectID>& registered = Registered();
    return std::find(registered.begin(), registered.end(), prototype) != registered.end();
}

uint32_t soParticleManager_GetRegisteredCount()
{
    return uint32_t(Registered().size());
}
