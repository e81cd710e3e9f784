#include "kit/ClientUI/UIFlow.h"

#include <algorithm>

#include "kit/Services/Leaderboard.h"

namespace Ostrel
{
namespace
{
UIFlow* s_flow = nullptr;
UIFlow::CallInProgressQuery s_callInProgress = nullptr;
constexpr int32_t kCustomNameTextBase = 1100;
constexpr int32_t kCustomHelpTextBase = 6100;

// The leaderboard's question, answered by the flow while there is one.
bool FlowCallInProgress()
{
    return s_flow != nullptr && s_flow->IsCallInProgress();
}
}  // namespace

bool UIEnumField::AddValue(int32_t value, int32_t textId)
{
    if (value <= 0)
        return false;
    for (const auto& option : m_options)
        if (option.first == value)
            return false;
    m_options.emplace_back(value, textId);
    return true;
}

UIFlow::UIFlow()
{
    if (!s_flow)
    {
        s_flow = this;
        Leaderboard::SetCallInProgressHook(&FlowCallInProgress);
    }
}

UIFlow::~UIFlow()
{
    if (s_flow == this)
    {
        s_flow = nullptr;
        Leaderboard::SetCallInProgressHook(nullptr);
    }
}

UIFlow* UIFlow::GetInstance()
{
    return s_flow;
}

void UIFlow::SetCallInProgressQuery(CallInProgressQuery query)
{
    s_callInProgress = query;
}

bool UIFlow::IsCallInProgress() const
{
    return s_callInProgress != nullptr && s_callInProgress(*this);
}

UIEnumField* UIFlow::FindField(int32_t id) const
{
    for (const auto& field : m_fields)
        if (field->GetId() == id)
            return field.get();
    return nullptr;
}

UIEnumField* UIFlow::AddField(int32_t id)
{
    m_fields.push_back(std::make_unique<UIEnumField>(id));
    return m_fields.back().get();
}

void UIFlow::RegisterCustomField(const std::string& name, UIEnumField* field)
{
    const int32_t n = int32_t(m_custom.size());
    m_custom.emplace_back(name, std::unique_ptr<UIEnumField>(field));
    m_localization.SetMessage(uint32_t(kCustomNameTextBase + n), name.c_str());
    m_localization.SetMessage(uint32_t(kCustomHelpTextBase + n), "");
}

UIEnumField* UIFlow::GetCustomField(int32_t index) const
{
    return index >= 0 && index < int32_t(m_custom.size()) ? m_custom[size_t(index)].second.get() : nullptr;
}
}  // namespace Ostrel
