#pragma once
// Drives Embrin's flow as a host does: Update once a frame under the kit core lock, then one step
// (an action, a menu choice, field texts); bounded waits for a state the flow settles in.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <list>
#include <string>

#include "kit/ClientUI/Foundation/UIPage.h"
#include "kit/ClientUI/UIFlow.h"
#include "kit/Core/Core.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Core/Text/UIElement.h"

namespace kvFlowDriver
{
using namespace Ostrel;

struct FlowDriver
{
    // One host frame: Update, then the step, under the core lock.
    template <class Step>
    static auto Frame(UIFlow& flow, Step step)
    {
        ScopedCS hold(Core::GetCoreLock());
        flow.Update();
        return step();
    }
    // Frames until the flow is in the state (at most about 30 s).
    static bool FramesUntil(UIFlow& flow, uint32_t state)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (int frame = 0; frame < 3000 && std::chrono::steady_clock::now() < end; ++frame)
        {
            if (Frame(flow, [&] { return flow.GetCurrentStateId() == state && !flow.IsCallInProgress(); }))
                return true;
            usleep(10000);
        }
        return false;
    }
    static bool Act(UIFlow& flow, uint32_t action)
    {
        return Frame(flow, [&] { return flow.ExecuteAction(action); });
    }
    static bool Choose(UIFlow& flow, uint32_t item)
    {
        return Frame(flow, [&] {
            return flow.GetCurrentPage()->SelectMenuItem(item) != nullptr && flow.ExecuteAction(UIActionID::Select);
        });
    }
    // Types the name and password on the login page and logs in; the state the flow settles in.
    static uint32_t LogIn(UIFlow& flow, const char* name, const char* password)
    {
        Frame(flow, [&] {
            UIPage* page = flow.GetCurrentPage();
            EXPECT_TRUE(page->SetFieldValue(UIFieldID::Username, name));
            EXPECT_TRUE(page->SetFieldValue(UIFieldID::Password, password));
            std::list<UIField*> invalid;
            EXPECT_TRUE(page->ValidateAction(UIActionID::Login, invalid));
            EXPECT_TRUE(flow.ExecuteAction(UIActionID::Login));
            EXPECT_EQ(flow.GetCurrentStateId(), 4u);
            return true;
        });
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < end)
        {
            const uint32_t state = Frame(flow, [&] {
                return flow.IsCallInProgress() ? UINoTransition : flow.GetCurrentStateId();
            });
            if (state != UINoTransition && state != 4)
                return state;
            usleep(10000);
        }
        return UINoTransition;
    }
    static uint32_t ShownText(UIFlow& flow)
    {
        return Frame(flow, [&] {
            const UIPage* page = flow.GetCurrentPage();
            return page->GetTexts().size() == 1 ? page->GetTexts().front()->GetId() : 0u;
        });
    }
    static uint32_t Focus(UIFlow& flow)
    {
        return Frame(flow, [&] { return flow.GetCurrentPage()->GetFocus(); });
    }
    // Frames until no call runs and the flow is in none of the passing states; that state, or
    // UINoTransition after about 30 s.
    static uint32_t Settle(UIFlow& flow, std::initializer_list<uint32_t> passing)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (int frame = 0; frame < 3000 && std::chrono::steady_clock::now() < end; ++frame)
        {
            const uint32_t state = Frame(flow, [&] {
                return flow.IsCallInProgress() ? UINoTransition : flow.GetCurrentStateId();
            });
            bool passes = state == UINoTransition;
            for (uint32_t id : passing)
                passes = passes || state == id;
            if (!passes)
                return state;
            usleep(10000);
        }
        return UINoTransition;
    }
    static bool Type(UIFlow& flow, uint32_t field, const std::string& text)
    {
        return Frame(flow, [&] { return flow.GetCurrentPage()->SetFieldValue(field, text.c_str()); });
    }
    static std::string Field(UIFlow& flow, uint32_t field)
    {
        return Frame(flow, [&] {
            const String value = flow.GetCurrentPage()->GetFieldValue(field);
            return std::string(value.IsNull() ? "" : value.CStr());
        });
    }
    static uint32_t State(UIFlow& flow)
    {
        return Frame(flow, [&] { return flow.GetCurrentStateId(); });
    }
};
}  // namespace kvFlowDriver
