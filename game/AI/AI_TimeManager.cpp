#include "AI/AI_TimeManager.h"
