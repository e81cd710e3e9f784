#pragma once
// The result of the kit UI states' last failed call, from which they choose their error texts.
// It starts as the failure made from false (0x80010001).

#include "kit/Core/Result.h"

namespace Ostrel
{
Result& GetLastUIResult();
}  // namespace Ostrel
