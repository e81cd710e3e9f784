#include "AI/AI_PlayerSupport.h"
