#include "kit/Calls/Core/Data.h"

namespace Ostrel
{
const char* const Data::TypeName = "Data";
const char* const PublicData::TypeName = "PublicData";
const char* const PrivateData::TypeName = "PrivateData";
}  // namespace Ostrel
