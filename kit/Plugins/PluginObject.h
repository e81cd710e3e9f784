#pragma once
// The common root of the kit's payload plug-ins: compression, encryption and checksums.

#include "kit/Core/MemoryManager.h"

namespace Ostrel
{
class PluginObject : public RootObject
{
public:
    PluginObject() = default;
    virtual ~PluginObject();
    PluginObject(const PluginObject&) = delete;
    PluginObject& operator=(const PluginObject&) = delete;
};
}  // namespace Ostrel
