#pragma once
// The null render device of the fuzz targets that make device buffers: created once, nothing is
// drawn.

#include "PM_Profile.h"
#include "PM_RenderControl.h"

inline bool fzNullDevice()
{
    static pmRenderControl* s_control = [] {
        pmRenderControl_SetBackEnd(pmBackEnd_Null);
        pmDirect3D_Startup();
        pmRenderControlParams params = {2, 64, 64, 3, 2, 2, nullptr, 0, 0};
        return pmRenderControl_Create(&params);
    }();
    return s_control != nullptr;
}
