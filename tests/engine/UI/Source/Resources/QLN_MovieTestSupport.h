#pragma once
// Test kinds, log capture and movie building shared by the movie tests.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SF_RecordReader.h"
#include "TW_TestSupport.h"
#include "Tracing/CR_Log.h"
#include "UI/Resources/QLN_Animation.h"
#include "UI/Resources/QLN_FrameCommands.h"
#include "UI/Resources/QLN_ResourceKinds.h"
#include "UI_Movie.h"

namespace qlnMovieTest
{
// A resource of the tests: a value and a text; Link records the value.
inline const utlRTTI s_testResourceType("tstResource", &qlnTypeIdentity::Resource);
// Holds values in the order of the Link calls. Nothing in this header empties it, so a test that
// compares the whole list must clear it first.
inline std::vector<uint32_t> s_linked;

// One class stands in for several kinds: m_type says which one, and CreateTestKind sets it after
// construction.
class TestResource : public qlnResource
{
public:
    const utlRTTI* GetType() const override { return m_type; }
    void Link(qlnAnimation* animation) override
    {
        s_linked.push_back(m_value);
        m_owner = animation;
    }
    const utlRTTI* m_type = &s_testResourceType;
    uint32_t m_value = 0;
    uint32_t m_later = 77;  // a field of block version 2 on
    crString m_text;
    qlnAnimation* m_owner = nullptr;
};

// The test kinds of the rows whose bodies are not built: a value, and from version 2 another.
class TestCommand : public qlnCommand
{
public:
    const utlRTTI* GetType() const override { return m_type; }
    // Replaced by CreateTestKind with the type of the row being created.
    const utlRTTI* m_type = &qlnTypeIdentity::PindrelCommand;
    uint32_t m_value = 0;
    uint32_t m_later = 77;
};

// The cast holds because registration pairs this function with a creator that makes a
// TestResource. For a table kind a version 1 body is one u32 and a version 2 body two; tstResource
// has a text in second place whatever its version.
inline sfStream& SerialiseTestResource(sfStream& reader, sfSerialisable* object)
{
    auto* resource = static_cast<TestResource*>(object);
    sfRecord_ReadU32(reader, resource->m_value);
    if (resource->m_type == &s_testResourceType)
        sfRecord_ReadString(reader, resource->m_text);
    else if (reader.GetBlockVersion() >= 2)
        sfRecord_ReadU32(reader, resource->m_later);
    return reader;
}

inline sfStream& SerialiseTestCommand(sfStream& reader, sfSerialisable* object)
{
    auto* command = static_cast<TestCommand*>(object);
    sfRecord_ReadU32(reader, command->m_value);
    if (reader.GetBlockVersion() >= 2)
        sfRecord_ReadU32(reader, command->m_later);
    return reader;
}

// A create function takes no arguments and so cannot be told which kind it is for. The row index
// is therefore part of the function itself, one instance for each row.
template <int Index>
sfSerialisable* CreateTestKind()
{
    const utlRTTI* type = qlnKinds[Index].m_type;
    if (type->IsDerivedFrom(&qlnTypeIdentity::Command))
    {
        auto* command = new TestCommand;
        command->m_type = type;
        return command;
    }
    auto* resource = new TestResource;
    resource->m_type = type;
    return resource;
}

template <int... Index>
void RegisterTestKinds(std::integer_sequence<int, Index...>)
{
    // The expansion keeps the order of the indices, so creates[i] makes the kind of qlnKinds[i].
    const sfTypeRegistry::CreateFunction creates[] = {&CreateTestKind<Index>...};
    for (int i = 0; i < qlnKindCount; ++i)
    {
        const qlnKindVersions& kind = qlnKinds[i];
        // Leaves alone the kinds that have a real implementation, and those registered by an
        // earlier test.
        if (sfTypeRegistry::Instance().FindByName(kind.m_type->GetName()) != nullptr)
            continue;
        const bool command = kind.m_type->IsDerivedFrom(&qlnTypeIdentity::Command);
        sfTypeRegistry::Instance().Register(kind.m_type, kind.m_current, kind.m_minimum,
                                            command ? &SerialiseTestCommand : &SerialiseTestResource, creates[i]);
    }
}

// The frame commands and, for every other row of the kind table, a test kind; and tstResource.
inline void RegisterKinds()
{
    // The real kinds have to come first: the next call fills every row whose name is still free
    // and would otherwise take theirs.
    qlnRegisterResourceTypes();
    RegisterTestKinds(std::make_integer_sequence<int, qlnKindCount>());
    sfTypeRegistry::Instance().Register(&s_testResourceType, 1, 0, &SerialiseTestResource,
                                        [] { return static_cast<sfSerialisable*>(new TestResource); });
}

// Messages logged while it lives, as "<level>|<text>".
class LogCapture
{
public:
    // The hook is a plain function without an object, so the lines are static. Only one capture
    // should live at a time: a second would empty the list of the first, and its end would remove
    // the hook for both.
    LogCapture()
    {
        s_lines.clear();
        crLog_SetForwardHook(&Record);
    }
    ~LogCapture() { crLog_SetForwardHook(nullptr); }
    // Counts lines that contain the text, not occurrences, so a line holding it twice counts once.
    int Count(const std::string& text) const
    {
        int count = 0;
        for (const std::string& line : s_lines)
            count += line.find(text) != std::string::npos ? 1 : 0;
        return count;
    }
    std::string All() const
    {
        std::string all;
        for (const std::string& line : s_lines)
            all += line + "\n";
        return all;
    }

private:
    static void Record(int32_t level, const char* message, const char*, int32_t)
    {
        s_lines.push_back(std::to_string(level) + "|" + message);
    }
    static inline std::vector<std::string> s_lines;
};

// The closing line break is part of the text searched for.
inline const char* k_unsupported = "Warning this file is using an unsupported file format. Some features may be missing.\n";
inline const char* k_outOfDate = "Warning this file is using an out of date file format.\n";

// A failed build marks the test as failed but still returns, because an ASSERT cannot be used in a
// function that returns a value.
inline std::vector<uint8_t> Build(const std::string& xml)
{
    std::vector<uint8_t> movie;
    std::string error;
    EXPECT_TRUE(twuiMovie_Build(xml, movie, error)) << error;
    return movie;
}

// The name appears in the message logged when the read fails.
inline bool Read(const std::vector<uint8_t>& movie, qlnAnimation& animation, const char* name = "test.qla.w32")
{
    return qlnAnimation_ReadFile(movie.data(), uint32_t(movie.size()), name, animation);
}

// A movie the data build made from data/movies/<path>.qla.xml.
inline std::vector<uint8_t> DataMovie(const std::string& path)
{
    const std::string bytes = twReadFile(twBinaryDir() + "/data/movies/" + path + ".qla.w32");
    EXPECT_FALSE(bytes.empty()) << path;
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}
}  // namespace qlnMovieTest
