/*
 * Turns CSV text into rows by running a state machine one byte at a time: the current state looks
 * up its successor by the byte's character class, and that successor then handles the same byte.
 * The states hold no data; the field and row being built belong to the parse call and are passed
 * in, so the same state objects serve all parses. A comma moves the field into the row, a line
 * feed moves the row into the result, and the first byte that fits no rule ends the parse.
 */
#include "Utility/CR_Csv.h"

#include "Tracing/CR_Log.h"

#include <atomic>
#include <utility>

namespace
{
// Counts over all parses of the process, not per text, so the repeat filter sees one rising
// number.
std::atomic<int32_t> s_unexpectedInputCount{0};

typedef const utlCSVParser::IState* StatePtr;
}

// Each state knows its successors by character class.
#define UTL_CSV_STATE(Name)                                                                                   \
    class utlCSVParser::Name final : public utlCSVParser::IState                                             \
    {                                                                                                         \
    public:                                                                                                   \
        static const Name s_instance;                                                                         \
        static const StatePtr s_next[Class_Count];                                                            \
        const IState* NextState(char c) const override { return s_next[Classify(c)]; }                       \
        bool Process(char c, Field& field, Row& row, Rows& rows) const override;                               \
    };                                                                                                        \
    const utlCSVParser::Name utlCSVParser::Name::s_instance;

// Each state is a single shared object, so states can be compared by address, as the end of Parse
// does. Classify answers 0 to 4, which keeps the index inside the five-entry tables.
UTL_CSV_STATE(UnicodeBOM)
UTL_CSV_STATE(InUnquotedField)
UTL_CSV_STATE(BeginQuotedField)
UTL_CSV_STATE(InQuotedField)
UTL_CSV_STATE(QuoteInQuotedField)
UTL_CSV_STATE(SecondQuoteInQuotedField)
UTL_CSV_STATE(EndOfField)
UTL_CSV_STATE(EndOfRow)
UTL_CSV_STATE(CaridgeReturn)
UTL_CSV_STATE(UnexpectedInput)

#undef UTL_CSV_STATE

#define S(Name) &utlCSVParser::Name::s_instance

// Columns: quote, comma, other, line feed, carriage return. The start state begins the first
// row like any other row, so a first line of unquoted fields is read, not dropped.
const StatePtr utlCSVParser::UnicodeBOM::s_next[] = {
    S(BeginQuotedField), S(EndOfField), S(InUnquotedField), S(EndOfRow), S(CaridgeReturn)};
// A quote may only open a field, so ab"c stops at the quote.
const StatePtr utlCSVParser::InUnquotedField::s_next[] = {
    S(UnexpectedInput), S(EndOfField), S(InUnquotedField), S(EndOfRow), S(CaridgeReturn)};
// A quote right after the opening one may close an empty field or begin a doubled quote; the next
// character decides.
const StatePtr utlCSVParser::BeginQuotedField::s_next[] = {
    S(QuoteInQuotedField), S(InQuotedField), S(InQuotedField), S(InQuotedField), S(InQuotedField)};
// Commas and line breaks are field text here; only a quote leaves this state.
const StatePtr utlCSVParser::InQuotedField::s_next[] = {
    S(QuoteInQuotedField), S(InQuotedField), S(InQuotedField), S(InQuotedField), S(InQuotedField)};
// A second quote stands for a literal one, a comma or line break ends the field, and other
// characters, as the x in "a"x, are unexpected.
const StatePtr utlCSVParser::QuoteInQuotedField::s_next[] = {
    S(SecondQuoteInQuotedField), S(EndOfField), S(UnexpectedInput), S(EndOfRow), S(CaridgeReturn)};
// The pair is complete, so a further quote is judged afresh: "a""b" yields a"b.
const StatePtr utlCSVParser::SecondQuoteInQuotedField::s_next[] = {
    S(QuoteInQuotedField), S(InQuotedField), S(InQuotedField), S(InQuotedField), S(InQuotedField)};
const StatePtr utlCSVParser::EndOfField::s_next[] = {
    S(BeginQuotedField), S(EndOfField), S(InUnquotedField), S(EndOfRow), S(CaridgeReturn)};
// A line feed right after another makes a row with one empty field, so blank lines are kept.
const StatePtr utlCSVParser::EndOfRow::s_next[] = {
    S(BeginQuotedField), S(EndOfField), S(InUnquotedField), S(EndOfRow), S(CaridgeReturn)};
// Only a line feed may follow, so the pair ends one row, not two.
const StatePtr utlCSVParser::CaridgeReturn::s_next[] = {
    S(UnexpectedInput), S(UnexpectedInput), S(UnexpectedInput), S(EndOfRow), S(UnexpectedInput)};
const StatePtr utlCSVParser::UnexpectedInput::s_next[] = {
    S(UnexpectedInput), S(UnexpectedInput), S(UnexpectedInput), S(UnexpectedInput), S(UnexpectedInput)};

#undef S

bool utlCSVParser::UnicodeBOM::Process(char, Field&, Row&, Rows&) const
{
    return true;
}

bool utlCSVParser::InUnquotedField::Process(char c, Field& field, Row&, Rows&) const
{
    field.push_back(c);
    return true;
}

bool utlCSVParser::BeginQuotedField::Process(char, Field&, Row&, Rows&) const
{
    return true;
}

bool utlCSVParser::InQuotedField::Process(char c, Field& field, Row&, Rows&) const
{
    field.push_back(c);
    return true;
}

bool utlCSVParser::QuoteInQuotedField::Process(char, Field&, Row&, Rows&) const
{
    return true;
}

// Stores one quote for the pair, since the first was dropped by QuoteInQuotedField.
bool utlCSVParser::SecondQuoteInQuotedField::Process(char c, Field& field, Row&, Rows&) const
{
    field.push_back(c);
    return true;
}

bool utlCSVParser::EndOfField::Process(char, Field& field, Row& row, Rows&) const
{
    row.push_back(std::move(field));
    // A moved-from string has unspecified content, so it is cleared before the next field uses it.
    field.clear();
    return true;
}

bool utlCSVParser::EndOfRow::Process(char, Field& field, Row& row, Rows& rows) const
{
    // The last field of a row has no comma after it and must be added before the row moves on.
    row.push_back(std::move(field));
    field.clear();
    rows.push_back(std::move(row));
    row.clear();
    return true;
}

bool utlCSVParser::CaridgeReturn::Process(char, Field&, Row&, Rows&) const
{
    return true;
}

bool utlCSVParser::UnexpectedInput::Process(char, Field&, Row&, Rows&) const
{
    int32_t occurrence = s_unexpectedInputCount.fetch_add(1, std::memory_order_relaxed) + 1;
    if (crLog_ShouldReportRepeat(crLog_LevelError, occurrence))
        crLog_ErrorRepeated(occurrence, "Unexpected input reading CSV file, parsing will be truncated.");
    return false;
}

bool utlCSVParser::Parse(const char* text, size_t size, Rows& rows)
{
    size_t i = 0;
    // The bytes are compared as unsigned because a signed char would make 0xEF negative.
    if (text != nullptr && size >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
        static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF)
        i = 3;

    const IState* state = &UnicodeBOM::s_instance;
    Field field;
    Row row;
    bool ok = true;
    for (; text != nullptr && i < size && text[i] != '\0'; ++i)
    {
        state = state->NextState(text[i]);
        if (!state->Process(text[i], field, row, rows))
        {
            ok = false;
            break;
        }
    }
    // A last row without a line feed is still pending here, as is the partial row after an error.
    // Text ending in a line feed adds no extra row; empty or null text gives one row with one
    // empty field.
    if (state != &EndOfRow::s_instance)
    {
        row.push_back(std::move(field));
        rows.push_back(std::move(row));
    }
    return ok;
}
