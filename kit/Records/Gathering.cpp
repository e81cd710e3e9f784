#include "kit/Records/Gathering.h"

namespace Ostrel
{
const char* const Gathering::TypeName = "Gathering";
}  // namespace Ostrel
