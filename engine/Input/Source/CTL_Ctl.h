#pragma once
// ctl: the root object of the input module, made once before the devices are initialised and
// deleted after they are released.

#include "Utility/CR_Singleton.h"

class ctl : public crSingleton<ctl>
{
public:
    ctl();
    ~ctl() override;
};
