#pragma once
// The online UI flow and its enumeration fields, in the least form the network layer's search
// fields need: a flow exists only when the application makes one; it holds its fields by id, the
// custom fields registered by name, and the message table the online UI reads its texts from.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kit/Core/EnglishLocalization.h"

namespace Ostrel
{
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

class UIFlow
{
public:
    UIFlow();
    ~UIFlow();
    UIFlow(const UIFlow&) = delete;
    UIFlow& operator=(const UIFlow&) = delete;

    // The flow, null while there is none.
    static UIFlow* GetInstance();

    // Whether the flow's current state has a call in progress. The UI states install the answer;
    // until then there is no call.
    typedef bool (*CallInProgressQuery)(const UIFlow& flow);
    static void SetCallInProgressQuery(CallInProgressQuery query);
    bool IsCallInProgress() const;

    // The flow's own field of that id (the map field), or null.
    UIEnumField* FindField(int32_t id) const;
    // Adds a field of the flow's own (made by the flow, not registered as custom).
    UIEnumField* AddField(int32_t id);
    // Takes the field; its text ids are 1100 + n (the name) and 6100 + n, n counting custom fields.
    void RegisterCustomField(const std::string& name, UIEnumField* field);
    // The flow's English message table; the host adds or replaces texts in it.
    Localization& GetLocalization() { return m_localization; }
    const Localization& GetLocalization() const { return m_localization; }
    int32_t GetCustomFieldCount() const { return int32_t(m_custom.size()); }
    UIEnumField* GetCustomField(int32_t index) const;

private:
    std::vector<std::unique_ptr<UIEnumField>> m_fields;
    std::vector<std::pair<std::string, std::unique_ptr<UIEnumField>>> m_custom;
    EnglishLocalization m_localization;
};
}  // namespace Ostrel
