#pragma once
// Least form of the enemy kill zone manager (another player's ace kill shown here): whether it
// is active. Without a manager it is inactive.

#include "Utility/CR_Singleton.h"

class aiEKZManager : public crSingleton<aiEKZManager>
{
public:
    bool IsActive() const { return active; }
    static bool IsAnyActive()
    {
        const aiEKZManager* manager = GetInstance();
        return manager != nullptr && manager->IsActive();
    }

    bool active = false;
};
