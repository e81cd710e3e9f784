/*
 * Makes one button per cutscene sequence found at construction, leaving out "death", and plays the
 * sequence whose button is pressed. Without a cutscene manager at that moment the page stays
 * empty.
 */
#include "DevSupport/DebugPages/Entities/DP_SequenceTrigger.h"

#include <cstring>

#include "AI/Sequences/AI_CutsceneManager.h"
#include "StandardGame/CS_SequenceData.h"
#include "DevSupport/TW_DebugControls.h"
#include "Tracing/CR_Log.h"

dpSequenceTrigger::dpSequenceTrigger() : twDebugPage("Sequence Trigger", "Tarnwing", twDebugPage::kInputFlag)
{
    const aiCutsceneManager* cutscenes = aiCutsceneManager::GetInstance();
    if (cutscenes == nullptr)
        return;
    for (const sequenceData* sequence : cutscenes->GetSequences())
        if (sequence != nullptr && std::strcmp(sequence->sequenceName, "death") != 0)
            m_names.emplace_back(sequence->sequenceName);
    // The buttons are made in a second pass, after the last name is stored, because each one keeps
    // a pointer to its string. Adding names in between could move the strings, so m_names must
    // stay unchanged while the buttons are in use.
    for (size_t i = 0; i < m_names.size(); ++i)
    {
        twDebugControlButton* button = new twDebugControlButton(m_names[i].c_str());
        button->SetPosition({100.0f, 180.0f + 30.0f * float(i)});
        button->SetCallback([](void* name) { Play(static_cast<std::string*>(name)->c_str()); }, &m_names[i]);
        m_buttons.push_back(button);
        AddControl(button);
    }
}

bool dpSequenceTrigger::Play(const char* name)
{
    aiCutsceneManager* cutscenes = aiCutsceneManager::GetInstance();
    if (cutscenes == nullptr)
        return false;
    // Set ahead of the call so that it is already in place while PlaySequence runs.
    cutscenes->debugTrigger = 1;
    const bool played = cutscenes->PlaySequence(name, 2, true, false, nullptr, false, false, true, true);
    crLog_Info("dpSequenceTrigger - \"%s\" %s\n", name != nullptr ? name : "",
               played ? (cutscenes->IsRunning() ? "playing" : "played, not running") : "not played");
    return played;
}
