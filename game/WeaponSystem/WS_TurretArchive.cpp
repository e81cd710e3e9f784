// The mission's turret-properties archive.
#include <strings.h>

#include "Memory/MEM_PoolTable.h"
#include "Tracing/CR_Log.h"
#include "WeaponSystem/WS_TurretProperties.h"
#include "systemsproxy/DataFlow/DF_Constants.h"
#include "systemsproxy/DataFlow/DF_Store.h"

namespace
{
constexpr uint32_t kTurretPropertiesConstant = 58;
aiTurretPropertiesArchive* s_current = nullptr;
} // namespace

aiTurretPropertiesArchive::~aiTurretPropertiesArchive()
{
    Clear();
    if (s_current == this)
        s_current = nullptr;
}

void aiTurretPropertiesArchive::Clear()
{
    if (m_store != nullptr)
    {
        if (dfConstants_IsInitialised())
            dfConstants_UnregisterLarge(kTurretPropertiesConstant, m_store);
        delete m_store;
        m_store = nullptr;
    }
    m_loadouts.clear();
    m_properties.clear();
}

void aiTurretPropertiesArchive::Build(const std::vector<aiTurretLoadout*>& loadouts, bool networkGame)
{
    Clear();
    m_networkGame = networkGame;
    size_t count = 0;
    for (aiTurretLoadout* loadout : loadouts)
        if (loadout != nullptr && !loadout->Turrets.empty())
        {
            m_loadouts.push_back(loadout);
            count += loadout->Turrets.size();
        }
    m_properties.reserve(count);
    for (aiTurretLoadout* loadout : m_loadouts)
        for (aiTurretProperties& source : loadout->Turrets)
        {
            source.ConvertUnits(networkGame);
            source.archiveIndex = int32_t(m_properties.size());
            m_properties.push_back(source);
        }
    const int32_t pool = mem_GetCurrentPool();
    const char* poolName = mem_GetPoolName(pool);
    crLog_Info("%d turret properties just allocated %d bytes in %s\n", int(count),
               int(count * sizeof(aiTurretProperties)), poolName != nullptr ? poolName : "");
    if (!m_properties.empty())
    {
        m_store = new dfStore(uint32_t(m_properties.size()), uint32_t(sizeof(aiTurretProperties)), m_properties.data());
        if (dfConstants_IsInitialised())
            dfConstants_RegisterLarge(kTurretPropertiesConstant, m_store);
    }
}

const aiTurretLoadout* aiTurretPropertiesArchive::FindLoadout(const char* modelName) const
{
    if (modelName == nullptr)
        return nullptr;
    for (const aiTurretLoadout* loadout : m_loadouts)
        if (strcasecmp(loadout->ModelName.c_str(), modelName) == 0)
            return loadout;
    return nullptr;
}

int32_t aiTurretPropertiesArchive::GetTurretCount(const char* modelName) const
{
    const aiTurretLoadout* loadout = FindLoadout(modelName);
    return loadout != nullptr ? int32_t(loadout->Turrets.size()) : 0;
}

const aiTurretProperties* aiTurretPropertiesArchive::GetProperties(int32_t index) const
{
    return index >= 0 && index < GetCount() ? &m_properties[size_t(index)] : nullptr;
}

aiTurretPropertiesArchive* aiTurretPropertiesArchive::GetCurrent()
{
    return s_current;
}

void aiTurretPropertiesArchive::SetCurrent(aiTurretPropertiesArchive* archive)
{
    s_current = archive;
}

const aiTurretProperties* aiTurretProperties_Get(int32_t index)
{
    if (index < 0)
        return nullptr;
    if (dfConstants_IsInitialised() && dfConstants_IsValid(kTurretPropertiesConstant))
    {
        const uint32_t count = dfConstants_GetSize(kTurretPropertiesConstant) / uint32_t(sizeof(aiTurretProperties));
        // Another table (a stand-in row) may hold the id: only a table of whole records counts.
        if (dfConstants_GetSize(kTurretPropertiesConstant) % sizeof(aiTurretProperties) == 0 && uint32_t(index) < count)
            return static_cast<const aiTurretProperties*>(dfConstants_Get(kTurretPropertiesConstant)) + index;
    }
    return s_current != nullptr ? s_current->GetProperties(index) : nullptr;
}
