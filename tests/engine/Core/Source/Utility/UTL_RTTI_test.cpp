/*
 * Checks type records that point to their base records: the derivation query over single, diamond
 * and triple inheritance, and the stored names and base lists.
 */
#include "Utility/UTL_RTTI.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
const utlRTTI s_root("Root");
const utlRTTI s_left("Left", &s_root);
const utlRTTI s_right("Right", &s_root);
const utlRTTI s_diamond("Diamond", &s_left, &s_right);
const utlRTTI s_other("Other");
const utlRTTI s_three("Three", &s_other, &s_left, &s_right);
}  // namespace

TEST(UtlRTTI, DerivationFollowsTheBases)
{
    // A record counts as derived from itself, the relation never runs from base to derived, and a
    // null argument gives false. s_three reaches s_root only through its second and third bases,
    // so the search has to go past s_other and deeper than one level.
    struct Case
    {
        const utlRTTI* record;
        const utlRTTI* other;
        bool derived;
    } cases[] = {
        {&s_root, &s_root, true},       {&s_root, &s_left, false},    {&s_left, &s_root, true},
        {&s_left, &s_right, false},     {&s_diamond, &s_root, true},  {&s_diamond, &s_left, true},
        {&s_diamond, &s_right, true},   {&s_diamond, &s_other, false}, {&s_three, &s_other, true},
        {&s_three, &s_root, true},      {&s_other, &s_three, false},   {&s_root, nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.record->IsDerivedFrom(c.other), c.derived)
            << c.record->GetName() << " / " << (c.other != nullptr ? c.other->GetName() : "null");

    // Identity is by record, not by name.
    const utlRTTI sameName("Root");
    EXPECT_FALSE(s_left.IsDerivedFrom(&sameName));
}

TEST(UtlRTTI, NamesAndBases)
{
    const std::string longName(70, 'n');
    const utlRTTI record(longName.c_str(), &s_root);
    // A name is cut to 63 characters: of the 70 given, the last 7 are dropped.
    EXPECT_EQ(std::string(record.GetName()), longName.substr(0, 63));
    EXPECT_EQ(record.GetBaseCount(), 1);
    EXPECT_EQ(record.GetBase(0), &s_root);
    EXPECT_EQ(s_three.GetBaseCount(), 3);
    EXPECT_EQ(s_three.GetBase(2), &s_right);
    EXPECT_EQ(s_root.GetBaseCount(), 0);
}
