#pragma once
// The product record of the online services ("Ostrel Convene", product key 6, "Version 2009.3",
// product code "CONVENE"): one object, made during static initialisation.

#include "kit/Core/ProductInfo.h"

namespace Ostrel
{
class ConveneProductInfo : public ProductInfo
{
public:
    static constexpr int32_t ProductKey = 6;
    // Made on the first use; the same object on every call.
    static ConveneProductInfo* GetInstance();
    const char* GetProductCode() const override { return "CONVENE"; }

private:
    ConveneProductInfo();
};
}  // namespace Ostrel
