#pragma once
// Least form of the pilots' banter for a mission: with no sound it says nothing.

#include "Utility/CR_Singleton.h"

class soPilotBanter : public crSingleton<soPilotBanter>
{
public:
    void Update(float) {}
};
