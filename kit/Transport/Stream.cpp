#include "kit/Transport/Stream.h"

#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Text/StringStream.h"
#include "kit/Transport/StreamSettings.h"

namespace Ostrel
{
Stream::Stream(uint32_t streamType) : m_streamType(streamType)
{
    if (streamType > StreamType::Highest && EventLog::GetLevel() <= EventLog::Fatal)
    {
        StringStream message;
        message << "Invalid stream type provided to Stream::Stream, oStreamType=" << streamType;
        EventLog::Log(EventLog::Fatal, "%s", message.CStr());
    }
}
}  // namespace Ostrel
