/*
 * Sets up the process-wide objects a stage needs, plays movies assembled from commands made in
 * code, and puts the earlier hooks back afterwards. A test fills the movie, creates a stage with
 * Root(), steps it with Update() and reads the two global vectors or the display list. The
 * vectors, the hooks and the instance manager are shared by the whole process, so one World is
 * meant to live at a time. A stage has to be released while its World still stands, because the
 * World's destructor destroys the manager.
 */
#pragma once
// A UI world for the stage tests: the script world, the shader-name pool and an instance manager,
// movies built in code from the frame commands, a command that records its actions, and the log
// and UI output captured as "<level>|<text>" lines.

#include "../../../Scripting/Source/PDR_TestWorld.h"
#include "Tracing/CR_Log.h"
#include "UI/Core/QLN_Debug.h"
#include "UI/Resources/QLN_Animation.h"
#include "UI/Resources/QLN_Sprite.h"
#include "UI/Stage/QLN_InstanceManager.h"
#include "UI/Stage/QLN_Stage.h"
#include "UI/Stage/QLN_StageOperand.h"

#include <functional>
#include <string>
#include <vector>

namespace qlnStageTest
{
inline std::vector<std::string> s_log;
inline std::vector<std::string> s_actions;

inline void RecordLog(int32_t level, const char* message, const char*, int32_t)
{
    s_log.push_back(std::to_string(level) + "|" + message);
}
// Answers no for each level, so a test can provoke an error on purpose and go on to read it from
// s_log.
inline bool NeverFatal(int32_t) { return false; }
inline void RecordOutput(const char* text) { s_log.push_back(std::string("ui|") + text); }

inline int LogCount(const std::string& text)
{
    // Counts lines, not occurrences: a line that holds the text twice adds one. The level prefix
    // is part of the searched line.
    int count = 0;
    for (const std::string& line : s_log)
        count += line.find(text) != std::string::npos ? 1 : 0;
    return count;
}

// Queues an action that records its text (and runs the hook, when set).
class RecordCommand : public qlnCommand
{
public:
    explicit RecordCommand(std::string text) : m_text(std::move(text)) {}
    // The command itself is the action's data, so it must stay alive until the queued action has
    // run. The cast is there because the callback takes a non-const pointer.
    void Accept(qlnOperand& executor) const override { executor.AddAction(&Run, const_cast<RecordCommand*>(this)); }
    static void Run(qlnOperand&, void* data)
    {
        auto* command = static_cast<RecordCommand*>(data);
        // The text is recorded before the hook runs, so whatever the hook sets off shows up after
        // it in s_actions.
        s_actions.push_back(command->m_text);
        if (command->m_hook)
            command->m_hook();
    }
    std::string m_text;
    std::function<void()> m_hook;
};

// A resource that types as a dynamic text.
class TextResource : public qlnShape
{
public:
    // The reported type alone changes; the object remains a plain qlnShape.
    const utlRTTI* GetType() const override { return &qlnTypeIdentity::DynamicText; }
};

// Frame-command builders.
inline qlnCommand* Place(uint32_t depth, uint32_t character, const char* name = "")
{
    auto* command = new qlnPlaceShape;
    command->m_depth = depth;
    command->m_characterId = character;
    command->m_name = name;
    return command;
}
inline qlnCommand* Show() { return new qlnShowFrame; }
inline qlnCommand* Finish() { return new qlnEnd; }
inline qlnCommand* Act(const std::string& text) { return new RecordCommand(text); }
inline qlnCommand* Label(const char* label)
{
    auto* command = new qlnSetFrameLabel;
    command->m_label = label;
    return command;
}
inline qlnCommand* Remove(uint32_t depth)
{
    auto* command = new qlnRemoveShape;
    command->m_depth = depth;
    return command;
}
inline qlnSprite* Sprite(std::vector<qlnCommand*> commands, float size = 10.0f)
{
    auto* sprite = new qlnSprite;
    sprite->m_commands = std::move(commands);
    // Equal values in entries 2 and 3 make a square. Entries 0 and 1 keep their defaults.
    sprite->m_bounds[2] = size;
    sprite->m_bounds[3] = size;
    return sprite;
}
inline qlnShape* Box(float size)
{
    auto* shape = new qlnShape;
    shape->m_bounds[2] = size;
    shape->m_bounds[3] = size;
    return shape;
}

class World
{
public:
    explicit World(uint32_t stages = 16)
    {
        qlnShaderCollectionLinkerPool::CreateInstance(128);
        // The manager gets the script heap, which is a member and so exists before this body runs.
        // The destructor body destroys the manager before that member goes.
        crSingleton<qlnInstanceManager>::CreateInstance(64, stages, 8, script.heap.get());
        s_log.clear();
        s_actions.clear();
        // Hooked up after the singletons are created, so s_log starts without anything their
        // creation may log.
        crLog_SetForwardHook(&RecordLog);
        m_previousFatal = crLog_SetFatalTest(crLog_GetInstance(), &NeverFatal);
        m_previousOutput = qlnSetDebugOutput(&RecordOutput);
    }
    ~World()
    {
        qlnSetDebugOutput(m_previousOutput);
        crLog_SetFatalTest(crLog_GetInstance(), m_previousFatal);
        crLog_SetForwardHook(nullptr);
        qlnInstanceManager::DestroyInstance();
        qlnShaderCollectionLinkerPool::DestroyInstance();
    }
    // A copy would destroy the singletons a second time.
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    qlnInstanceManager& Manager() { return *qlnInstanceManager::GetInstance(); }

    // A root stage of the movie, its state flag as given.
    qlnStage* Root(bool loop = false)
    {
        // The stage receives the address of movie, so the tests fill the movie first. A null
        // result is passed on, and callers check it with ASSERT_NE.
        qlnStage* stage = Manager().CreateStage(&movie, qlnRenderParameters());
        if (stage != nullptr)
            stage->SetStateFlag(loop);
        return stage;
    }

    // Depth -> resource of the display list.
    std::vector<std::pair<uint32_t, qlnResource*>> Shown(const qlnStage& stage)
    {
        std::vector<std::pair<uint32_t, qlnResource*>> shown;
        for (const auto& entry : stage.GetDisplayList())
            shown.emplace_back(entry.first, Manager().GetResource(entry.second));
        return shown;
    }

    uint32_t CurrentFrameProperty(const qlnStage& stage)
    {
        pdrScriptObject* object = stage.GetScriptObject().GetScriptObject();
        // A stage without a script object gives a number no test expects as a frame, so the
        // comparison fails instead of reading through null.
        return object != nullptr ? object->GetProperty("_currentframe").GetUInt() : 0xDEADu;
    }

    pdrTestWorld script{16384, 256 * 1024};
    qlnAnimation movie;

private:
    qlnDebugOutputFunction m_previousOutput = nullptr;
    crLogFatalTest m_previousFatal = nullptr;
};
}  // namespace qlnStageTest
