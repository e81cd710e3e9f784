#include "AI/AI_EntityDamage.h"
