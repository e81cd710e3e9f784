#pragma once
// The words a played movie draws (its dynamic-text commands, in drawing order) and a look-up of
// localised texts from a list the test fills, for the tests that play the built movies.

#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "Scripting/PDR_NativeMethod.h"
#include "Scripting/PDR_VirtualMachine.h"
#include "UI/Stage/QLN_RenderCommands.h"
#include "UI/Stage/QLN_Stage.h"
#include "Utility/UTL_LinearAllocator.h"

inline std::vector<std::pair<std::string, std::string>>& mmMovieTexts()
{
    static std::vector<std::pair<std::string, std::string>> texts;
    return texts;
}

// "getLocalisedString": the listed text, "?key" for a key not listed.
inline bool mmMovieLocalisedString(pdrArgumentList& arguments, pdrCallContext& context)
{
    // The texts stay where they are while the movie holds them, as the string tables' do.
    static std::deque<std::string> missing;
    const std::string key = arguments.GetCount() == 1 ? arguments.Get(0).GetString() : "";
    for (const auto& [k, value] : mmMovieTexts())
        if (k == key)
        {
            context.SetReturnValue(pdrOperand(value.c_str()));
            return true;
        }
    context.SetReturnValue(pdrOperand(missing.emplace_back("?" + key).c_str()));
    return true;
}

inline std::vector<std::string> mmMovieShownTexts(qlnStage& stage)
{
    utlLinearAllocator buffer;
    buffer.Init(256 * 1024);
    buffer.Reset();
    stage.BuildRootScene(&buffer, 1280.0f, 720.0f);
    std::vector<std::string> texts;
    const uint8_t* cursor = buffer.GetBuffer() + 16;
    const uint8_t* end = buffer.GetBuffer() + buffer.GetUsed();
    while (cursor + sizeof(qlnRenderCommandHeader) <= end)
    {
        qlnRenderCommandHeader header;
        std::memcpy(&header, cursor, sizeof(header));
        cursor += sizeof(header);
        if (size_t(end - cursor) < header.m_size)
            break;
        if (header.m_type == qlnRenderCommand_DynamicText && header.m_size >= sizeof(qlnDynamicTextCommand))
        {
            qlnDynamicTextCommand command;
            std::memcpy(&command, cursor, sizeof(command));
            if (command.m_text != nullptr && command.m_text[0] != '\0')
                texts.emplace_back(command.m_text);
        }
        cursor += header.m_size;
    }
    return texts;
}
