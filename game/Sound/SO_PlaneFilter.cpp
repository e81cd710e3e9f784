/*
 * Holds one filter state, built on first use, for all callers.
 */
#include "Sound/SO_PlaneFilter.h"

soPlaneFilter& soPlaneFilter_Get()
{
    static soPlaneFilter filter;
    return filter;
}
