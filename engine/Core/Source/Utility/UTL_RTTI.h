#pragma once
// A class's static identity record: its name and up to three bases.

#include <cstdint>

class utlRTTI
{
public:
    static constexpr int NameSize = 64;
    static constexpr int MaxBases = 3;

    explicit utlRTTI(const char* name);
    utlRTTI(const char* name, const utlRTTI* base);
    utlRTTI(const char* name, const utlRTTI* base, const utlRTTI* secondBase);
    utlRTTI(const char* name, const utlRTTI* base, const utlRTTI* secondBase, const utlRTTI* thirdBase);

    // True when other is this record or any base derives from it.
    bool IsDerivedFrom(const utlRTTI* other) const;

    const char* GetName() const { return m_name; }
    int32_t GetBaseCount() const { return m_baseCount; }
    const utlRTTI* GetBase(int index) const { return m_bases[index]; }

private:
    void Init(const char* name, const utlRTTI* a, const utlRTTI* b, const utlRTTI* c, int32_t count);

    char m_name[NameSize];
    const utlRTTI* m_bases[MaxBases];
    int32_t m_baseCount;
};
