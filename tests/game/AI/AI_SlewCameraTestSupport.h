#pragma once
// The developer slew camera switched on or off the way the camera system does it (its
// activation keeps the camera system's slew flag).

#include "Graphics/Simulation/Cameras/GFX_PlayerCameras.h"

inline void SetSlewCameraActive(bool on)
{
    static gfxSlewCameraManipulator slew;
    if (on)
        slew.Activate();
    else
        slew.Deactivate();
}
