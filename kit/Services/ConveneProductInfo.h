#pragma once
// The product record of the online services ("Ostrel Convene", product key 6, "Version 2009.3"),
// made during static initialisation.

#include "kit/Core/ProductInfo.h"

namespace Ostrel
{
class ConveneProductInfo
{
public:
    static constexpr int32_t ProductKey = 6;
    // Made on the first use.
    static ProductInfo* GetInstance();
};
}  // namespace Ostrel
