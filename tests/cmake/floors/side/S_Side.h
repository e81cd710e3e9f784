// A floor beside the top one: sees the bottom floor only.
#pragma once
#include "low/L_Low.h"
#include "high/H_High.h"
