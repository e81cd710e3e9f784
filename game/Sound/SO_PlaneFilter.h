#pragma once
// Least form of the plane sound filter: whether it is on and its parameter 0.

struct soPlaneFilter
{
    bool on = false;
    float parameter0 = 0.0f;
};

soPlaneFilter& soPlaneFilter_Get();
inline void soPlaneFilter_Enable(bool on)
{
    soPlaneFilter_Get().on = on;
}
inline void soPlaneFilter_SetParameter0(float value)
{
    soPlaneFilter_Get().parameter0 = value;
}
