#include "kit/Plugins/KeyDerivation.h"

namespace Ostrel
{
KeyDerivation::~KeyDerivation() = default;
}  // namespace Ostrel
