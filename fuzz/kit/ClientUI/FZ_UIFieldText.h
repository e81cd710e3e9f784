#pragma once
// The bodies of the online UI's text fuzz targets, shared with a normal test so that they build
// in every tree. They need a UI flow (its prototypes and message table) to exist.
//
// fzUIFieldText: the first byte picks a field kind, the rest is the user's input given to
// SetFromText; each kind's promises about its text must hold afterwards.
// fzUITextFormat: the first byte splits the rest into a message and a parameter; the text shown is
// bounded and is never read as a format; the parameter as a table cell is a prefix of whole
// characters no wider than its column.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "kit/ClientUI/Foundation/UIField.h"
#include "kit/ClientUI/Foundation/UIText.h"
#include "kit/ClientUI/States/Convene/StatsTableHelper.h"
#include "kit/ClientUI/UIFlow.h"
#include "kit/Core/Text/UIElement.h"

inline void fzUIFieldText(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 16384 || Ostrel::UIFlow::GetInstance() == nullptr)
        return;
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    const Ostrel::String text(input.c_str());  // up to the first NUL, as a host's text would be
    switch (data[0] % 6)
    {
    case 0:
    case 4:
    {
        Ostrel::UIPasswordField password(Ostrel::UIFieldID::Password, "old");
        Ostrel::UIStringField plain(Ostrel::UIFieldID::Username, "old");
        Ostrel::UIField& field = data[0] % 6 == 4 ? static_cast<Ostrel::UIField&>(password) : plain;
        if (!field.SetFromText(text) || !(field.GetFieldText() == text))
            std::abort();
        break;
    }
    case 1:
    {
        Ostrel::UIIntField number(Ostrel::UIFieldID::Port, 5);
        if (!number.SetFromText(text))
            std::abort();
        if (!(number.GetFieldText() == std::to_string(number.GetIntValue()).c_str()))
            std::abort();
        break;
    }
    case 2:
    case 3:
    {
        std::unique_ptr<Ostrel::UIField> copy(
            Ostrel::UIFlow::GetInstance()->GetFieldPrototypes().Find(Ostrel::UIFieldID::Gender)->Clone());
        auto* choice = static_cast<Ostrel::UIEnumField*>(copy.get());
        // A value whose text carries the input as its parameter.
        choice->AddValueWithParameter(7, Ostrel::UITextID::Players, text);
        const int32_t before = choice->GetIntValue();
        const bool read = choice->SetFromText(text);
        if (!read && choice->GetIntValue() != before)
            std::abort();
        if (read && !(choice->GetSelectedText() == text))
            std::abort();
        break;
    }
    case 5:
    {
        Ostrel::UIDateField date(Ostrel::UIFieldID::Birthdate, Ostrel::DateTime::Null);
        const bool read = date.SetFromText(text);
        const uint32_t length = date.GetFieldText().GetLength();
        if (read != (length == 10) || (!read && length != 0))
            std::abort();
        if (read && !(Ostrel::UIDateField::Parse(date.GetFieldText().CStr()) == date.GetDate()))
            std::abort();
        break;
    }
    }
}

inline void fzUITextFormat(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 16384)
        return;
    const size_t split = std::min<size_t>(size - 1, data[0] * 64u);
    const std::string message(reinterpret_cast<const char*>(data + 1), split);
    const std::string parameter(reinterpret_cast<const char*>(data + 1 + split), size - 1 - split);
    const Ostrel::String shown = Ostrel::UIText::Format(message.c_str(), parameter.c_str());
    if (shown.GetLength() > Ostrel::UIText::MaxLength)
        std::abort();
    // A message without "%s" shows as it stands (cut at the bound).
    const std::string plain(message.c_str());
    if (plain.find("%s") == std::string::npos &&
        std::string(shown.CStr()) != plain.substr(0, Ostrel::UIText::MaxLength))
        std::abort();
    // As a table cell of a column 1 to 64 characters wide.
    {
        Ostrel::UIPage page(4031);
        const int32_t width = int32_t(data[0] % 64u) + 1;
        page.AddTableHeaderCell(new Ostrel::UITableHeaderCell(7000, width));
        const std::string whole(parameter.c_str());
        const std::string cell(Ostrel::ColumnText(page, 0, parameter.c_str()).CStr());
        int32_t characters = 0;
        for (unsigned char byte : cell)
            characters += (byte & 0xC0) != 0x80 ? 1 : 0;
        const bool cutInside = cell.size() < whole.size() && (static_cast<unsigned char>(whole[cell.size()]) & 0xC0) == 0x80;
        if (characters > width || whole.compare(0, cell.size(), cell) != 0 || cutInside)
            std::abort();
    }
    // Through a message of the flow's table, as a page shows it.
    if (Ostrel::UIFlow* flow = Ostrel::UIFlow::GetInstance())
    {
        flow->GetLocalization().SetMessage(6199, message.c_str());
        if (Ostrel::UIText(6199, parameter.c_str()).GetText().GetLength() > Ostrel::UIText::MaxLength)
            std::abort();
    }
}
