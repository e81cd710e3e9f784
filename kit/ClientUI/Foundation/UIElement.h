#pragma once
// Everything the online menus show is an element known by its 32-bit id, which is also the message
// id of its label. An element keeps the status its callback last gave (0: enabled; 0 without a
// callback) and owns that callback. The label is the id's text in the language current when the
// element was made; GetText looks the text up afresh ("NO NAME" for an id the table lacks).

#include <cstdint>

#include "kit/ClientUI/Foundation/UIStatusCallback.h"
#include "kit/Core/Text/String.h"

namespace Ostrel
{
class UIElement : public RootObject
{
public:
    // No element.
    static constexpr uint32_t LASTID = 0xFFFFFFFF;

    UIElement(uint32_t id, UIStatusCallbackBase* statusCallback);
    virtual ~UIElement();
    UIElement(const UIElement&) = delete;
    UIElement& operator=(const UIElement&) = delete;

    virtual String GetText() const;
    virtual bool IsEnabled() const { return m_status == 0; }

    // Replaces (and deletes) the callback; the status is the new one's value, 0 for none.
    void SetStatusCallback(UIStatusCallbackBase* callback);
    // Reads the callback again; whether the status changed (false without a callback).
    bool RefreshStatus();
    int32_t GetStatus() const { return m_status; }
    const UIStatusCallbackBase* GetStatusCallback() const { return m_statusCallback; }
    uint32_t GetId() const { return m_id; }
    const String& GetLabel() const { return m_label; }
    const String& GetSecondText() const { return m_secondText; }

    // The message of an id in the current language (the flow's table); "NO NAME" without a flow.
    static String TextOf(uint32_t id);

protected:
    // Table rows take their ids when a page adds them.
    void SetId(uint32_t id) { m_id = id; }

private:
    int32_t m_status = 0;
    UIStatusCallbackBase* m_statusCallback = nullptr;
    uint32_t m_id;
    String m_label;
    String m_secondText;
};
}  // namespace Ostrel
