#include "kit/Services/ConveneProductInfo.h"

namespace Ostrel
{
namespace
{
// The first use, before the program's entry runs.
[[maybe_unused]] ProductInfo* const s_serviceProduct = ConveneProductInfo::GetInstance();
}  // namespace

ProductInfo* ConveneProductInfo::GetInstance()
{
    static ProductInfo* const product = [] {
        ProductInfo* made = new ProductInfo("Ostrel Convene", -1, false, -1, ProductKey);
        made->SetVersion("Version 2009.3");
        return made;
    }();
    return product;
}
}  // namespace Ostrel
