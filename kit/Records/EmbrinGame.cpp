/*
 * Resets a game and reaches its custom attributes by UI element id or by 1-based index. Both forms
 * work on the same list, which they never resize. The text forms fetch the number first and pass
 * it to AttributeText.
 */
#include "kit/Records/EmbrinGame.h"

#include "kit/Core/Platform.h"

namespace Ostrel
{
const char* const _DDL_EmbrinGame::TypeName = "EmbrinGame";
const char* const EmbrinGame::TypeName = "EmbrinGame";

namespace
{
// The value is shown as signed: 4294967295 gives "-1".
String AttributeText(uint32_t value)
{
    String text("");
    if (value != 0)
        text.Format("%d", int32_t(value));
    return text;
}
}  // namespace

void EmbrinGame::Reset()
{
    m_ranked = false;
    m_gameMode = 0;
    m_averageRating = 0;
    m_ranking = 0;
    m_publicSlots = 0;
    m_publicParticipants = 0;
    m_privateSlots = 0;
    m_privateParticipants = 0;
    // Setting an attribute has no effect until the list is sized again.
    m_attributes.clear();
    m_secondFlag = false;
    m_firstFlag = true;
    // Leaves the description as it was.
    Gathering::Reset();
}

uint32_t EmbrinGame::GetAttribByID(uint32_t id) const
{
    // Id 1102 gives 2. Id 1099 wraps to 4294967295, which the id test below refuses.
    const uint32_t i = id - FirstAttributeId;
    return id >= FirstAttributeId && i < m_attributes.size() ? m_attributes[i] : 0;
}

void EmbrinGame::SetAttribByID(uint32_t id, uint32_t value)
{
    const uint32_t i = id - FirstAttributeId;
    if (id >= FirstAttributeId && i < m_attributes.size())
        m_attributes[i] = value;
}

String EmbrinGame::GetAttribStrByID(uint32_t id) const
{
    return AttributeText(GetAttribByID(id));
}

uint32_t EmbrinGame::GetAttrib(uint32_t index) const
{
    ReportObsoleteCall("qUnsignedInt32 EmbrinGame::GetAttrib(qUnsignedInt32 uiIndex) const",
                       "qUnsignedInt32 EmbrinGame::GetAttribByID(UIElementID uiId) const");
    // The lower bound is tested first because index 0 would wrap in the subtraction.
    return index >= 1 && index <= m_attributes.size() ? m_attributes[index - 1] : 0;
}

void EmbrinGame::SetAttrib(uint32_t index, uint32_t value)
{
    ReportObsoleteCall("void EmbrinGame::SetAttrib(qUnsignedInt32 uiIndex, qUnsignedInt32 val)",
                       "void EmbrinGame::SetAttribByID(UIElementID uiId, qUnsignedInt32 val)");
    if (index >= 1 && index <= m_attributes.size())
        m_attributes[index - 1] = value;
}

String EmbrinGame::GetAttribStr(uint32_t index) const
{
    ReportObsoleteCall("String EmbrinGame::GetAttribStr(qUnsignedInt32 uiIndex) const",
                       "String EmbrinGame::GetAttribStrByID(UIElementID uiId) const");
    // GetAttrib reports itself as well, so one call here makes two reports.
    return AttributeText(GetAttrib(index));
}
}  // namespace Ostrel
