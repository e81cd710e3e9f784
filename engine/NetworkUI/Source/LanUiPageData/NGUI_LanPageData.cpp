#include "NetworkUI/LanUiPageData/NGUI_LanPageData.h"

#include <cstdlib>
#include <strings.h>

#include "NetworkUI/NGUI_ActionID.h"

void ngUiFieldItem::SetValueInt(int32_t value)
{
    switch (Type)
    {
    case ngUiFieldType_Integer:
        Value = std::to_string(value);
        break;
    case ngUiFieldType_Enumeration:
        for (const ngUiFieldEnumeration& choice : Enumerations)
            if (choice.EnumID == value)
            {
                Value = choice.EnumValue;
                break;
            }
        break;
    case ngUiFieldType_Boolean:
        Value = value == 0 ? "false" : "true";
        break;
    default:
        break;
    }
}

int32_t ngUiFieldItem::GetValueInt() const
{
    switch (Type)
    {
    case ngUiFieldType_Integer:
        return int32_t(std::atoi(Value.c_str()));
    case ngUiFieldType_Enumeration:
        for (const ngUiFieldEnumeration& choice : Enumerations)
            if (choice.EnumValue == Value)
                return choice.EnumID;
        return 0;
    case ngUiFieldType_Boolean:
        return strcasecmp(Value.c_str(), "false") == 0 ? 0 : 1;
    default:
        return 0;
    }
}

void ngUiFieldItem::SetValueText(const std::string& text)
{
    switch (Type)
    {
    case ngUiFieldType_Integer:
        Value = std::to_string(std::atoi(text.c_str()));
        break;
    case ngUiFieldType_Enumeration:
        for (const ngUiFieldEnumeration& choice : Enumerations)
            if (choice.EnumValue == text)
            {
                Value = text;
                break;
            }
        break;
    case ngUiFieldType_Boolean:
        Value = strcasecmp(text.c_str(), "false") == 0 ? "false" : "true";
        break;
    case ngUiFieldType_String:
    case ngUiFieldType_Password:
    case ngUiFieldType_Date:
        Value = text;
        break;
    default:
        break;
    }
}

ngUiFieldItem* ngUiLanPageData::FindField(uint32_t id)
{
    for (ngUiFieldItem& field : FieldItems)
        if (field.ID == id)
            return &field;
    return nullptr;
}
