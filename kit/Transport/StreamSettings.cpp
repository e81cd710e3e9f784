#include "kit/Transport/StreamSettings.h"

#include <cstdio>
#include <cstring>

#include "kit/Core/Core.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Core/PseudoGlobalVariable.h"

namespace Ostrel
{
SystemTextSetting AccessKey::Text("AccessKey", "Tw2AccessKey", 0, AccessKey::MaxLength);
SystemSetting AccessKey::Number("AccessKeyNumber", 0);

namespace
{
const char* const kStreamTypeNames[] = {"Unknown!", "DO",   "CV",      "CVSec",  "SBMGMT",
                                        "NAT",      "SessionDiscovery", "NATEcho", "Routing"};

PseudoGlobalVariable<StreamSettings>* s_streamSettings[StreamType::Count];

// The sixteen records, made once by static initialisation.
struct StreamSettingsTable
{
    StreamSettingsTable()
    {
        for (PseudoGlobalVariable<StreamSettings>*& variable : s_streamSettings)
            variable = new PseudoGlobalVariable<StreamSettings>(StreamSettings());
    }
};
StreamSettingsTable s_streamSettingsTable;
}  // namespace

const char* StreamType::GetName(uint32_t type)
{
    return type >= 1 && type <= Highest ? kStreamTypeNames[type] : kStreamTypeNames[0];
}

StreamBundling::StreamBundling(const StreamBundling& other)
    : RootObject(other), m_enabled(other.m_enabled), m_delay(other.m_delay), m_mark(other.m_mark)
{
}

StreamBundling& StreamBundling::operator=(const StreamBundling& other)
{
    m_enabled = other.m_enabled;
    m_delay = other.m_delay;
    m_mark = other.m_mark;
    return *this;
}

void StreamBundling::Enable(uint32_t delay)
{
    ScopedCS hold(Core::GetCoreLock());
    m_enabled = true;
    m_delay = delay;
    m_mark = Time::GetTime();
}

void StreamBundling::ResetMark()
{
    ScopedCS hold(Core::GetCoreLock());
    m_mark = Time::GetTime();
}

void StreamBundling::AdvanceMark()
{
    ScopedCS hold(Core::GetCoreLock());
    const Time now = Time::GetTime();
    if (now.GetValue() > m_mark.GetValue() && now.GetValue() - m_mark.GetValue() > m_delay)
        m_mark = now;
}

Time StreamBundling::GetFlushMark()
{
    ScopedCS hold(Core::GetCoreLock());
    AdvanceMark();
    return m_mark;
}

Result StreamSettings::SetChecksumKey(const char* key)
{
    uint8_t sum = 0;
    for (const char* c = key != nullptr ? key : ""; *c != 0; ++c)
        sum = uint8_t(sum + uint8_t(*c));
    ChecksumSeed = sum;
    return Result(Result::Success, "StreamSettings", __LINE__);
}

Result StreamSettings::SetChecksumKey(uint32_t key)
{
    ChecksumSeed = uint8_t((key & 0xFF) + ((key >> 8) & 0xFF) + ((key >> 16) & 0xFF) + (key >> 24));
    return Result(Result::Success, "StreamSettings", __LINE__);
}

StreamSettings& StreamSettings::Get(uint32_t type)
{
    return s_streamSettings[type & 0xF]->Get();
}

void StreamSettings::ResetAll()
{
    for (PseudoGlobalVariable<StreamSettings>* variable : s_streamSettings)
        variable->Set(StreamSettings());
}

bool AccessKey::Set(const char* text)
{
    if (text == nullptr || strnlen(text, MaxLength + 1) > MaxLength)
    {
        if (EventLog::GetLevel() <= EventLog::Error)
            EventLog::Log(EventLog::Error, "The access key is refused: it must be a text of at most %u characters",
                          unsigned(MaxLength));
        return false;
    }
    return Text.SetValue(text);
}

String AccessKey::Get()
{
    char text[SystemTextSetting::MaxLength + 1] = {};
    Text.GetValue(reinterpret_cast<uint8_t*>(text));
    const String key(text);
    explicit_bzero(text, sizeof(text));
    return key;
}

String AccessKey::GetChecksumText()
{
    const String key = Get();
    if (GetNumber() == 0)
        return key;
    char number[16];
    snprintf(number, sizeof(number), "%d", int(GetNumber()));
    return key + number;
}

void AccessKey::ApplyTo(uint32_t streamType)
{
    StreamSettings::Get(streamType).SetChecksumKey(GetChecksumText().CStr());
}
}  // namespace Ostrel
