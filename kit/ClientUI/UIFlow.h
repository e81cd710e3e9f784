#pragma once
// The online UI flow: the state machine of the kit's online menus. It owns its states by id, knows
// the current one and owns the current page, the only page the host shows; the host calls Update
// once a frame and ExecuteAction for the player's choice, under the kit core lock. Transitions run
// Leave of the state left, then Enter of the state entered (the previous and next state are set
// while they run); 36 means no transition. A state id neither registered nor 36 is logged and
// changes nothing. It owns the message tables by language (0: English), the field prototypes every
// page copies its standard fields from, and the counters of the host's custom fields.

#include <cstdint>
#include <map>

#include "kit/ClientUI/Foundation/UIField.h"
#include "kit/Core/Text/EnglishLocalization.h"
#include "kit/Core/InstanceTable.h"

namespace Ostrel
{
class UICallbackRoot;
class UIPage;
class UIState;

// Registered in instance slot 8 while it lives (a second flow is not registered).
class UIFlow : public PseudoSingleton
{
public:
    UIFlow();
    ~UIFlow() override;
    UIFlow(const UIFlow&) = delete;
    UIFlow& operator=(const UIFlow&) = delete;

    // The flow registered in instance slot 8, null while there is none.
    static UIFlow* GetInstance();

    // The state ids the flow itself knows.
    static constexpr uint32_t NoTransition = 36;
    static constexpr uint32_t ConnectionErrorStateId = 5;
    static constexpr uint32_t PlayOnlineStateId = 1;
    static constexpr uint32_t UnsetInitialStateId = 42;

    // Whether the current state has a call in progress; a host without states may answer too.
    typedef bool (*CallInProgressQuery)(const UIFlow& flow);
    static void SetCallInProgressQuery(CallInProgressQuery query);
    bool IsCallInProgress() const;

    // Takes the state (each id once; a second state of the same id is refused and deleted).
    bool RegisterState(UIState* state);
    UIState* FindState(uint32_t id) const;
    void SetInitialState(uint32_t id);
    uint32_t GetInitialStateId() const { return m_initialStateId; }
    void Start();
    void Stop();
    uint32_t ChangeState(uint32_t id);
    // True when the current page reported a change (its flags are cleared then).
    bool Update();
    bool ExecuteAction(uint32_t actionId);
    // Changes to the callback's answer unless a call is in progress; whether it changed.
    bool HandleCallback(UICallbackRoot* callback);
    UIPage* NewPage(uint32_t pageId);
    UIPage* GetCurrentPage() const { return m_page; }
    UIState* GetCurrentState() const { return m_current; }
    uint32_t GetCurrentStateId() const;
    UIState* GetPreviousState() const { return m_previous; }
    UIState* GetNextState() const { return m_next; }
    // A language without a table keeps the current one.
    void SetLanguage(uint32_t languageId);
    uint32_t GetLanguage() const { return m_language; }
    // A table for a new language (a language with one keeps it; the table is deleted then).
    bool AddLocalization(uint32_t languageId, Localization* table);

    // The current language's message table; the host adds or replaces texts in it.
    Localization& GetLocalization();
    const Localization& GetLocalization() const;
    // The English table (custom fields put their texts there).
    Localization& GetEnglishLocalization() { return m_localization; }
    UIFieldPrototypes& GetFieldPrototypes() { return m_prototypes; }
    const UIFieldPrototypes& GetFieldPrototypes() const { return m_prototypes; }
    Customization& GetCustomization() { return m_customization; }

private:
    EnglishLocalization m_localization;
    std::map<uint32_t, Localization*> m_languages;
    UIFieldPrototypes m_prototypes;
    Customization m_customization{m_prototypes, m_localization};
    uint32_t m_language = 0;
    UIState* m_previous = nullptr;
    UIState* m_next = nullptr;
    UIState* m_current = nullptr;
    UIPage* m_page = nullptr;
    std::map<uint32_t, UIState*> m_states;
    uint32_t m_initialStateId = UnsetInitialStateId;
};
}  // namespace Ostrel
