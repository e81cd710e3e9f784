#pragma once
// The online UI flow: the state machine of the kit's online menus. It owns its states by id, knows
// the current one and owns the current page, the only page the host shows; the host calls Update
// once a frame and ExecuteAction for the player's choice, under the kit core lock. Transitions run
// Leave of the state left, then Enter of the state entered (the previous and next state are set
// while they run); 36 means no transition. A state id neither registered nor 36 is logged and
// changes nothing. Its fields are still the least form the network layer's search fields need
// (fields by id, custom fields by name); the message tables are by language (0: English).

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kit/Core/Text/EnglishLocalization.h"
#include "kit/Core/InstanceTable.h"

#include <map>

namespace Ostrel
{
class UICallbackRoot;
class UIPage;
class UIState;

class UIEnumField
{
public:
    explicit UIEnumField(int32_t id) : m_id(id) {}

    // Refuses a value of 0 or below and a value already present.
    bool AddValue(int32_t value, int32_t textId);
    void SetValue(int32_t value) { m_value = value; }

    int32_t GetId() const { return m_id; }
    int32_t GetValue() const { return m_value; }
    const std::vector<std::pair<int32_t, int32_t>>& GetOptions() const { return m_options; }

private:
    int32_t m_id;
    int32_t m_value = 0;
    std::vector<std::pair<int32_t, int32_t>> m_options;  // value, text id
};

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

    // The flow's own field of that id (the map field), or null.
    UIEnumField* FindField(int32_t id) const;
    // Adds a field of the flow's own (made by the flow, not registered as custom).
    UIEnumField* AddField(int32_t id);
    // Takes the field; its text ids are 1100 + n (the name) and 6100 + n, n counting custom fields.
    void RegisterCustomField(const std::string& name, UIEnumField* field);
    // The current language's message table; the host adds or replaces texts in it.
    Localization& GetLocalization();
    const Localization& GetLocalization() const;
    int32_t GetCustomFieldCount() const { return int32_t(m_custom.size()); }
    UIEnumField* GetCustomField(int32_t index) const;

private:
    std::vector<std::unique_ptr<UIEnumField>> m_fields;
    std::vector<std::pair<std::string, std::unique_ptr<UIEnumField>>> m_custom;
    EnglishLocalization m_localization;
    std::map<uint32_t, Localization*> m_languages;
    uint32_t m_language = 0;
    UIState* m_previous = nullptr;
    UIState* m_next = nullptr;
    UIState* m_current = nullptr;
    UIPage* m_page = nullptr;
    std::map<uint32_t, UIState*> m_states;
    uint32_t m_initialStateId = UnsetInitialStateId;
};
}  // namespace Ostrel
