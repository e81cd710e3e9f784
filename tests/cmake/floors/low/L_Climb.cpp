// A climb: the bottom floor reaches up.
#include "high/H_High.h"
#include "L_Low.h"
