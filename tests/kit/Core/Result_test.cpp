// Results, per-thread error signalling, error texts and the bad-events record.

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "KitTestSupport.h"
#include "kit/Core/Diagnostics/ErrorSignal.h"
#include "kit/Core/Result.h"
#include "kit/Core/Text/String.h"
#include "kit/Core/Text/StringStream.h"

namespace
{
using Ostrel::Result;

// Checks how results map to success, codes and text, and how errors are signalled, described and
// counted. Results are turned into text through a string stream or a log capture. The error-text
// tests fill their buffers with a known character first, so that bytes written and bytes left
// alone can be told apart. Last errors belong to a thread, whereas the bad-events record is one
// global object that its test destroys both before and after use.
std::string Streamed(const Result& result)
{
    Ostrel::StringStream stream;
    stream << result;
    return stream.CStr();
}

TEST(KitResult, SuccessFacilityAndEquality)
{
    // The top bit alone decides success: 0x7FFFFFFF passes and 0x80000000 fails. A bool becomes
    // 0x00010001 or 0x80010001, and a default result equals a failed one.
    const struct
    {
        Result result;
        bool success;
        uint32_t code;
    } cases[] = {
        {Result(), false, 0x80010001},     {Result(true), true, 0x00010001}, {Result(false), false, 0x80010001},
        {Result(0x7FFFFFFFu), true, 0x7FFFFFFF}, {Result(0x80000000u), false, 0x80000000},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.result.IsSuccess(), c.success) << std::hex << c.code;
        EXPECT_EQ(c.result.GetReturnCode(), c.code);
        EXPECT_TRUE(c.result == c.success);
    }
    // The facility sits above the low 16 bits with the failure bit left out: 0x80050003 gives 5.
    EXPECT_EQ(Result(0x80050003u).GetFacility(), 5u);
    EXPECT_TRUE(Result(false) == Result());
    EXPECT_TRUE(Result(0x8001000Au, "Elsewhere", 9) == Result(0x8001000Au));  // the origin is not compared
    // Results made without an origin carry a fixed line number for each constructor, so the text
    // form tells which constructor made them. Moving those numbers breaks these checks and the
    // texts below.
    EXPECT_EQ(Result().GetOriginLine(), 20);
    EXPECT_EQ(Result(0x1u).GetOriginLine(), 27);
    EXPECT_EQ(Result(true).GetOriginLine(), 41);
    // The cast selects the signed form; -5 keeps its two's complement bits, 0xFFFFFFFB.
    EXPECT_EQ(Result(int32_t(-5)).GetReturnCode(), 0xFFFFFFFBu);
}

TEST(KitResult, TextForm)
{
    EXPECT_EQ(Streamed(Result()), "ReturnCode 0x80010001 (origin Result, line 20)");
    EXPECT_EQ(Streamed(Result(0x8001000Au)), "ReturnCode 0x8001000a (origin Result, line 27)");
    // A null origin file drops the whole bracketed part, the line number 3 included.
    EXPECT_EQ(Streamed(Result(0x80050002u, nullptr, 3)), "ReturnCode 0x80050002");
    // The code is hexadecimal whatever the target's mode; the line follows the target's.
    Ostrel::StringStream hexStream;
    hexStream << Ostrel::StringStream::Hex << Ostrel::StringStream::NoShowBase << Result(0x1u, "F", 26);
    EXPECT_STREQ(hexStream.CStr(), "ReturnCode 0x1 (origin F, line 1a)");
    Ostrel::String text;
    Result(true).ToString(text);
    EXPECT_STREQ(text.CStr(), "ReturnCode 0x10001 (origin Result, line 41)");
}

TEST(KitResult, LoggedWritesWhenTheLevelPasses)
{
    kitTest::LogCapture capture;
    Ostrel::StringStream text;
    text << "failed";
    // Severity 1 does not pass the log's level, so nothing is written, yet the result comes back
    // with its code and origin as usual. Severity 4 passes and puts its name before the text.
    const Result quiet = Result::Logged(1, 0x8001000Bu, "Caller", 5, text);
    EXPECT_TRUE(capture.Lines().empty());
    EXPECT_EQ(quiet.GetReturnCode(), 0x8001000Bu);
    EXPECT_STREQ(quiet.GetOriginFile(), "Caller");
    Result::Logged(4, 0x8001000Bu, "Caller", 5, text);
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0], "(Error) failed");
}

TEST(KitErrorSignal, EachThreadSeesOnlyItsOwnError)
{
    Ostrel::SignalError(nullptr, 0, Ostrel::ErrorTimeout, 7);
    EXPECT_EQ(Ostrel::GetLastErrorCode(), Ostrel::ErrorTimeout);
    EXPECT_EQ(Ostrel::GetLastErrorDetail(), 7u);
    // Both start at 1, so the zeros expected below must have been read by the other thread and are
    // not leftovers.
    uint32_t otherCode = 1;
    uint32_t otherDetail = 1;
    std::thread other([&] {
        otherCode = Ostrel::GetLastErrorCode();
        otherDetail = Ostrel::GetLastErrorDetail();
        Ostrel::SignalError(nullptr, 0, Ostrel::ErrorIndexOutOfBound, 3);
    });
    other.join();
    EXPECT_EQ(otherCode, 0u);
    EXPECT_EQ(otherDetail, 0u);
    EXPECT_EQ(Ostrel::GetLastErrorCode(), Ostrel::ErrorTimeout);  // untouched by the other thread
    Ostrel::ClearError();
    EXPECT_EQ(Ostrel::GetLastErrorCode(), 0u);
    EXPECT_EQ(Ostrel::GetLastErrorDetail(), 0u);
}

TEST(KitErrorSignal, Texts)
{
    const struct
    {
        uint32_t code;
        const char* text;
    } cases[] = {
        {0xE0000003, "Index out of bound"},
        {0xE000000C, "Timeout occured"},
        {0xA0000006, "The item was not found"},
        {0xE0000019, "Buffer extraction overflow"},
        {0xE0100000, "The facade is not initialized"},
        {0x0FFFFFF0, "Unknown error code"},  // a system code without a text
        {2, strerror(2)},
        {0xE0000011, ""},  // a slot without text
        {0xE0000100, ""},  // outside the table
        {0xE0050001, ""},  // a facility without a table
    };
    for (const auto& c : cases)
    {
        char text[128];
        // No terminator is in the buffer beforehand, so even the cases that expect an empty text
        // need one to be written.
        memset(text, 'x', sizeof(text));
        Ostrel::GetErrorText(c.code, text, sizeof(text));
        EXPECT_STREQ(text, c.text) << std::hex << c.code;
    }
    // Cut to size - 1 and terminated, never past the destination.
    char shortText[8];
    memset(shortText, 'x', sizeof(shortText));
    Ostrel::GetErrorText(0xE0000003, shortText, 5);
    EXPECT_STREQ(shortText, "Inde");
    // Size 5 allows four characters and a terminator at index 4; index 5 is the first byte that
    // must stay untouched.
    EXPECT_EQ(shortText[5], 'x');
    Ostrel::GetErrorText(0x0FFFFFF0, shortText, 5);
    EXPECT_STREQ(shortText, "Unkn");
    Ostrel::GetErrorText(2, shortText, 5);
    // The system's wording differs between platforms, so only the length of the cut text is
    // checked.
    EXPECT_EQ(strlen(shortText), 4u);
    char untouched = 'u';
    // With size 0 there is no room even for a terminator, so nothing is written.
    Ostrel::GetErrorText(0xE0000003, &untouched, 0);
    EXPECT_EQ(untouched, 'u');
    // The facade's other codes leave the destination alone.
    char facade[8] = "keep";
    Ostrel::GetErrorText(0xE0100001, facade, sizeof(facade));
    EXPECT_STREQ(facade, "keep");
}

TEST(KitErrorSignal, RegisteredTablesLiveWithTheirRecord)
{
    static const char* const kTexts[] = {"zero", "one"};
    char text[16];
    {
        // Registers the texts for facility 2 while the table lives: 0xE0020001 is facility 2,
        // entry 1, hence "one". Once the table is destroyed the same code gives an empty text
        // again.
        Ostrel::ErrorTextTable table(kTexts, 2, 2);
        Ostrel::GetErrorText(0xE0020001, text, sizeof(text));
        EXPECT_STREQ(text, "one");
    }
    Ostrel::GetErrorText(0xE0020001, text, sizeof(text));
    EXPECT_STREQ(text, "");
}

TEST(KitBadEvents, CountOnlyWhileTheRecordExists)
{
    // Starts from a known state, since an earlier test may have left a record.
    Ostrel::BadEvents::Destroy();
    Ostrel::BadEvents::Signal(Ostrel::BadEvents::ObsoleteCall);  // nothing
    // Without a record this reports true. A new record starts with flag 7 set and flag 1 clear, so
    // the same call reports false until SetFlag(1).
    EXPECT_TRUE(Ostrel::BadEvents::IsFlagOneSet());
    Ostrel::BadEvents* record = Ostrel::BadEvents::Create();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->Read(3), 0u);
    EXPECT_TRUE(record->TestFlag(7));
    EXPECT_FALSE(Ostrel::BadEvents::IsFlagOneSet());
    Ostrel::BadEvents::Signal(3);
    Ostrel::BadEvents::Signal(3);
    Ostrel::BadEvents::Signal(99);  // outside the record: ignored
    EXPECT_EQ(record->Read(3), 2u);
    record->Clear(3);
    EXPECT_EQ(record->Read(3), 0u);
    record->SetFlag(1);
    EXPECT_TRUE(Ostrel::BadEvents::IsFlagOneSet());
    record->ClearFlag(1);
    EXPECT_FALSE(record->TestFlag(1));
    Ostrel::BadEvents::Destroy();
    EXPECT_EQ(Ostrel::BadEvents::Get(), nullptr);
}
}  // namespace
