#pragma once
// The engine's cutscene service: loads sequences into the database folder "cutscenes", turns
// every keyframe script into a function of one generated Lua chunk ("cutscene.lua"), and plays
// one sequence at a time with priorities, stops, skips and the begin and end script hooks. The
// game derives its cutscene manager from it and supplies camera, entity and input behaviour
// through the virtual operations, which do nothing here.

#include <cstdint>
#include <vector>

#include "LUAScripting/LUA_ScriptEnvironment.h"
#include "StandardGame/CS_CutsceneExecutor.h"
#include "String/CR_String.h"

class dbFolder;
class dbNamedObject;
class changeCamera;
class luaFunctions;
struct sequenceData;

class csCutsceneManager
{
public:
    static constexpr int32_t kMaxKeyframes = 256;

    // The newest manager is the current one until it goes.
    csCutsceneManager();
    virtual ~csCutsceneManager();
    static csCutsceneManager* GetCurrent();
    csCutsceneManager(const csCutsceneManager&) = delete;
    csCutsceneManager& operator=(const csCutsceneManager&) = delete;

    // ---- Virtual operations ----
    virtual bool BeginCutscene();
    virtual bool EndCutscene();
    virtual void Update(float frameSeconds);
    virtual bool IsRunning() const;
    virtual bool HandleSkipInput(const void* input);
    virtual void PrepareSequences();
    virtual void PrepareSequence(sequenceData* sequence);
    virtual void PreloadSequence(sequenceData* sequence);
    virtual void OnSequenceStateChanged(sequenceData* sequence, bool started, bool stopped, uint8_t notifyFlag);
    virtual void ApplyCameraChange(changeCamera* change, float elapsed, uint8_t cameraFlag, void* cameraContext,
                                   int32_t changeIndex, bool continuing);

    // ---- Loading ----
    // The loaded sequence of that name, else the binary database file loaded below
    // "/cutscenes/<folder>/<name>" (or "/cutscenes/<name>"); null with a warning on failure.
    sequenceData* LoadSequence(const char* name, const char* fileName, const char* folder, int32_t memoryPool);
    // The same for an object XML file (or directory) read into the target folder.
    sequenceData* LoadSequenceXml(const char* name, const char* fileName, dbFolder* targetFolder);
    sequenceData* RegisterSequence(const char* name, const char* folder);
    // Lists the sequence under the name and generates its keyframe functions.
    void AddSequence(sequenceData* sequence, const char* name);
    sequenceData* FindSequence(const char* name) const;
    bool HasSequence(const char* name) const { return FindSequence(name) != nullptr; }
    const std::vector<sequenceData*>& GetSequences() const { return m_sequences; }
    void PreloadSequences();

    // ---- Script ----
    // Compiles the generated text as "cutscene.lua"; call before the mission's functions are
    // bound (a compile replaces the Lua state), run it afterwards.
    bool CompileScripts();
    bool RunScripts();
    bool CallScriptFunction(const char* name, csCutsceneExecutor* player);
    bool RunKeyframeFunction(const luaFunctions* record, csCutsceneExecutor* player);
    float GetCurrentTime() const;
    float GetRemainingTime() const;
    int32_t GetOwnerEntityId() const;
    const crString& GetScriptText() const { return m_scriptText; }

    // ---- Playing ----
    bool TriggerSequence(const char* name, int32_t priority, bool silent, uint8_t cameraFlag, void* cameraContext,
                         uint8_t notifyFlag);
    void StopSequence();
    void Skip();
    void SetTime(float seconds);

    bool IsSequenceRunning() const { return m_executor.currentSequence != nullptr; }
    sequenceData* GetRunningSequence() const { return m_executor.currentSequence; }
    csCutsceneExecutor& GetExecutor() { return m_executor; }
    const csCutsceneExecutor& GetExecutor() const { return m_executor; }
    dbFolder* GetCutscenesFolder() const { return m_cutscenesFolder; }

    bool IsWorldVisible() const { return m_worldVisible; }
    void SetWorldVisible(bool visible) { m_worldVisible = visible; }
    bool IsSkippable() const { return m_skippable; }
    void SetSkippable(bool skippable) { m_skippable = skippable; }
    bool WasSkipped() const { return m_skipped; }

protected:
    std::vector<sequenceData*> m_sequences;
    crString m_scriptText;
    csCutsceneExecutor m_executor;
    csCutsceneExecutor* m_scriptContext;
    bool m_worldVisible = true;
    luaCompiledScript m_compiledScript;
    dbFolder* m_cutscenesFolder = nullptr;
    bool m_forceEnd = false;
    bool m_skipped = false;
    bool m_skippable = true;

private:
    void GenerateKeyframeFunction(class csSeqKeyframe& keyframe, const char* sequenceName);
    bool CallHook(const char* name);
};
