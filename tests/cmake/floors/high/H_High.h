// Top floor: may include the bottom one.
#pragma once
#include "low/L_Low.h"
#include <vector>
#include "NotOnAnyFloor.h"
