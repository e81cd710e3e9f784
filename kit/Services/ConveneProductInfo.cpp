#include "kit/Services/ConveneProductInfo.h"

namespace Ostrel
{
namespace
{
// The first use, before the program's entry runs.
[[maybe_unused]] ConveneProductInfo* const s_serviceProduct = ConveneProductInfo::GetInstance();
}  // namespace

ConveneProductInfo::ConveneProductInfo() : ProductInfo("Ostrel Convene", -1, false, -1, ProductKey)
{
    SetVersion("Version 2009.3");
}

ConveneProductInfo* ConveneProductInfo::GetInstance()
{
    static ConveneProductInfo* const product = new ConveneProductInfo();
    return product;
}
}  // namespace Ostrel
