/*
 * Turns a comma-separated argument text into typed values and calls a method with them.
 * InvokeWithText walks the parameters in order and gives each parser the same cursor, and a parser
 * that reads a value leaves the cursor past the next comma for its successor. The values lie in
 * local arrays, and dbMethodArguments is given their addresses for the Invoke call.
 */
#include "Database/DB_MethodType.h"

#include <string>

dbMethodType::dbMethodType(const char* name, int32_t parameterCount)
    : m_name(name != nullptr ? name : ""), m_parameterCount(parameterCount)
{
}

namespace
{
bool dbArgument_IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

void dbArgument_SkipBlanks(const char** cursor)
{
    while (dbArgument_IsBlank(**cursor))
        ++*cursor;
}

// Drops whatever is left of the current argument along with its comma. At the end of the text the
// cursor stays on the terminator, which the parsers take as a missing argument.
void dbArgument_PastComma(const char** cursor)
{
    while (**cursor != '\0' && **cursor != ',')
        ++*cursor;
    if (**cursor == ',')
        ++*cursor;
}

bool dbArgument_IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool dbArgument_IsQuote(char c)
{
    return c == '"' || c == '\'' || c == '`';
}

// Blanks and an optional minus sign (with blanks after it); true for a negative value.
bool dbArgument_ReadSign(const char** cursor)
{
    dbArgument_SkipBlanks(cursor);
    if (**cursor != '-')
        return false;
    ++*cursor;
    dbArgument_SkipBlanks(cursor);
    return true;
}
}  // namespace

// Only lower-case "true" followed by a blank, a comma or the end counts; "True" and "trueish" give
// false.
bool dbMethodType::ParseBoolArgument(const char** cursor)
{
    if (**cursor == '\0')
        return false;
    dbArgument_SkipBlanks(cursor);
    const char* at = *cursor;
    // The tests run left to right and stop at the first mismatch, so a text as short as "tr" is
    // not read beyond its terminator.
    const bool value = at[0] == 't' && at[1] == 'r' && at[2] == 'u' && at[3] == 'e' &&
                       (at[4] == '\0' || at[4] == ',' || dbArgument_IsBlank(at[4]));
    dbArgument_PastComma(cursor);
    return value;
}

// For "- 12 , 5" the sign is read, 12 is collected, and the cursor ends up after the comma, giving
// -12.
int32_t dbMethodType::ParseIntArgument(const char** cursor)
{
    if (**cursor == '\0')
        return 0;
    const bool negative = dbArgument_ReadSign(cursor);
    if (!dbArgument_IsDigit(**cursor))
        return 0;
    // Wraps like the 32-bit arithmetic of the text commands; no overflow check.
    uint32_t value = 0;
    while (dbArgument_IsDigit(**cursor))
        value = value * 10u + uint32_t(*(*cursor)++ - '0');
    dbArgument_PastComma(cursor);
    // Negating while still unsigned avoids signed overflow, so "-2147483648" comes out as the
    // smallest 32-bit integer.
    return int32_t(negative ? 0u - value : value);
}

float dbMethodType::ParseFloatArgument(const char** cursor)
{
    if (**cursor == '\0')
        return 0.0f;
    const bool negative = dbArgument_ReadSign(cursor);
    if (!dbArgument_IsDigit(**cursor))
        return 0.0f;
    float value = 0.0f;
    while (dbArgument_IsDigit(**cursor))
        value = value * 10.0f + float(*(*cursor)++ - '0');
    if (**cursor == '.')
    {
        ++*cursor;
        // Each fraction digit is divided by its own place: "3.25" starts at 3, adds 2/10 and then
        // 5/100. Exponents are not understood, so "1e5" reads as 1 and the rest is skipped.
        float place = 1.0f;
        while (dbArgument_IsDigit(**cursor))
        {
            place *= 10.0f;
            const int digit = *(*cursor)++ - '0';
            if (digit != 0)
                value += float(digit) / place;
        }
    }
    dbArgument_PastComma(cursor);
    return negative ? -value : value;
}

crString dbMethodType::ParseStringArgument(const char** cursor)
{
    crString value;
    if (**cursor == '\0')
        return value;
    dbArgument_SkipBlanks(cursor);
    // Commas inside quotes belong to the value, as the search for the next comma starts at the
    // closing quote. Any of the three quote characters closes the text, whichever opened it. An
    // unquoted argument is skipped and gives an empty string.
    if (dbArgument_IsQuote(**cursor))
    {
        const char* start = ++*cursor;
        while (**cursor != '\0' && !dbArgument_IsQuote(**cursor))
            ++*cursor;
        // At most 1023 characters are kept, as the command texts hold no more.
        const char* end = *cursor - start < ptrdiff_t(dbText_Size) ? *cursor : start + dbText_Size - 1;
        value = crString(start, end);
    }
    dbArgument_PastComma(cursor);
    return value;
}

bool dbMethodType::InvokeWithText(dbNamedObject* object, const char* text) const
{
    const char* cursor = text != nullptr ? text : "";
    dbMethodArguments arguments;
    // Storage that stays in place until the call returns.
    bool bools[dbMethodArguments::MaxArguments] = {};
    int32_t ints[dbMethodArguments::MaxArguments] = {};
    float floats[dbMethodArguments::MaxArguments] = {};
    crString strings[dbMethodArguments::MaxArguments];
    // The count is capped at the size of the arrays above, so the index stays in range for a
    // method that declares more parameters.
    const int32_t count = GetParameterCount() < dbMethodArguments::MaxArguments ? GetParameterCount()
                                                                                 : dbMethodArguments::MaxArguments;
    // The order must follow the parameter list, since each parser consumes its part of the text.
    // When the text runs out, the remaining values are false, 0, 0.0 or empty: "5" for an integer
    // and a float gives 5 and 0.0.
    for (int32_t i = 0; i < count; ++i)
    {
        switch (GetParameterType(i))
        {
        case dbAttributeKind_Bool:
            bools[i] = ParseBoolArgument(&cursor);
            arguments.Add(dbAttributeKind_Bool, &bools[i]);
            break;
        case dbAttributeKind_Int:
            ints[i] = ParseIntArgument(&cursor);
            arguments.Add(dbAttributeKind_Int, &ints[i]);
            break;
        case dbAttributeKind_Float:
            floats[i] = ParseFloatArgument(&cursor);
            arguments.Add(dbAttributeKind_Float, &floats[i]);
            break;
        case dbAttributeKind_CrString:
            strings[i] = ParseStringArgument(&cursor);
            arguments.Add(dbAttributeKind_CrString, &strings[i]);
            break;
        default:
            break;
        }
    }
    return Invoke(object, arguments);
}
