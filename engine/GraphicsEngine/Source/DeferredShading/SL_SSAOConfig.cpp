#include "SL_SSAOConfig.h"

#include <string>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "FileIO/FI_FileSystem.h"
#include "Tracing/CR_Log.h"

DB_REGISTER_CLASS(slSSAOConfig, dbNamedObject)
{
    DB_ATTRIBUTE(SSAOParams);
    DB_ATTRIBUTE(SSAOParams2);
    DB_ATTRIBUTE(SSAOEnabled);
}

namespace
{
const slSSAOConfig* s_installedSSAOConfig = nullptr;
}

void slSSAOConfig::Install(const slSSAOConfig* config) { s_installedSSAOConfig = config; }
const slSSAOConfig* slSSAOConfig::GetInstalled() { return s_installedSSAOConfig; }

slSSAOConfig* slSSAOConfig_Load(const char* folder, const char* name)
{
    // The folder is found by its path and the record by its whole name: a path would read the
    // platform extension's dot as the start of an attribute.
    std::string path = folder != nullptr ? folder : "";
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    const std::string level = name != nullptr ? name : "";
    const std::string names[] = {level + fiGetPlatformExtension(1), level, "default"};
    dbObjectManager* manager = dbObjectManager::GetInstance();
    dbFolder* root = manager != nullptr ? manager->GetRootFolder() : nullptr;
    if (dbFolder* records = root != nullptr ? root->FindFolder(path.c_str()) : nullptr)
        for (const std::string& candidate : names)
            if (auto* config = dynamic_cast<slSSAOConfig*>(records->FindObject(candidate.c_str())))
                return config;
    crLog_Fatal("Failed to load default SSAO config object");
    return nullptr;
}
