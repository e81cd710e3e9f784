/*
 * Holds one process-wide result, read and replaced through the returned reference.
 */
#include "kit/Services/UIStateResult.h"

namespace Ostrel
{
namespace
{
Result s_lastUIResult(false);
}  // namespace

Result& GetLastUIResult()
{
    return s_lastUIResult;
}
}  // namespace Ostrel
