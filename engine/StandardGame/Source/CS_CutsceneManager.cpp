/*
 * Loads sequences, gathers their keyframe scripts into one Lua text and plays one sequence at a
 * time on its own executor. Loading ends in AddSequence, which measures the sequence and appends
 * its functions to the text; CompileScripts and then RunScripts must follow before keyframes can
 * call them. TriggerSequence hands a sequence to the executor, Update drives it, and StopSequence
 * closes it when the executor reports the end. Script calls go through CallScriptFunction, which
 * records whose time and owner the running script should see.
 */
#include "StandardGame/CS_CutsceneManager.h"

#include <cstdio>
#include <cstring>

#include "Database/DB_BinaryFile.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_XmlObjectFile.h"
#include "StandardGame/CS_SequenceData.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"

namespace
{
// Lua reads this first line as a comment; the generated functions are appended after it.
constexpr const char* kScriptHeader = "--EMBEDDEDSCRIPT\n";
constexpr const char* kScriptChunkName = "cutscene.lua";

// Accepts a null folder, so RegisterSequence can pass on the result of a failed subfolder lookup
// unchecked.
sequenceData* FindSequenceObject(dbFolder* folder, const char* name)
{
    if (folder == nullptr)
        return nullptr;
    return sequenceData_FromObject(folder->FindObject(name));
}

csCutsceneManager* s_currentManager = nullptr;
}  // namespace

csCutsceneManager* csCutsceneManager::GetCurrent()
{
    return s_currentManager;
}

// The script context starts at the manager's own executor, so the time and owner getters have a
// valid target even when no script is running.
csCutsceneManager::csCutsceneManager() : m_scriptText(kScriptHeader), m_scriptContext(&m_executor)
{
    dbObjectManager* objects = dbObjectManager::Instance();
    m_cutscenesFolder = objects->CreateFolder("cutscenes");
    objects->GetRootFolder()->AddSubFolder(m_cutscenesFolder);
    s_currentManager = this;
}

csCutsceneManager::~csCutsceneManager()
{
    // Destroying an older manager must not unset a newer one that has taken its place.
    if (s_currentManager == this)
        s_currentManager = nullptr;
    if (luaScriptEnvironment* environment = luaScriptEnvironment::GetInstance())
        environment->FreeScript(&m_compiledScript);
    if (m_cutscenesFolder != nullptr)
    {
        // The folder is taken out of the root before it is deleted, so the root keeps no pointer
        // to it. The object manager may already be gone by now, hence the null test.
        if (dbObjectManager* objects = dbObjectManager::GetInstance())
            objects->GetRootFolder()->RemoveSubFolder(m_cutscenesFolder);
        dbDeleteNamedObject(&m_cutscenesFolder);
    }
}

// ---- Virtual operations ----

bool csCutsceneManager::BeginCutscene()
{
    CallHook("_Begin_Cutscene");
    m_executor.RunBeginKeyframe(this);
    return true;
}

bool csCutsceneManager::EndCutscene()
{
    // Restored before the hook and the end keyframe run, so whatever they set afterwards stands.
    m_worldVisible = true;
    CallHook("_End_Cutscene");
    m_executor.RunEndKeyframe(this);
    return true;
}

void csCutsceneManager::Update(float frameSeconds)
{
    // The executor also answers true when it has no sequence, so without the first test the end
    // hook would be called on every idle frame.
    if (m_executor.currentSequence != nullptr && m_executor.Update(frameSeconds, this, m_forceEnd))
        StopSequence();
}

bool csCutsceneManager::IsRunning() const
{
    return m_executor.currentSequence != nullptr;
}

bool csCutsceneManager::HandleSkipInput(const void*)
{
    return false;
}

void csCutsceneManager::PrepareSequences()
{
    for (sequenceData* sequence : m_sequences)
        PrepareSequence(sequence);
}

void csCutsceneManager::PrepareSequence(sequenceData*) {}
void csCutsceneManager::PreloadSequence(sequenceData*) {}
void csCutsceneManager::OnSequenceStateChanged(sequenceData*, bool, bool, uint8_t) {}
void csCutsceneManager::ApplyCameraChange(changeCamera*, float, uint8_t, void*, int32_t, bool) {}

// ---- Loading ----

sequenceData* csCutsceneManager::LoadSequence(const char* name, const char* fileName, const char* folder,
                                              int32_t memoryPool)
{
    if (name == nullptr || fileName == nullptr)
        return nullptr;
    // Returning early keeps a repeated load from listing the sequence twice and generating its
    // functions a second time.
    if (sequenceData* loaded = FindSequence(name))
        return loaded;
    char path[256];
    if (folder != nullptr)
        std::snprintf(path, sizeof(path), "/cutscenes/%s/%s", folder, name);
    else
        std::snprintf(path, sizeof(path), "/cutscenes/%s", name);
    if (!dbSerialiser_LoadFile(dbTypeManager::Instance(), dbObjectManager::Instance(), path, fileName, 3, memoryPool))
    {
        crLog_Warning("Failed to load sequence: %s", name);
        return nullptr;
    }
    return RegisterSequence(name, folder);
}

sequenceData* csCutsceneManager::LoadSequenceXml(const char* name, const char* fileName, dbFolder* targetFolder)
{
    if (name == nullptr || fileName == nullptr || targetFolder == nullptr)
        return nullptr;
    dbFolder* read = nullptr;
    if (!dbXmlObjectReader_ReadFile(dbTypeManager::Instance(), targetFolder, fileName, &read, false))
    {
        crLog_Warning("Failed to load sequence: %s", fileName);
        return nullptr;
    }
    // The lookup starts at the cutscenes folder, not at targetFolder, so the file has to be read
    // somewhere below it for the sequence to be found.
    return RegisterSequence(name, nullptr);
}

// Tries the places where a load may have put the object. For "intro" in folder "act1" these are
// intro, act1/intro and act1/intro/intro; without a folder they are intro and intro/intro. If none
// holds a sequence, nothing is added and the result is null.
sequenceData* csCutsceneManager::RegisterSequence(const char* name, const char* folder)
{
    if (name == nullptr || m_cutscenesFolder == nullptr)
        return nullptr;
    sequenceData* found = sequenceData_FromObject(m_cutscenesFolder->FindObjectByPath(name));
    if (found == nullptr && folder != nullptr)
    {
        dbFolder* sub = m_cutscenesFolder->FindSubFolder(folder);
        found = FindSequenceObject(sub, name);
        if (found == nullptr && sub != nullptr)
            found = FindSequenceObject(sub->FindSubFolder(name), name);
    }
    else if (found == nullptr)
        found = FindSequenceObject(m_cutscenesFolder->FindSubFolder(name), name);
    if (found != nullptr)
        AddSequence(found, name);
    return found;
}

void csCutsceneManager::AddSequence(sequenceData* sequence, const char* name)
{
    if (sequence == nullptr)
        return;
    std::memset(sequence->sequenceName, 0, sizeof(sequence->sequenceName));
    crCStr_Copy(sequence->sequenceName, name != nullptr ? name : "", sizeof(sequence->sequenceName));
    // Starts below zero so that any real time replaces it. Keyframes of 0 to 2 and 3 to 5.5 give
    // 5.5; a sequence without keyframes keeps -1 and finishes in its first update.
    sequence->totalDuration = -1.0f;
    const int32_t count = int32_t(sequence->Keyframes.size());
    // The limit matches the executor's done bits, 8 words of 32; raising one means raising the
    // other.
    if (count > kMaxKeyframes)
        crLog_Fatal("Sequence \"%s\" exceeds keyframe limit (%d > %d) ", sequence->sequenceName, count, kMaxKeyframes);
    // These will point into the sequence's own keyframe list, so the list must not be changed
    // after this. If several keyframes have the same type, the last one is used.
    sequence->beginKeyframe = nullptr;
    sequence->endKeyframe = nullptr;
    for (csSeqKeyframe& keyframe : sequence->Keyframes)
    {
        GenerateKeyframeFunction(keyframe, sequence->sequenceName);
        if (keyframe.startTime > sequence->totalDuration)
            sequence->totalDuration = keyframe.startTime;
        if (keyframe.endTime > sequence->totalDuration)
            sequence->totalDuration = keyframe.endTime;
        if (keyframe.keyframeType == csKeyframeType_Begin)
            sequence->beginKeyframe = &keyframe;
        else if (keyframe.keyframeType == csKeyframeType_End)
            sequence->endKeyframe = &keyframe;
    }
    m_sequences.push_back(sequence);
}

// Wraps the script of a keyframe in a named function and stores the name in the record, where
// RunKeyframeFunction finds it. Keyframe 3 of "intro" becomes intro_dkeyframe3. The sequence name
// becomes part of a Lua identifier, so a space or hyphen in it would stop the whole chunk from
// compiling.
void csCutsceneManager::GenerateKeyframeFunction(csSeqKeyframe& keyframe, const char* sequenceName)
{
    dbNamedObject* section = keyframe.sectionObject;
    if (section == nullptr || section->GetObjectType() == nullptr ||
        !section->GetObjectType()->IsA(luaFunctions::GetStaticObjectType()))
        return;
    luaFunctions* record = static_cast<luaFunctions*>(section);
    record->functionName = crString::Printf("%s_dkeyframe%u", sequenceName, keyframe.keyframeNum);
    m_scriptText.Append(crString::Printf("function %s()\n", record->functionName.c_str()));
    m_scriptText.Append(crString("\t"));
    m_scriptText.Append(record->LuaFunctions);
    // The leading line break matters: a script ending in a Lua line comment would otherwise
    // swallow the closing end.
    m_scriptText.Append(crString("\nend\n\n"));
}

sequenceData* csCutsceneManager::FindSequence(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    // Case is ignored, and of two sequences with equal names the one added first is found.
    for (sequenceData* sequence : m_sequences)
        if (crCStr_EqualNoCase(sequence->sequenceName, name))
            return sequence;
    return nullptr;
}

void csCutsceneManager::PreloadSequences()
{
    for (sequenceData* sequence : m_sequences)
        PreloadSequence(sequence);
}

// ---- Script ----

bool csCutsceneManager::CompileScripts()
{
    luaScriptEnvironment* environment = luaScriptEnvironment::GetInstance();
    if (environment == nullptr)
        return false;
    // The same record receives the new result, so the previous one is released first. Sequences
    // added after a compile need another compile and run before their functions exist.
    environment->FreeScript(&m_compiledScript);
    return environment->CompileScript(kScriptChunkName, m_scriptText.c_str(), &m_compiledScript, true);
}

bool csCutsceneManager::RunScripts()
{
    luaScriptEnvironment* environment = luaScriptEnvironment::GetInstance();
    if (environment == nullptr || m_compiledScript.image == nullptr)
        return false;
    // Running the chunk is what defines the keyframe functions in Lua; compiling alone does not
    // make them callable.
    return environment->RunScript(&m_compiledScript);
}

bool csCutsceneManager::CallScriptFunction(const char* name, csCutsceneExecutor* player)
{
    luaScriptEnvironment* environment = luaScriptEnvironment::GetInstance();
    if (environment == nullptr)
        return false;
    // Saved and put back rather than reset, so a script call made from within another returns to
    // the outer player's context.
    csCutsceneExecutor* previous = m_scriptContext;
    m_scriptContext = player != nullptr ? player : &m_executor;
    const bool result = environment->CallFunction(name != nullptr ? name : "", "");
    m_scriptContext = previous;
    return result;
}

bool csCutsceneManager::RunKeyframeFunction(const luaFunctions* record, csCutsceneExecutor* player)
{
    return CallScriptFunction(record != nullptr ? record->functionName.c_str() : "", player);
}

bool csCutsceneManager::CallHook(const char* name)
{
    return CallScriptFunction(name, &m_executor);
}

float csCutsceneManager::GetCurrentTime() const
{
    return m_scriptContext->sequenceTime;
}

float csCutsceneManager::GetRemainingTime() const
{
    const sequenceData* sequence = m_scriptContext->currentSequence;
    // Goes below zero once the clock is past the end: a duration of 5.5 at time 5.6 gives about
    // -0.1.
    return sequence != nullptr ? sequence->totalDuration - m_scriptContext->sequenceTime : 0.0f;
}

int32_t csCutsceneManager::GetOwnerEntityId() const
{
    return m_scriptContext->ownerEntityId;
}

// ---- Playing ----

bool csCutsceneManager::TriggerSequence(const char* name, int32_t priority, bool silent, uint8_t cameraFlag,
                                        void* cameraContext, uint8_t notifyFlag)
{
    // A running sequence yields to an equal or higher priority. Against a running 5, a request
    // with 3 is refused, 5 replaces it with a warning and 8 replaces it silently. The answer is
    // false only for such a refusal.
    if (m_executor.currentSequence != nullptr)
    {
        if (priority == m_executor.priority)
            crLog_Warning("csCutsceneManager::TriggerSequence() called when a sequence with the same priority is "
                          "already running\n");
        else if (priority < m_executor.priority)
            return false;
        // Must come before the new settings are stored, because stopping still reads the old
        // sequence's silent and notify flags.
        StopSequence();
    }
    m_executor.cameraContext = cameraContext;
    m_executor.silent = silent;
    m_executor.cameraFlag = cameraFlag;
    m_executor.notifyFlag = notifyFlag;
    m_forceEnd = false;
    if (sequenceData* sequence = FindSequence(name))
    {
        m_executor.SetSequence(sequence);
        m_executor.priority = priority;
        if (!silent)
            OnSequenceStateChanged(sequence, true, false, notifyFlag);
    }
    else
        crLog_Error("TriggerSequence(%s, ...) was called, but sequence not found!\n", name != nullptr ? name : "");
    m_skipped = false;
    return true;
}

void csCutsceneManager::StopSequence()
{
    // The sequence is cleared last: RunEndKeyframe and the state notification both need it to be
    // set still.
    EndCutscene();
    if (!m_executor.silent && m_executor.currentSequence != nullptr)
        OnSequenceStateChanged(m_executor.currentSequence, false, true, m_executor.notifyFlag);
    m_executor.ClearSequence();
    m_forceEnd = false;
}

void csCutsceneManager::Skip()
{
    if (m_skipped || !m_skippable || m_executor.currentSequence == nullptr)
        return;
    // A positive skip time moves the clock forward but not back. Going from 4 to 10 makes open
    // one-shots that start before 10 due in the next update, while ranged keyframes that ended
    // before 10 are marked done without running. Otherwise the next update is forced to finish the
    // sequence.
    const float skipTo = m_executor.currentSequence->SkipToTime;
    if (skipTo > 0.0f)
    {
        if (skipTo > m_executor.sequenceTime)
            m_executor.sequenceTime = skipTo;
    }
    else
        m_forceEnd = true;
    // Set even when the clock was already past the skip time, so further skips are ignored until
    // the next trigger.
    m_skipped = true;
}

void csCutsceneManager::SetTime(float seconds)
{
    // The done bits stay as they are, so moving the clock back does not replay finished keyframes.
    if (m_executor.currentSequence != nullptr)
        m_executor.sequenceTime = seconds;
}
