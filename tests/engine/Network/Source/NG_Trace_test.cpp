// The network trace: time prefix, newline rule, cut at 2,048 bytes.

#include "Network/NG_TimeManager.h"
#include "Network/NG_Trace.h"
#include "TW_TestSupport.h"
#include "Tracing/CR_Log.h"

#include <gtest/gtest.h>

#include <string>

TEST(ngPrintf, LinesCarryTheNetworkTimeAndOneNewline)
{
    crLogChannel* channel = crLog_GetChannel("net");
    ASSERT_NE(channel, nullptr);
    // The channel belongs to the whole process, so its flags are saved here and put back at the
    // end.
    const uint8_t flags = crLog_GetChannelFlags(channel);
    crLog_SetChannelFlags(channel, crLogChannel_ToOutput);
    crLog_SetChannelShowName(channel, false);
    const struct
    {
        float time;
        const char* message;
        const char* expected;
    } cases[] = {
        {0.0f, "plain", "@  0.000: plain\n"},
        {12.5f, "ends with newline\n", "@ 12.500: ends with newline\n"},
        {1234.25f, "two\nlines", "@1234.250: two\nlines"},  // a newline inside: none added
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        twLogCapture capture;
        ngTimeManager::SetNetworkTime(c.time);
        ngPrintf("%s", c.message);
        EXPECT_NE(capture.Text().find(c.expected), std::string::npos) << capture.Text();
        // The kept last line is the message alone, without the time prefix or an added newline.
        EXPECT_STREQ(ngTrace_GetLastLine(), c.message);
    }
    // Longer texts are cut at the buffer's size.
    const std::string longText(5000, 'x');
    {
        twLogCapture capture;
        ngPrintf("%s", longText.c_str());
    }
    // The 2,048 bytes include the terminating zero, which leaves 2,047 characters of the 5,000.
    EXPECT_EQ(std::string(ngTrace_GetLastLine()), longText.substr(0, 2047));
    ngTrace_Clear();
    EXPECT_STREQ(ngTrace_GetLastLine(), "");
    // The network time is static and would otherwise carry over into later tests.
    ngTimeManager::SetNetworkTime(0.0f);
    crLog_SetChannelFlags(channel, flags);
}
