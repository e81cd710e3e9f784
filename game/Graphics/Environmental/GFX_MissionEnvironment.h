#pragma once
// The mission's environment pieces: the cloudscape (its textures, no clouds) and the landmark
// buildings.

#include "GFX_Cloudscape.h"
#include "Graphics/Scene/Environmental/GFX_LandMarks.h"
