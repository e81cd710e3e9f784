/*
 * Compiles a small script language into ActionScript byte code in two passes. Tokenise turns the
 * whole source into tokens first; the Compiler then walks them once. Statements write their
 * actions as they are parsed, while an expression is first built as a Node tree and only then
 * written by Value, because an assignment has to know its target before it emits code. Branches
 * are written with empty offsets that Resolve fills in once the last statement is out. Errors
 * travel as ScriptError up to twuiScript_Compile, which turns them into a message.
 * twuiScript_CompileToCode also runs the actions through the translator.
 */
#include "UI_Script.h"

#include "UI/Core/QLN_ActionTranslator.h"
#include "UI/Core/QLN_Debug.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>

namespace
{
// ---------------------------------------------------------------------------
// Tokens

enum TokenKind
{
    Token_End,
    Token_Name,
    Token_Number,
    Token_Text,
    Token_Symbol
};

// One lexical unit. The kind has to be checked along with the text, since a text token may hold
// "(" or "var" as its content. A default token is the end marker.
struct Token
{
    TokenKind kind = Token_End;
    std::string text;  // name, symbol or decoded text
    double number = 0.0;
    // True for a literal without a point that fits a signed 32-bit integer; such a number is
    // pushed as an integer rather than a double.
    bool whole = false;
    int line = 1;
};

struct ScriptError : std::runtime_error
{
    ScriptError(int line, const std::string& message) : std::runtime_error("line " + std::to_string(line) + ": " + message)
    {
    }
};

// Longest first.
const char* const k_symbols[] = {"&&", "||", "==", "!=", "<=", ">=", "+=", "-=", "++", "--", "(", ")", "{",
                                 "}",  "[",  "]",  ";",  ",",  ".",  "=",  "+",  "-",  "*",  "/",  "<", ">", "!"};

constexpr size_t k_maxSourceBytes = 1u << 20;
// Bounds the recursion of statements, expressions and code writing together, as all three count in
// the one m_depth.
constexpr int k_maxDepth = 200;

// Splits the source into tokens and closes the list with one Token_End, which the parser relies
// on: Peek stops at it instead of running off the list. An empty source gives just that token.
std::vector<Token> Tokenise(const std::string& source)
{
    if (source.size() > k_maxSourceBytes)
        throw ScriptError(1, "the script is longer than 1 MiB");
    std::vector<Token> tokens;
    int line = 1;
    size_t at = 0;
    while (true)
    {
        // Skips white space and comments in any mixture, keeping the line count, until a token or
        // the end of the source is reached.
        while (at < source.size())
        {
            const char c = source[at];
            if (c == '\n')
                ++line, ++at;
            else if (c == ' ' || c == '\t' || c == '\r')
                ++at;
            else if (source.compare(at, 2, "//") == 0)
                while (at < source.size() && source[at] != '\n')
                    ++at;
            else if (source.compare(at, 2, "/*") == 0)
            {
                const size_t end = source.find("*/", at + 2);
                if (end == std::string::npos)
                    throw ScriptError(line, "a comment is not closed");
                for (size_t i = at; i < end; ++i)
                    line += source[i] == '\n' ? 1 : 0;
                at = end + 2;
            }
            else
                break;
        }
        Token token;
        // Taken after the skipping, so a token carries the line it stands on and not that of the
        // blank lines before it.
        token.line = line;
        if (at >= source.size())
        {
            tokens.push_back(token);
            return tokens;
        }
        // The character functions need a value in the range of unsigned char; a plain char above
        // 127 may be negative.
        const unsigned char c = static_cast<unsigned char>(source[at]);
        if (std::isalpha(c) || c == '_' || c == '$')
        {
            const size_t start = at;
            while (at < source.size() && (std::isalnum(static_cast<unsigned char>(source[at])) || source[at] == '_' ||
                                          source[at] == '$'))
                ++at;
            token.kind = Token_Name;
            token.text = source.substr(start, at - start);
        }
        else if (std::isdigit(c))
        {
            const size_t start = at;
            bool fraction = false;
            // Takes one point at most: "1.5.2" gives the number 1.5 and leaves ".2" for the next
            // tokens. A sign is not part of the number; Unary deals with it.
            while (at < source.size() &&
                   (std::isdigit(static_cast<unsigned char>(source[at])) || (source[at] == '.' && !fraction)))
            {
                fraction = fraction || source[at] == '.';
                ++at;
            }
            // Rejects "12ab" and also "0x10", which would otherwise read as the number 0 followed
            // by the name x10.
            if (at < source.size() && (std::isalpha(static_cast<unsigned char>(source[at])) || source[at] == '_'))
                throw ScriptError(line, "a number runs into a name");
            token.kind = Token_Number;
            token.text = source.substr(start, at - start);
            token.number = std::strtod(token.text.c_str(), nullptr);
            // 5 is whole, while 5.0 is not, because of its point. 3000000000 is not whole either,
            // as it passes 2147483647, and is pushed as a double.
            token.whole = !fraction && token.number <= 2147483647.0;
        }
        else if (c == '"')
        {
            ++at;
            token.kind = Token_Text;
            while (true)
            {
                if (at >= source.size() || source[at] == '\n')
                    throw ScriptError(line, "a text is not closed on its line");
                char d = source[at++];
                if (d == '"')
                    break;
                if (d == '\\')
                {
                    if (at >= source.size())
                        throw ScriptError(line, "a text is not closed on its line");
                    const char e = source[at++];
                    // The 0 byte serves as the mark for an unknown escape, which works because no
                    // valid escape yields it.
                    d = e == 'n' ? '\n' : e == 't' ? '\t' : e == '"' ? '"' : e == '\\' ? '\\' : '\0';
                    if (d == '\0')
                        throw ScriptError(line, std::string("unknown escape \\") + e);
                }
                else if (d == '\0')
                    throw ScriptError(line, "a text holds no 0 byte");
                token.text += d;
            }
        }
        else
        {
            // The first match wins, so the order of k_symbols matters: "a<=b" must meet "<="
            // before "<", or it would split into "<" and "=".
            for (const char* symbol : k_symbols)
                if (source.compare(at, std::strlen(symbol), symbol) == 0)
                {
                    token.kind = Token_Symbol;
                    token.text = symbol;
                    at += std::strlen(symbol);
                    break;
                }
            if (token.kind != Token_Symbol)
                throw ScriptError(line, std::string("unexpected character '") + char(c) + "'");
        }
        tokens.push_back(token);
    }
}

// ---------------------------------------------------------------------------
// Expressions

enum NodeKind
{
    Node_Number,
    Node_Text,
    Node_Bool,
    Node_Null,
    Node_This,
    Node_Name,
    Node_Member,  // a.b (key a text) or a[k] (key an expression)
    Node_Call,
    Node_Unary,
    Node_Binary,
    Node_Logic
};

// One expression node; which fields count depends on the kind. A call keeps its callee in left, a
// unary operator its operand in left, and a Node_Bool its value in number as 1 or 0. The tree owns
// its children, so a subtree has exactly one parent.
struct Node
{
    NodeKind kind = Node_Null;
    int line = 1;
    std::string text;  // name, member, operator, text
    double number = 0.0;
    bool whole = false;
    std::unique_ptr<Node> left, right;  // operands; member: object and key expression
    std::vector<std::unique_ptr<Node>> arguments;
};

// ---------------------------------------------------------------------------
// Action records

enum Action : uint8_t
{
    Action_Play = 0x06,
    Action_Stop = 0x07,
    Action_Subtract = 0x0B,
    Action_Multiply = 0x0C,
    Action_Divide = 0x0D,
    Action_Not = 0x12,
    Action_Pop = 0x17,
    Action_GetVariable = 0x1C,
    Action_Trace = 0x26,
    Action_SetVariable = 0x1D,
    Action_DefineLocal = 0x3C,
    Action_CallFunction = 0x3D,
    Action_Return = 0x3E,
    Action_Add2 = 0x47,
    Action_Less2 = 0x48,
    Action_Equals2 = 0x49,
    Action_PushDuplicate = 0x4C,
    Action_GetMember = 0x4E,
    Action_SetMember = 0x4F,
    Action_CallMethod = 0x52,
    Action_Greater = 0x67,
    Action_StoreRegister = 0x87,
    Action_DefineFunction2 = 0x8E,
    Action_Push = 0x96,
    Action_Jump = 0x99,
    Action_If = 0x9D
};

// The first register a function's parameters take (register 1 holds "this").
constexpr uint8_t k_firstRegister = 2;
// Parameters and locals share these, so they take registers 2 to 31, and the function record
// declares 2 + 30 = 32 registers whatever the body uses.
constexpr uint32_t k_maxRegisters = 30;

// Parser and code writer in one, good for a single Run: the tokens are consumed and the output is
// moved out. Each statement method expects m_at on its first token and leaves it behind its last
// one.
class Compiler
{
public:
    explicit Compiler(std::vector<Token> tokens) : m_tokens(std::move(tokens)) {}

    std::vector<uint8_t> Run()
    {
        while (!IsEnd())
            Statement();
        // Only now is every label placed, so offsets can be computed. The 0 byte after it ends the
        // action list; a label at the end of the script points at that byte.
        Resolve();
        m_out.push_back(0);
        return std::move(m_out);
    }

private:
    // --- tokens
    const Token& Peek(size_t ahead = 0) const
    {
        // Looking past the end gives the end token again, so callers may peek ahead without
        // checking how many tokens are left.
        return m_tokens[std::min(m_at + ahead, m_tokens.size() - 1)];
    }
    bool IsEnd() const { return Peek().kind == Token_End; }
    bool IsSymbol(const char* symbol, size_t ahead = 0) const
    {
        return Peek(ahead).kind == Token_Symbol && Peek(ahead).text == symbol;
    }
    bool IsWord(const char* word) const { return Peek().kind == Token_Name && Peek().text == word; }
    bool Accept(const char* symbol)
    {
        if (!IsSymbol(symbol))
            return false;
        ++m_at;
        return true;
    }
    // Reports the line of the next token. Code that has already read past the place of an error
    // throws ScriptError with a saved line instead.
    [[noreturn]] void Fail(const std::string& message) const { throw ScriptError(Peek().line, message); }
    void Expect(const char* symbol)
    {
        if (!Accept(symbol))
            Fail(std::string("expected '") + symbol + "'" + Found());
    }
    std::string Found() const
    {
        const Token& token = Peek();
        if (token.kind == Token_End)
            return " at the end of the script";
        return " before '" + token.text + "'";
    }
    // Reads a name being declared, where keywords are refused. Member names after a point do not
    // come through here, so "a.if" is allowed.
    std::string Name()
    {
        if (Peek().kind != Token_Name || IsKeyword(Peek().text))
            Fail("expected a name" + Found());
        return m_tokens[m_at++].text;
    }
    static bool IsKeyword(const std::string& word)
    {
        static const char* const keywords[] = {"var",  "function", "if",    "else", "while", "for",
                                               "return", "true",   "false", "null", "this"};
        for (const char* keyword : keywords)
            if (word == keyword)
                return true;
        return false;
    }
    // Counts one level for the lifetime of a recursive call. If the constructor throws, the
    // destructor does not run and the count stays raised, which does no harm because the error
    // ends the compile.
    struct DepthGuard
    {
        explicit DepthGuard(Compiler& compiler) : m_compiler(compiler)
        {
            if (++m_compiler.m_depth > k_maxDepth)
                m_compiler.Fail("the script nests deeper than 200");
        }
        ~DepthGuard() { --m_compiler.m_depth; }
        Compiler& m_compiler;
    };

    // --- statements
    void Statement()
    {
        // This guard also gives Function its test for the top of the script: a statement called
        // from Run sees a depth of 1, and one inside braces or an if sees at least 2.
        DepthGuard guard(*this);
        if (Accept(";"))
            return;
        if (Accept("{"))
        {
            while (!Accept("}"))
            {
                if (IsEnd())
                    Fail("expected '}' at the end of the script");
                Statement();
            }
            return;
        }
        if (IsWord("var"))
            return Variable();
        if (IsWord("function"))
            return Function();
        if (IsWord("if"))
            return If();
        if (IsWord("while"))
            return While();
        if (IsWord("for"))
            return For();
        if (IsWord("return"))
            return Return();
        // trace, stop and play are not keywords, so a script may still use them as names. They
        // become actions of their own only in these exact statement shapes; "x = stop();" stays an
        // ordinary call.
        if (IsWord("trace") && IsSymbol("(", 1))
        {
            m_at += 2;
            Value(*Expression());
            Expect(")");
            Expect(";");
            Emit(Action_Trace);
            return;
        }
        if ((IsWord("stop") || IsWord("play")) && IsSymbol("(", 1) && IsSymbol(")", 2) && IsSymbol(";", 3))
        {
            Emit(IsWord("stop") ? Action_Stop : Action_Play);
            m_at += 4;
            return;
        }
        // What is left is an assignment, an increment or a bare expression. For uses the same
        // method without the ";", which is why the check for it is here.
        Simple();
        Expect(";");
    }

    // Compiles a var list up to and including its ";". Inside a function each name gets a
    // register; outside, a named variable is defined. A name without a value is set to null in
    // both cases.
    void Variable()
    {
        ++m_at;
        do
        {
            const int line = Peek().line;
            const std::string name = Name();
            if (m_inFunction)
            {
                // Declaring a name a second time, or one that is a parameter, reuses its register.
                // The name is entered before its initial value is compiled, so a mention of it in
                // that value already means the register.
                if (m_registers.count(name) == 0)
                {
                    if (m_registers.size() >= k_maxRegisters)
                        throw ScriptError(line, "a function has at most 30 parameters and locals");
                    // The first local of a function with two parameters gets 2 + 2 = 4. This
                    // counts on the size being read before the new entry is inserted, which C++17
                    // ensures by evaluating the right side of an assignment first.
                    m_registers[name] = uint8_t(k_firstRegister + m_registers.size());
                }
                if (Accept("="))
                    Value(*Expression());
                else
                    PushNull();
                StoreRegister(m_registers[name]);
                // Storing in a register leaves the value on the stack, so it has to be dropped
                // here.
                Emit(Action_Pop);
            }
            else
            {
                // The name goes on the stack before the value, the order Action_DefineLocal takes
                // them in.
                PushText(name);
                if (Accept("="))
                    Value(*Expression());
                else
                    PushNull();
                Emit(Action_DefineLocal);
            }
        } while (Accept(","));
        Expect(";");
    }

    // Writes a function record and its body right after it. m_registers is emptied on both sides
    // of the body, so one function's registers are not seen by the next or by code at the top.
    void Function()
    {
        ++m_at;
        const int line = Peek().line;
        const std::string name = Name();
        // Only at the top: the translator closes a body with END where the code after it starts.
        if (m_inFunction || m_depth != 1)
            throw ScriptError(line, m_inFunction ? "functions do not nest" : "a function is defined at the top of the script");
        Expect("(");
        std::vector<std::string> parameters;
        if (!Accept(")"))
        {
            do
                parameters.push_back(Name());
            while (Accept(","));
            Expect(")");
        }
        if (parameters.size() > k_maxRegisters)
            throw ScriptError(line, "a function has at most 30 parameters and locals");
        // Must come before the parameters are entered, because a register number is worked out
        // from the size of the map.
        m_registers.clear();
        for (const std::string& parameter : parameters)
        {
            if (m_registers.count(parameter) != 0)
                throw ScriptError(line, "the parameter '" + parameter + "' is named twice");
            m_registers[parameter] = uint8_t(k_firstRegister + m_registers.size());
        }
        // The record: name, parameter count, register count, flags, each parameter's register
        // and name, the body's size (patched once the body is written).
        std::vector<uint8_t> data;
        AppendText(data, name);
        AppendU16(data, uint16_t(parameters.size()));
        data.push_back(uint8_t(k_firstRegister + k_maxRegisters));
        AppendU16(data, 0);
        for (const std::string& parameter : parameters)
        {
            // A separate loop from the numbering: parameters are written in their declared order,
            // while the map would give them sorted by name.
            data.push_back(m_registers[parameter]);
            AppendText(data, parameter);
        }
        // Holds the place of the body size. It has to stay the last field of the record, as
        // sizeSlot is found by stepping back two bytes from the record's end.
        AppendU16(data, 0);
        Record(Action_DefineFunction2, data);
        const size_t sizeSlot = m_out.size() - 2;
        const size_t bodyStart = m_out.size();
        // Statement would accept a body without braces, so they are demanded here.
        if (!IsSymbol("{"))
            Fail("expected '{'" + Found());
        m_inFunction = true;
        Statement();
        m_inFunction = false;
        m_registers.clear();
        const size_t bodySize = m_out.size() - bodyStart;
        if (bodySize > 0xFFFF)
            throw ScriptError(line, "the function's body is longer than 65535 bytes");
        // Low byte first: a body of 300 bytes, 0x012C, is stored as 2C 01.
        m_out[sizeSlot] = uint8_t(bodySize);
        m_out[sizeSlot + 1] = uint8_t(bodySize >> 8);
    }

    // The branch action jumps when its value is true, so the condition is negated to jump over the
    // first part when it is false. An "else if" needs no handling of its own, as the else part is
    // just another statement.
    void If()
    {
        ++m_at;
        Expect("(");
        Value(*Expression());
        Expect(")");
        const int otherwise = NewLabel();
        Emit(Action_Not);
        Branch(Action_If, otherwise);
        Statement();
        if (IsWord("else"))
        {
            ++m_at;
            const int end = NewLabel();
            Branch(Action_Jump, end);
            Place(otherwise);
            Statement();
            Place(end);
        }
        else
            Place(otherwise);
    }

    void While()
    {
        ++m_at;
        const int top = NewLabel(), end = NewLabel();
        // Placed before the condition, so that the jump back at the end of the body tests it
        // again.
        Place(top);
        Expect("(");
        Value(*Expression());
        Expect(")");
        Emit(Action_Not);
        Branch(Action_If, end);
        Statement();
        Branch(Action_Jump, top);
        Place(end);
    }

    // The parts are written in source order: condition, step, body. Control runs through the
    // condition, jumps to the body, back to the step and from there to the condition. Without a
    // condition no exit branch is written, so only a return leaves the loop.
    void For()
    {
        ++m_at;
        Expect("(");
        // Variable takes the first ";" itself; the other path has to expect it.
        if (IsWord("var"))
            Variable();
        else
        {
            if (!IsSymbol(";"))
                Simple();
            Expect(";");
        }
        const int top = NewLabel(), end = NewLabel(), body = NewLabel(), step = NewLabel();
        Place(top);
        // An empty condition is recognised by the ";" coming straight away.
        if (!IsSymbol(";"))
        {
            Value(*Expression());
            Emit(Action_Not);
            Branch(Action_If, end);
        }
        Expect(";");
        // The step is written after the body: jump over it now, come back to it after the body.
        Branch(Action_Jump, body);
        Place(step);
        if (!IsSymbol(")"))
            Simple();
        Expect(")");
        Branch(Action_Jump, top);
        Place(body);
        Statement();
        Branch(Action_Jump, step);
        Place(end);
    }

    void Return()
    {
        const int line = Peek().line;
        ++m_at;
        // Checked before anything is written. A return without a value returns null.
        if (!m_inFunction)
            throw ScriptError(line, "return outside a function");
        if (IsSymbol(";"))
            PushNull();
        else
            Value(*Expression());
        Expect(";");
        Emit(Action_Return);
    }

    // An assignment, an increment or an expression whose value is dropped.
    void Simple()
    {
        const int line = Peek().line;
        // Parsed as a tree without writing code, since only the symbol after it tells whether it
        // is a value to read or a target to write.
        std::unique_ptr<Node> target = Expression();
        std::string op;
        for (const char* assignment : {"=", "+=", "-=", "++", "--"})
            if (IsSymbol(assignment))
                op = assignment;
        if (op.empty())
        {
            Value(*target);
            Emit(Action_Pop);
            return;
        }
        ++m_at;
        if (target->kind != Node_Name && target->kind != Node_Member)
            throw ScriptError(line, "only a name or a member takes a value");
        std::unique_ptr<Node> value;
        if (op == "=")
            value = Expression();
        else
        {
            // The short forms are rewritten as plain assignments: "x += 2" becomes x = x + 2, and
            // "x--" becomes x = x - 1. An object and key in the target are therefore written out
            // twice, once to read and once to store.
            auto binary = std::make_unique<Node>();
            binary->kind = Node_Binary;
            binary->line = line;
            binary->text = op[0] == '+' ? "+" : "-";
            // A copy is needed because the target is used both in the sum and in Assign, and a
            // node can have one owner only.
            binary->left = Copy(*target);
            if (op.size() == 2 && op[1] == '=')
                binary->right = Expression();
            else
            {
                binary->right = std::make_unique<Node>();
                binary->right->kind = Node_Number;
                binary->right->number = 1;
                binary->right->whole = true;
            }
            value = std::move(binary);
        }
        Assign(*target, *value);
    }

    // Copies the whole subtree, so that the result shares nothing with the original.
    static std::unique_ptr<Node> Copy(const Node& node)
    {
        auto copy = std::make_unique<Node>();
        copy->kind = node.kind;
        copy->line = node.line;
        copy->text = node.text;
        copy->number = node.number;
        copy->whole = node.whole;
        if (node.left)
            copy->left = Copy(*node.left);
        if (node.right)
            copy->right = Copy(*node.right);
        for (const auto& argument : node.arguments)
            copy->arguments.push_back(Copy(*argument));
        return copy;
    }

    // Writes the value and the store for a name or a member; Simple has already refused other
    // targets. Nothing is left on the stack afterwards, so an assignment is a statement and has no
    // value.
    void Assign(const Node& target, const Node& value)
    {
        if (target.kind == Node_Name)
        {
            const auto reg = m_registers.find(target.text);
            if (m_inFunction && reg != m_registers.end())
            {
                Value(value);
                StoreRegister(reg->second);
                Emit(Action_Pop);
                return;
            }
            PushText(target.text);
            Value(value);
            Emit(Action_SetVariable);
            return;
        }
        // Object, key, value: Action_SetMember takes them from the stack in this order.
        Value(*target.left);
        Key(target);
        Value(value);
        Emit(Action_SetMember);
    }

    // --- expressions, lowest precedence first
    std::unique_ptr<Node> Expression()
    {
        // Together with the guard in Unary, each pair of parentheses costs two levels of depth.
        DepthGuard guard(*this);
        return Logic(0);
    }

    // Level 0 is "||" and level 1 is "&&", which therefore binds tighter: "a || b && c" is a || (b
    // && c). The loop makes chains group from the left.
    std::unique_ptr<Node> Logic(int level)
    {
        static const char* const ops[] = {"||", "&&"};
        std::unique_ptr<Node> left = level == 1 ? Comparison() : Logic(1);
        while (IsSymbol(ops[level]))
        {
            auto node = std::make_unique<Node>();
            node->kind = Node_Logic;
            node->line = Peek().line;
            node->text = ops[level];
            ++m_at;
            node->left = std::move(left);
            node->right = level == 1 ? Comparison() : Logic(1);
            left = std::move(node);
        }
        return left;
    }

    std::unique_ptr<Node> Comparison() { return BinaryLevel(0); }

    // Levels: equality, order, sum, product, then unary.
    std::unique_ptr<Node> BinaryLevel(int level)
    {
        static const std::vector<std::vector<const char*>> levels = {
            {"==", "!="}, {"<=", ">=", "<", ">"}, {"+", "-"}, {"*", "/"}};
        if (level == int(levels.size()))
            return Unary();
        std::unique_ptr<Node> left = BinaryLevel(level + 1);
        while (true)
        {
            const char* found = nullptr;
            for (const char* op : levels[size_t(level)])
                if (IsSymbol(op))
                    found = op;
            if (found == nullptr)
                return left;
            auto node = std::make_unique<Node>();
            node->kind = Node_Binary;
            node->line = Peek().line;
            node->text = found;
            ++m_at;
            node->left = std::move(left);
            node->right = BinaryLevel(level + 1);
            left = std::move(node);
        }
    }

    std::unique_ptr<Node> Unary()
    {
        DepthGuard guard(*this);
        if (IsSymbol("-") || IsSymbol("!"))
        {
            auto node = std::make_unique<Node>();
            node->kind = Node_Unary;
            node->line = Peek().line;
            node->text = Peek().text;
            ++m_at;
            node->left = Unary();
            if (node->text == "-" && node->left->kind == Node_Number)
            {
                // Folds the sign into a literal, so "-5" is one pushed integer and no subtraction.
                // A literal beyond 2147483647 was not whole to begin with, so -2147483648 is
                // pushed as a double.
                node->left->number = -node->left->number;
                node->left->whole = node->left->whole && node->left->number >= -2147483648.0;
                return std::move(node->left);
            }
            return node;
        }
        return Postfix();
    }

    // Wraps the node again for each ".name", "[key]" or "(arguments)" that follows, so "a.b(1).c"
    // becomes the member c of a call of the member b of a.
    std::unique_ptr<Node> Postfix()
    {
        std::unique_ptr<Node> node = Primary();
        while (true)
        {
            const int line = Peek().line;
            if (Accept("."))
            {
                auto member = std::make_unique<Node>();
                member->kind = Node_Member;
                member->line = line;
                if (Peek().kind != Token_Name)
                    Fail("expected a member name" + Found());
                member->text = m_tokens[m_at++].text;
                member->left = std::move(node);
                node = std::move(member);
            }
            else if (Accept("["))
            {
                auto member = std::make_unique<Node>();
                member->kind = Node_Member;
                member->line = line;
                member->left = std::move(node);
                member->right = Expression();
                Expect("]");
                node = std::move(member);
            }
            else if (Accept("("))
            {
                // The call actions need a name, or an object and a key. "f()()" is refused, since
                // its callee is itself a call.
                if (node->kind != Node_Name && node->kind != Node_Member)
                    throw ScriptError(line, "only a name or a member can be called");
                auto call = std::make_unique<Node>();
                call->kind = Node_Call;
                call->line = line;
                call->left = std::move(node);
                if (!Accept(")"))
                {
                    do
                        call->arguments.push_back(Expression());
                    while (Accept(","));
                    Expect(")");
                }
                node = std::move(call);
            }
            else
                return node;
        }
    }

    std::unique_ptr<Node> Primary()
    {
        // The reference stays valid while m_at moves on, because the token list does not change
        // during parsing.
        const Token& token = Peek();
        auto node = std::make_unique<Node>();
        node->line = token.line;
        if (Accept("("))
        {
            // The inner tree replaces the node, so parentheses leave no trace beyond the shape of
            // the tree.
            node = Expression();
            Expect(")");
            return node;
        }
        if (token.kind == Token_Number)
        {
            node->kind = Node_Number;
            node->number = token.number;
            node->whole = token.whole;
        }
        else if (token.kind == Token_Text)
        {
            node->kind = Node_Text;
            node->text = token.text;
        }
        else if (token.kind == Token_Name && (token.text == "true" || token.text == "false"))
        {
            node->kind = Node_Bool;
            node->number = token.text == "true" ? 1 : 0;
        }
        else if (token.kind == Token_Name && token.text == "null")
            node->kind = Node_Null;
        else if (token.kind == Token_Name && token.text == "this")
            node->kind = Node_This;
        else if (token.kind == Token_Name && !IsKeyword(token.text))
        {
            node->kind = Node_Name;
            node->text = token.text;
        }
        else
            Fail("expected a value" + Found());
        ++m_at;
        return node;
    }

    // --- code
    void Value(const Node& node)
    {
        DepthGuard guard(*this);
        switch (node.kind)
        {
        case Node_Number:
            if (node.whole && node.number == std::floor(node.number))
                PushInteger(int32_t(node.number));
            else
                PushDouble(node.number);
            break;
        case Node_Text:
            PushText(node.text);
            break;
        case Node_Bool:
            PushBool(node.number != 0);
            break;
        case Node_Null:
            PushNull();
            break;
        case Node_This:
            // "this" is read as a variable by name, both inside and outside functions.
            PushText("this");
            Emit(Action_GetVariable);
            break;
        case Node_Name:
        {
            const auto reg = m_registers.find(node.text);
            // Only a name already declared in the function being compiled has a register; every
            // other name is looked up when the script runs.
            if (m_inFunction && reg != m_registers.end())
                PushRegister(reg->second);
            else
            {
                PushText(node.text);
                Emit(Action_GetVariable);
            }
            break;
        }
        case Node_Member:
            Value(*node.left);
            Key(node);
            Emit(Action_GetMember);
            break;
        case Node_Call:
        {
            // Arguments go on in reverse, so the first one ends up nearest the top. For "f(1, 2)"
            // the pushes are 2, 1, the count 2 and the name f.
            for (size_t i = node.arguments.size(); i-- > 0;)
                Value(*node.arguments[i]);
            PushInteger(int32_t(node.arguments.size()));
            const Node& callee = *node.left;
            if (callee.kind == Node_Name)
            {
                PushText(callee.text);
                Emit(Action_CallFunction);
            }
            else
            {
                Value(*callee.left);
                Key(callee);
                Emit(Action_CallMethod);
            }
            break;
        }
        case Node_Unary:
            if (node.text == "!")
            {
                Value(*node.left);
                Emit(Action_Not);
            }
            else
            {
                // There is no action for a negative, so -x is computed as 0 - x.
                PushInteger(0);
                Value(*node.left);
                Emit(Action_Subtract);
            }
            break;
        case Node_Binary:
        {
            Value(*node.left);
            Value(*node.right);
            const std::string& op = node.text;
            if (op == "+")
                Emit(Action_Add2);
            else if (op == "-")
                Emit(Action_Subtract);
            else if (op == "*")
                Emit(Action_Multiply);
            else if (op == "/")
                Emit(Action_Divide);
            else if (op == "==" || op == "!=")
            {
                Emit(Action_Equals2);
                if (op == "!=")
                    Emit(Action_Not);
            }
            else if (op == "<" || op == ">=")
            {
                Emit(Action_Less2);
                if (op == ">=")
                    Emit(Action_Not);
            }
            else
            {
                Emit(Action_Greater);
                if (op == "<=")
                    Emit(Action_Not);
            }
            break;
        }
        case Node_Logic:
        {
            // a && b: a; when a is false it is the value, else b is. a || b the other way.
            const int end = NewLabel();
            // The copy is used up by the branch and the original stays as the result. For "0 && b"
            // the negated copy is true, so the jump leaves 0 on the stack; for "1 && b" the 1 is
            // popped and b takes its place. The right side runs only when it is needed.
            Value(*node.left);
            Emit(Action_PushDuplicate);
            if (node.text == "&&")
                Emit(Action_Not);
            Branch(Action_If, end);
            Emit(Action_Pop);
            Value(*node.right);
            Place(end);
            break;
        }
        }
    }

    // The key of a member: its name, or its key expression.
    void Key(const Node& member)
    {
        if (member.right)
            Value(*member.right);
        else
            PushText(member.text);
    }

    void Emit(uint8_t action) { m_out.push_back(action); }
    // Writes a code, the length of its data with the low byte first, and the data. A pushed text
    // adds a type byte and a terminator, so it can have at most 65533 bytes.
    void Record(uint8_t action, const std::vector<uint8_t>& data)
    {
        if (data.size() > 0xFFFF)
            Fail("an action record is longer than 65535 bytes");
        m_out.push_back(action);
        m_out.push_back(uint8_t(data.size()));
        m_out.push_back(uint8_t(data.size() >> 8));
        m_out.insert(m_out.end(), data.begin(), data.end());
    }
    static void AppendU16(std::vector<uint8_t>& data, uint16_t value)
    {
        data.push_back(uint8_t(value));
        data.push_back(uint8_t(value >> 8));
    }
    static void AppendText(std::vector<uint8_t>& data, const std::string& text)
    {
        data.insert(data.end(), text.begin(), text.end());
        data.push_back(0);
    }
    // In this and the other push methods the first data byte gives the type of the value that
    // follows.
    void PushText(const std::string& text)
    {
        std::vector<uint8_t> data{0};
        AppendText(data, text);
        Record(Action_Push, data);
    }
    void PushInteger(int32_t value)
    {
        std::vector<uint8_t> data{7};
        for (int i = 0; i < 4; ++i)
            data.push_back(uint8_t(uint32_t(value) >> (8 * i)));
        Record(Action_Push, data);
    }
    void PushDouble(double value)
    {
        std::vector<uint8_t> data{6};
        uint8_t bytes[8];
        std::memcpy(bytes, &value, 8);
        data.insert(data.end(), bytes, bytes + 8);
        Record(Action_Push, data);
    }
    void PushBool(bool value) { Record(Action_Push, {5, uint8_t(value ? 1 : 0)}); }
    void PushNull() { Record(Action_Push, {2}); }
    void PushRegister(uint8_t reg) { Record(Action_Push, {4, reg}); }
    void StoreRegister(uint8_t reg) { Record(Action_StoreRegister, {reg}); }

    // A label is an index into m_labels. It may be branched to before it is placed, but must be
    // placed before Resolve runs.
    int NewLabel()
    {
        m_labels.push_back(SIZE_MAX);
        return int(m_labels.size() - 1);
    }
    void Place(int label) { m_labels[size_t(label)] = m_out.size(); }
    // Writes the branch with an offset of 0 and notes where its record ends, since offsets count
    // from there.
    void Branch(uint8_t action, int label)
    {
        Record(action, {0, 0});
        m_fixups.emplace_back(m_out.size(), label);
    }
    void Resolve()
    {
        for (const auto& fixup : m_fixups)
        {
            // "if (x) stop();" has its branch record end at byte 13 and the stop at 14, so the
            // offset is 1. "while (true) stop();" jumps back from byte 17 to 0, and -17 is stored
            // as EF FF.
            const int64_t offset = int64_t(m_labels[size_t(fixup.second)]) - int64_t(fixup.first);
            if (offset < -32768 || offset > 32767)
                throw ScriptError(Peek().line, "a branch spans more than 32 KB of actions");
            m_out[fixup.first - 2] = uint8_t(uint16_t(offset));
            m_out[fixup.first - 1] = uint8_t(uint16_t(offset) >> 8);
        }
    }

    std::vector<Token> m_tokens;
    size_t m_at = 0;
    int m_depth = 0;
    std::vector<uint8_t> m_out;
    std::vector<size_t> m_labels;
    std::vector<std::pair<size_t, int>> m_fixups;  // end of the branch record, label
    bool m_inFunction = false;
    // Names of the current function with their registers, filled as declarations are met. It is
    // empty while code at the top is compiled.
    std::map<std::string, uint8_t> m_registers;
};

// The debug output hook is a plain function without a context argument, so the receiving string is
// reached through this static. That allows one translation at a time.
std::string* s_translationMessages = nullptr;
void CollectMessage(const char* text)
{
    if (s_translationMessages != nullptr)
        *s_translationMessages += text;
}
}  // namespace

bool twuiScript_Compile(const std::string& source, std::vector<uint8_t>& actions, std::string& error)
{
    try
    {
        // The assignment happens only after a complete Run, so actions keeps its old content when
        // the script has an error.
        actions = Compiler(Tokenise(source)).Run();
        return true;
    }
    catch (const ScriptError& failure)
    {
        error = failure.what();
        return false;
    }
}

bool twuiScript_CompileToCode(const std::string& source, std::vector<uint8_t>& code, std::string& error)
{
    std::vector<uint8_t> actions;
    if (!twuiScript_Compile(source, actions, error))
        return false;
    std::string messages;
    s_translationMessages = &messages;
    // The previous output function is kept and put back right after the translation, while
    // messages is still alive.
    const qlnDebugOutputFunction previous = qlnSetDebugOutput(&CollectMessage);
    const bool translated = qlnTranslateActionStream(actions.data(), uint32_t(actions.size()), code,
                                                     0xFFFF);
    qlnSetDebugOutput(previous);
    s_translationMessages = nullptr;
    // Anything the translator reports counts as a failure, even when it returns true.
    if (!translated || !messages.empty())
    {
        // Drops the line breaks at the end, so the error reads as a single message.
        while (!messages.empty() && messages.back() == '\n')
            messages.pop_back();
        error = "the actions do not translate: " + messages;
        return false;
    }
    return true;
}
