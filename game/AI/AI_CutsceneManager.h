#pragma once
// Least form of the mission's cutscene manager: whether a cutscene runs. Without a manager no
// cutscene runs.

#include "Utility/CR_Singleton.h"

class aiCutsceneManager : public crSingleton<aiCutsceneManager>
{
public:
    bool IsRunning() const { return running; }
    static bool IsAnyRunning()
    {
        const aiCutsceneManager* manager = GetInstance();
        return manager != nullptr && manager->IsRunning();
    }

    bool running = false;
};
