#include "kit/Transport/StationURL.h"

namespace Ostrel
{
const char* StationURL::GetSchemeName() const
{
    switch (m_scheme)
    {
    case SchemePrudp:
        return "prudp";
    case SchemePrudps:
        return "prudps";
    case SchemeUdp:
        return "udp";
    default:
        return "";
    }
}
}  // namespace Ostrel
