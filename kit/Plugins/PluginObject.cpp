#include "kit/Plugins/PluginObject.h"

namespace Ostrel
{
PluginObject::~PluginObject() = default;
}  // namespace Ostrel
