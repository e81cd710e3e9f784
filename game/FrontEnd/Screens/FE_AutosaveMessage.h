#pragma once
// The autosave notice: its movie shows for four seconds, or until Activate is pressed, then its
// end command goes to its own node at every frame until the flow takes it away. Once the player
// dismissed one, every later notice of the run ends at its first update. Closing the notice
// acknowledges the rewards.

#include <cstdint>

#include "FrontEnd/System/FE_QuillaneFocusObject.h"
#include "String/CR_String.h"

class muloAutosaveMessage : public muloQuillaneFocusObject
{
public:
    static constexpr double kShowSeconds = 4.0;

    muloAutosaveMessage(fwFlowNode* owner, const char* movie, float width, float height, const char* endCommand);
    ~muloAutosaveMessage() override;

    // The end command once shown long enough or dismissed, then the base's update.
    void UpdateScreen() override;

    // The "Activate" handler: a press dismisses (for the rest of the run); always handled.
    bool OnActivatePressed(const ctlInputData& data);
    static bool IsDismissed();

    const crString& GetEndCommand() const { return m_endCommand; }
    uint32_t GetEndCommandsPosted() const { return m_endPosts; }
    size_t GetActivateConnectionCount() const { return m_activate.GetLinkedCount(); }

private:
    double m_startTime;
    ctlInputConnectionSet m_activate;
    crString m_endCommand;
    uint32_t m_endPosts = 0;
};

class muloAutosaveMessageBehaviour : public muloQuillaneFocusObjectBehaviour
{
public:
    muloAutosaveMessageBehaviour();
    // "endCommand", then the base's attributes.
    void SetAttribute(const crString& name, const crString& value) override;
    // The UI system started with the first shared library, then the base's (the message made).
    void OnActivate() override;
    // The rewards acknowledged, then the base's (the message goes, the pool is restored).
    void OnDeactivate() override;

    const crString& GetEndCommand() const { return m_endCommand; }

protected:
    muloQuillaneFocusObject* CreateFocusObject(float width, float height) override;

private:
    crString m_endCommand;
};
