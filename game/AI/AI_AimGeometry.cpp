#include "AI/AI_AimGeometry.h"
