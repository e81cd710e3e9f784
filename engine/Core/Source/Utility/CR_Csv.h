#pragma once
// CSV parser: a table-driven state machine over bytes that turns comma-separated text into rows
// of text fields. Quoted fields may hold commas, line breaks and doubled quotes.

#include <cstddef>
#include <string>
#include <vector>

class utlCSVParser
{
public:
    typedef std::string Field;
    typedef std::vector<Field> Row;
    typedef std::vector<Row> Rows;

    // Character classes.
    enum Class
    {
        Class_Quote = 0,
        Class_Comma = 1,
        Class_Other = 2,
        Class_LineFeed = 3,
        Class_CarriageReturn = 4,
        Class_Count = 5,
    };

    class IState
    {
    public:
        // The state entered for the character c.
        virtual const IState* NextState(char c) const = 0;
        // Handles the character the state was entered with; false stops the parse.
        virtual bool Process(char c, Field& field, Row& row, Rows& rows) const = 0;

    protected:
        ~IState() = default;
    };

    class UnicodeBOM;
    class InUnquotedField;
    class BeginQuotedField;
    class InQuotedField;
    class QuoteInQuotedField;
    class SecondQuoteInQuotedField;
    class EndOfField;
    class EndOfRow;
    class CaridgeReturn;
    class UnexpectedInput;

    static Class Classify(char c)
    {
        switch (c)
        {
            case '"': return Class_Quote;
            case ',': return Class_Comma;
            case '\n': return Class_LineFeed;
            case '\r': return Class_CarriageReturn;
            default: return Class_Other;
        }
    }

    // Parses at most size bytes of text (stopping early at a zero byte) and appends the rows.
    // A UTF-8 byte-order mark at the start is skipped. Answers false when the parse stopped at
    // unexpected input; the rows before it and the partial row are still delivered.
    static bool Parse(const char* text, size_t size, Rows& rows);
};
