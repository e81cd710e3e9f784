/*
 * Keeps product records in a doubly linked list that starts at one file-wide head pointer.
 * Constructing a record links it in by key and destroying it takes it out, so the list holds
 * pointers to records it does not own. Lookups walk from the head, and the banner is logged from
 * the first record. SetVersion must run before the banner, since it fills the build text printed
 * there.
 */
#include "kit/Core/ProductInfo.h"

#include <cstdio>
#include <cstring>

#include "kit/Core/Diagnostics/EventLog.h"

namespace Ostrel
{
namespace
{
// Constant-initialised, so records built during static initialisation in other files find a valid
// empty list.
constinit ProductInfo* s_firstProduct = nullptr;

const char* const kPlatformNames[] = {"POCKETPC", "WIN32", "PS2", "XBOX", "MACOSX",
                                      "LINUX",    "PSP",   "PS3", "X360", "WII"};
}  // namespace

ProductInfo::ProductInfo(const char* name, int32_t valueA, bool flag, int32_t valueB, int32_t productKey)
    : m_productKey(productKey), m_valueA(valueA), m_flag(flag), m_valueB(valueB)
{
    m_name[0] = 0;
    if (name != nullptr)
    {
        // At most 127 characters are copied; strncpy adds no terminator when it cuts a name, so
        // the next line writes one.
        strncpy(m_name, name, NameSize - 1);
        m_name[NameSize - 1] = 0;
    }
    // After every record whose key is not greater.
    ProductInfo* before = nullptr;
    // Equal keys keep their order of registration: with keys 10, 20, 20, a new 20 goes last, while
    // a new 5 leaves before null and becomes the head.
    for (ProductInfo* p = s_firstProduct; p != nullptr && p->m_productKey <= productKey; p = p->m_next)
        before = p;
    m_previous = before;
    m_next = before != nullptr ? before->m_next : s_firstProduct;
    if (m_next != nullptr)
        m_next->m_previous = this;
    if (before != nullptr)
        before->m_next = this;
    else
        s_firstProduct = this;
    m_linked = true;
}

ProductInfo::~ProductInfo()
{
    Unlink();
}

void ProductInfo::Unlink()
{
    // A second call does nothing, so a record that has already left cannot overwrite the head.
    if (!m_linked)
        return;
    if (m_previous != nullptr)
        m_previous->m_next = m_next;
    else
        s_firstProduct = m_next;
    if (m_next != nullptr)
        m_next->m_previous = m_previous;
    m_next = m_previous = nullptr;
    m_linked = false;
}

void ProductInfo::SetVersion(const char* versionText)
{
    m_major = 18;
    m_minor = 0;
    m_build = 1885;
    m_subBuild = 44;
    // Major goes in the high half and minor in the low half: 18 and 0 give 0x00120000. The build
    // word is packed alike, 1885 and 44 giving 0x075D002C.
    m_versionWord = (uint32_t(m_major) << 16) | m_minor;
    m_buildWord = (uint32_t(m_build) << 16) | m_subBuild;
    m_versionText = versionText;
    const char* text = m_versionText.IsNull() ? "" : m_versionText.CStr();
    snprintf(m_shortBuild, sizeof(m_shortBuild), "%s (Build %d.%d)", text, int(m_build), int(m_subBuild));
    snprintf(m_longBuild, sizeof(m_longBuild), "%s (Build %d.%d, %s, %s)", text, int(m_build), int(m_subBuild), "Ansi",
             "Release");
}

ProductInfo* ProductInfo::Find(int32_t productKey)
{
    for (ProductInfo* p = s_firstProduct; p != nullptr; p = p->m_next)
    {
        if (p->m_productKey == productKey)
            return p;
    }
    return nullptr;
}

ProductInfo* ProductInfo::FindOrFirst(int32_t productKey)
{
    // Null comes back only when the list is empty.
    ProductInfo* found = Find(productKey);
    return found != nullptr ? found : s_firstProduct;
}

ProductInfo* ProductInfo::GetFirst()
{
    return s_firstProduct;
}

const char* ProductInfo::GetPlatformName(int32_t number)
{
    // Numbers 0 to 9 index the table; -1 or 10 gives an empty text, not null.
    if (number < 0 || number >= int32_t(sizeof(kPlatformNames) / sizeof(kPlatformNames[0])))
        return "";
    return kPlatformNames[number];
}

const char* ProductInfo::GetBuildCode()
{
    static const char code[4] = {'R', 'A', 'S', 0};
    return code;
}

const char* ProductInfo::GetNotice()
{
    return "Online-services kit runtime of Tarnwing";
}

void ProductInfo::LogBanner(const char* text) const
{
    if (EventLog::GetLevel() > EventLog::Always)
        return;
    // Fits the longest case: 127 name characters, the two of the separator, 255 of build text and
    // the terminator.
    char first[NameSize + BuildTextSize + 4];
    snprintf(first, sizeof(first), "%s, %s", m_name, m_longBuild);
    EventLog::Log(EventLog::Always, "%s", first);
    EventLog::Log(EventLog::Always, "%s", GetNotice());
    // Passed as an argument, not as the format, so a percent sign in the text is printed as it
    // stands.
    EventLog::Log(EventLog::Always, "%s", text != nullptr ? text : "");
    EventLog::Log(EventLog::Always, "%s", "");
}

void ProductInfo::PrintBanner(const char* text)
{
    if (s_firstProduct != nullptr)
        s_firstProduct->LogBanner(text);
}
}  // namespace Ostrel
