/*
 * Clears the key name aliases when the module's root object is destroyed.
 */
#include "Input/CTL_Ctl.h"

#include "Input/CTL_KeyName.h"

ctl::ctl() {}

ctl::~ctl()
{
    ctlKeyName_ClearAliases();
}
