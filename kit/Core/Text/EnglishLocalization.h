#pragma once
// The kit's one message table, in English: 227 texts of the online UI's elements.

#include "kit/Core/Text/Localization.h"

namespace Ostrel
{
class EnglishLocalization : public Localization
{
public:
    static constexpr size_t EntryCount = 227;
    EnglishLocalization();
};
}  // namespace Ostrel
