#include "AI/AI_VehiclePhysics.h"
