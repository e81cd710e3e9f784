#pragma once
// The fixed-image screen: one texture over the whole viewport (legal and splash pages) until its
// time-out, then its end command, posted to its own node at every frame until the flow takes the
// screen away. It plays no movie.

#include <cstdint>

#include "GameFlow/FW_FlowNode.h"
#include "GameFlow/FW_FocusStack.h"
#include "String/CR_String.h"

struct pmTexture;

// A texture (".dds" or ".png") by its name relative to the data root; null when there is none.
pmTexture* muloFrontEnd_LoadRootTexture(const char* file);

class muloFixedImageScreen : public fwMainThreadFocusObject
{
public:
    // Loads the texture named by file from the data root.
    muloFixedImageScreen(fwFlowNode* owner, const char* file, const char* endCommand, float timeOut);
    ~muloFixedImageScreen() override;

    // Start: the clock starts. Stop: nothing.
    void OnActivate() override;
    void OnDeactivate() override {}
    // The update step, then the image drawn and presented.
    void Refresh() override;

    // Posts the end command once the time-out has passed (a time-out of 0 or less at the first
    // step, whatever the clock's resolution).
    void UpdateStep();
    void Render() const;

    pmTexture* GetImage() const { return m_image; }
    float GetTimeOut() const { return m_timeOut; }
    const crString& GetEndCommand() const { return m_endCommand; }
    uint32_t GetEndCommandsPosted() const { return m_endPosts; }

private:
    fwFlowNode* m_owner;
    pmTexture* m_image = nullptr;
    double m_startTime = 0.0;
    float m_timeOut;
    crString m_endCommand;
    uint32_t m_endPosts = 0;
};

class muloFixedImageScreenBehaviour : public fwFlowNodeBehaviour
{
public:
    static constexpr float kDefaultTimeOut = 1.0f;

    ~muloFixedImageScreenBehaviour() override;
    // "file", "endCommand" and "timeOut" (read with atof).
    void SetAttribute(const crString& name, const crString& value) override;
    void OnActivate() override;
    void OnStart() override;
    void OnStop() override;
    void OnDeactivate() override;

    const crString& GetFile() const { return m_file; }
    const crString& GetEndCommand() const { return m_endCommand; }
    float GetTimeOut() const { return m_timeOut; }
    muloFixedImageScreen* GetScreen() const { return m_screen; }

private:
    crString m_file;
    crString m_endCommand;
    float m_timeOut = kDefaultTimeOut;
    muloFixedImageScreen* m_screen = nullptr;
};
