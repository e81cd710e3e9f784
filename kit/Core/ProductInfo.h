/*
 * Declares the record that describes one product and the static lookups over the list of them. A
 * record is its own list node, so it cannot be copied and must stay at one address while linked.
 * Static lookups hand out plain pointers, which are valid only as long as the record lives.
 */
#pragma once
// Product information: each kit product linked into a program registers a record (name,
// product key, version and build) in a process-wide list ordered by ascending key.

#include <cstdint>

#include "kit/Core/MemoryManager.h"
#include "kit/Core/Text/String.h"

namespace Ostrel
{
class ProductInfo : public RootObject
{
public:
    // Sizes include the terminator, so a name holds up to 127 characters.
    static constexpr uint32_t NameSize = 128;
    static constexpr uint32_t BuildTextSize = 256;

    ProductInfo(const char* name, int32_t valueA, bool flag, int32_t valueB, int32_t productKey);
    virtual ~ProductInfo();
    ProductInfo(const ProductInfo&) = delete;
    ProductInfo& operator=(const ProductInfo&) = delete;

    // Fills the version words and both build texts; until then the words are 0 and the texts
    // empty.
    void SetVersion(const char* versionText);

    static ProductInfo* Find(int32_t productKey);
    static ProductInfo* FindOrFirst(int32_t productKey);
    static ProductInfo* GetFirst();
    static void PrintBanner(const char* text);
    static const char* GetPlatformName(int32_t number);
    static const char* GetBuildCode();
    static const char* GetNotice();

    // The product's short code; a product without one answers an empty text.
    virtual const char* GetProductCode() const { return ""; }
    const char* GetName() const { return m_name; }
    const String& GetVersionText() const { return m_versionText; }
    const char* GetShortBuildText() const { return m_shortBuild; }
    const char* GetLongBuildText() const { return m_longBuild; }
    uint32_t GetVersionWord() const { return m_versionWord; }
    uint32_t GetBuildWord() const { return m_buildWord; }
    int32_t GetProductKey() const { return m_productKey; }
    ProductInfo* GetNext() const { return m_next; }

private:
    // Run by the destructor; neighbours are joined to each other before the record's own links are
    // cleared.
    void Unlink();
    void LogBanner(const char* text) const;

    uint16_t m_major = 0;
    uint16_t m_minor = 0;
    uint16_t m_build = 0;
    uint16_t m_subBuild = 0;
    uint32_t m_versionWord = 0;
    uint32_t m_buildWord = 0;
    int32_t m_productKey;
    char m_name[NameSize];
    String m_versionText;
    char m_shortBuild[BuildTextSize] = {};
    char m_longBuild[BuildTextSize] = {};
    [[maybe_unused]] int32_t m_valueA;
    [[maybe_unused]] bool m_flag;
    [[maybe_unused]] int32_t m_valueB;
    ProductInfo* m_next = nullptr;
    ProductInfo* m_previous = nullptr;
    // True from the end of the constructor until Unlink.
    bool m_linked = false;
};
}  // namespace Ostrel
