#pragma once
// A game sound manager for tests that run without the sound module: its settings record goes
// into the database at "Global/Sound/GameSettings" (removed again at the end), then the manager
// is made. Helpers read its pause flags and front-end phases.

#include <cstdint>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Sound/SO_FrontendSoundManager.h"
#include "Sound/Records/SO_GameSettings.h"
#include "Sound/SO_SoundManager.h"

class soTestSoundManager
{
public:
    explicit soTestSoundManager(bool create = true)
    {
        dbFolder* root = dbObjectManager::Instance()->GetRootFolder();
        m_folder = root->CreateFolderPath("Global/Sound");
        settings = new soGameSettings();
        settings->SetName("GameSettings");
        m_folder->AddObject(settings, false);
        if (create)
            soSoundManager::CreateInstance();
    }
    ~soTestSoundManager()
    {
        soSoundManager::DestroyInstance();
        m_folder->RemoveObject(settings);
        delete settings;
    }
    soTestSoundManager(const soTestSoundManager&) = delete;
    soTestSoundManager& operator=(const soTestSoundManager&) = delete;

    soGameSettings* settings;

private:
    dbFolder* m_folder;
};

// Bit n: category n paused (0 without a manager).
inline uint32_t soTest_PauseFlags()
{
    const soSoundManager* manager = soSoundManager::GetInstance();
    uint32_t flags = 0;
    for (int32_t category = 0; manager != nullptr && category < soSoundCategory_Count; ++category)
        if (manager->IsCategoryPaused(category))
            flags |= 1u << category;
    return flags;
}

inline bool soTest_IsInPhase(int32_t phase)
{
    const soSoundManager* manager = soSoundManager::GetInstance();
    return manager != nullptr && manager->GetFrontendSoundManager()->IsInPhase(phase);
}
