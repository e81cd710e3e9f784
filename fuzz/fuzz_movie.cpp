// Reads each input as a UI movie file (swap byte first). The frame commands, sprites, buttons and
// script commands are registered, every other kind of the kind table reads a word (and another
// from block version 2), and "tstResource" of the test movies a word and a text. A movie that
// loads has its commands and characters (sprites count their frames and buttons check every
// event against their clip actions); one that fails leaves the animation empty.

#include "SF_RecordReader.h"
#include "Tracing/CR_Log.h"
#include "UI/Resources/QLN_Animation.h"
#include "UI/Resources/QLN_FrameCommands.h"
#include "UI/Resources/QLN_ResourceKinds.h"
#include "UI/Resources/QLN_Sprite.h"

#include <cstdint>
#include <cstdlib>

namespace
{
void Quiet(const char*) {}

const utlRTTI s_fuzzResourceType("tstResource", &qlnTypeIdentity::Resource);

class FuzzResource : public qlnResource
{
public:
    const utlRTTI* GetType() const override { return m_type; }
    void Link(qlnAnimation* animation) override { m_owner = animation; }
    // Both the reported type and the field layout read by SerialiseResource follow from this
    // pointer, so it must be set before the object is read.
    const utlRTTI* m_type = &s_fuzzResourceType;
    uint32_t m_value = 0;
    uint32_t m_later = 0;
    crString m_text;
    // Stays null until Link runs, which lets the walk tell a linked resource from one that was
    // only read.
    qlnAnimation* m_owner = nullptr;
};

class FuzzCommand : public qlnCommand
{
public:
    const utlRTTI* GetType() const override { return &qlnTypeIdentity::PindrelCommand; }
    uint32_t m_value = 0;
};

sfStream& SerialiseResource(sfStream& reader, sfSerialisable* object)
{
    auto* resource = static_cast<FuzzResource*>(object);
    sfRecord_ReadU32(reader, resource->m_value);
    // The test type reads a word and a text at any block version; a table kind reads one word at
    // version 1 and two at version 2.
    if (resource->m_type == &s_fuzzResourceType)
        sfRecord_ReadString(reader, resource->m_text);
    else if (reader.GetBlockVersion() >= 2)
        sfRecord_ReadU32(reader, resource->m_later);
    return reader;
}

sfStream& SerialiseCommand(sfStream& reader, sfSerialisable* object)
{
    sfRecord_ReadU32(reader, static_cast<FuzzCommand*>(object)->m_value);
    return reader;
}

// A create function takes no argument, so the table row is baked in as a template parameter,
// giving each row its own function.
template <int Index>
sfSerialisable* Create()
{
    auto* resource = new FuzzResource;
    resource->m_type = qlnKinds[Index].m_type;
    return resource;
}

template <int... Index>
void RegisterResourceRows(std::integer_sequence<int, Index...>)
{
    const sfTypeRegistry::CreateFunction creates[] = {&Create<Index>...};
    for (int i = 0; i < qlnKindCount; ++i)
    {
        const qlnKindVersions& kind = qlnKinds[i];
        // Kinds that already have a real reader keep it, which is why this must run after
        // qlnRegisterResourceTypes.
        if (sfTypeRegistry::Instance().FindByName(kind.m_type->GetName()) != nullptr)
            continue;
        if (kind.m_type == &qlnTypeIdentity::PindrelCommand)
            sfTypeRegistry::Instance().Register(kind.m_type, kind.m_current, kind.m_minimum, &SerialiseCommand,
                                                [] { return static_cast<sfSerialisable*>(new FuzzCommand); });
        else
            sfTypeRegistry::Instance().Register(kind.m_type, kind.m_current, kind.m_minimum, &SerialiseResource,
                                                creates[i]);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = [] {
        crLog_Startup();
        crLog_SetOutputSink(Quiet);
        qlnRegisterResourceTypes();
        RegisterResourceRows(std::make_integer_sequence<int, qlnKindCount>());
        sfTypeRegistry::Instance().Register(&s_fuzzResourceType, 1, 0, &SerialiseResource,
                                            [] { return static_cast<sfSerialisable*>(new FuzzResource); });
        return true;
    }();
    (void)started;
    // The reader takes a 32-bit length, so a larger size would be cut short by the cast below.
    if (size > UINT32_MAX)
        return 0;
    qlnAnimation animation;
    if (qlnAnimation_ReadFile(data, uint32_t(size), "fuzz.qla.w32", animation))
    {
        for (const qlnCommand* command : animation.m_commands)
            if (command == nullptr)
                std::abort();
        for (const auto& entry : animation.m_resources)
        {
            if (entry.second == nullptr)
                std::abort();
            if (!entry.second->GetType()->IsDerivedFrom(&qlnTypeIdentity::Sprite))
            {
                // The cast holds only while every registered resource type outside the sprite
                // family is created as a FuzzResource; another real resource class needs its own
                // branch before this one.
                if (static_cast<const FuzzResource*>(entry.second)->m_owner != &animation)
                    std::abort();
                continue;
            }
            auto* sprite = static_cast<qlnSprite*>(entry.second);
            for (uint32_t i = 0; i < sprite->GetCommandCount(); ++i)
                if (sprite->GetCommand(i) == nullptr)
                    std::abort();
            // The result is dropped: the call is made only to run the counting over the loaded
            // commands.
            sprite->GetFrameCount();
            if (sprite->GetType() == &qlnTypeIdentity::Button)
                for (uint32_t event = 0; event < qlnClipEvent_Count; ++event)
                {
                    // A new counter for each event keeps one check from affecting the next.
                    qlnFrameCounter context;
                    static_cast<qlnButton*>(sprite)->m_actions.CheckEvent(context, event, qlnKeyCode_None);
                }
        }
        qlnCountFrames(animation.m_commands);
    }
    else if (!animation.m_resources.empty() || !animation.m_commands.empty() || !animation.m_exports.empty() ||
             !animation.m_imports.empty())
        std::abort();
    return 0;
}
