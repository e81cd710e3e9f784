/*
 * Declares the parts that green-screen menu items are built from: text operands, commands, and the
 * button, slider and list items that use them. An item passes its work on through a pointer it
 * holds: a button to a command, a slider to a value object, a list to a source. New behaviour can
 * therefore come from deriving from those three interfaces while the items stay as they are.
 * Commands, slider values and list sources receive the menu as an argument of the call. Operands
 * and commands travel as plain pointers, so who deletes them is settled by the constructor that
 * takes them.
 */
#pragma once
// Green-screen string operands, commands and the item types built from definitions.

#include <cstdint>
#include <vector>

#include "GreenScreen/FW_GreenScreen.h"

// A text given in the definition or computed each time it is read.
class fwStringOperand : public utlObject
{
public:
    // Runs for each derived operand too, so they all carry this kind without setting it
    // themselves.
    fwStringOperand() { SetKind(fwObjectKind_StringOperand); }
    // Lets code holding a plain utlObject find out whether it may be treated as a string operand;
    // null gives false.
    static bool IsStringOperand(const utlObject* object)
    {
        return object && object->GetKind() == fwObjectKind_StringOperand;
    }
    virtual crString Evaluate() const = 0;
    // The text to show for the operand itself. By default it is the current value; an operand
    // whose source says more than its value overrides it, as fwReferenceOperand does with its
    // name.
    virtual crString Describe() const { return Evaluate(); }
};

class fwLiteralOperand : public fwStringOperand
{
public:
    explicit fwLiteralOperand(const crString& text) : m_text(text) {}
    crString Evaluate() const override { return m_text; }

private:
    crString m_text;
};

class fwMetaValueOperand : public fwStringOperand
{
public:
    explicit fwMetaValueOperand(const crString& name) : m_name(name) {}
    crString Evaluate() const override;
    crString Describe() const override;

private:
    crString m_name;
};

class fwRecordValueOperand : public fwStringOperand
{
public:
    // Takes ownership of key, which the destructor deletes, so it must come from new and have no
    // other owner. The key is itself an operand and can be a literal or a computed text.
    fwRecordValueOperand(const crString& table, fwStringOperand* key, const crString& field)
        : m_table(table), m_key(key), m_field(field)
    {
    }
    ~fwRecordValueOperand() override { delete m_key; }
    crString Evaluate() const override;

private:
    crString m_table;
    fwStringOperand* m_key;
    crString m_field;
};

// Reads a text that lives elsewhere. Evaluate follows the pointer at each call, so a later change
// to that text shows up without rebuilding the operand.
class fwReferenceOperand : public fwStringOperand
{
public:
    fwReferenceOperand(const crString* text, const crString& name) : m_text(text), m_name(name) {}
    crString Evaluate() const override { return *m_text; }
    crString Describe() const override { return m_name; }

private:
    // Borrowed, not copied or deleted: it must not be null and must outlive this operand.
    const crString* m_text;
    crString m_name;
};

// The operand a definition gives: an operand element, else a literal of its value.
fwStringOperand* fwStringOperand_Create(const utlObjectDefinition& definition);

// What a button does: Execute acts, Report writes lines into the menu's output.
class fwGreenScreenCommand
{
public:
    // Both actions default to doing nothing, so a command overrides just the one it needs and
    // callers may call either.
    virtual void Report(fwGreenScreenMenu&) {}
    virtual void Execute(fwGreenScreenMenu&) {}
    virtual ~fwGreenScreenCommand() {}
};

class fwGreenScreenCommandList : public fwGreenScreenCommand
{
public:
    ~fwGreenScreenCommandList() override;
    void Report(fwGreenScreenMenu& menu) override;
    void Execute(fwGreenScreenMenu& menu) override;
    // Appends without looking for duplicates: a command added twice is held twice.
    void Add(fwGreenScreenCommand* command) { m_commands.push_back(command); }
    size_t GetCount() const { return m_commands.size(); }

private:
    std::vector<fwGreenScreenCommand*, memPoolSTLAllocator<fwGreenScreenCommand*>> m_commands;
};

class fwGreenScreenButton : public fwGreenScreenItem
{
public:
    // The button owns the command from here on and deletes it in its destructor.
    fwGreenScreenButton(const crString& label, fwGreenScreenCommand* command)
        : fwGreenScreenItem(kButton), m_label(label), m_command(command)
    {
    }
    ~fwGreenScreenButton() override { delete m_command; }

    maVector2D Draw(const maVector2D& position) override;
    bool HandleInput(fwGreenScreenInput kind) override;
    void OnHighlighted() override;

    const crString& GetLabel() const { return m_label; }
    // Hands the command to the caller; the button is left without one.
    fwGreenScreenCommand* TakeCommand();

protected:
    crString m_label;
    // Null once the command has been taken, which the destructor's delete accepts.
    fwGreenScreenCommand* m_command;
};

// Runs the commands of its child buttons in document order.
class fwGreenScreenCommandListButton : public fwGreenScreenButton
{
public:
    explicit fwGreenScreenCommandListButton(const crString& label);
    void AddChild(utlObject* child, const crString& name) override;

private:
    fwGreenScreenCommandList* m_list;
};

// Holds the range and step of a slider, while Read and Write leave it to the derived class where
// the number is kept. The limits are stored exactly as passed in.
class fwGreenScreenSliderValue
{
public:
    fwGreenScreenSliderValue(float minimum, float maximum, float increment)
        : m_minimum(minimum), m_maximum(maximum), m_increment(increment)
    {
    }
    virtual ~fwGreenScreenSliderValue() {}
    virtual void Report(fwGreenScreenMenu& menu) = 0;
    void Increase(fwGreenScreenMenu& menu);
    void Decrease(fwGreenScreenMenu& menu);
    float GetFraction(fwGreenScreenMenu& menu);

protected:
    virtual float Read(fwGreenScreenMenu& menu) = 0;
    virtual void Write(fwGreenScreenMenu& menu, float value) = 0;

    float m_minimum;
    float m_maximum;
    float m_increment;
};

class fwGreenScreenSlider : public fwGreenScreenItem
{
public:
    // The slider owns the value object and deletes it in its destructor.
    fwGreenScreenSlider(const crString& label, fwGreenScreenSliderValue* value)
        : fwGreenScreenItem(kSlider), m_label(label), m_value(value)
    {
    }
    ~fwGreenScreenSlider() override { delete m_value; }
    maVector2D Draw(const maVector2D& position) override;
    bool HandleInput(fwGreenScreenInput kind) override;
    void OnHighlighted() override;

private:
    crString m_label;
    fwGreenScreenSliderValue* m_value;
};

// Supplies the rows of a list by index, so that the list item needs no knowledge of where they
// come from.
class fwGreenScreenListSource
{
public:
    virtual ~fwGreenScreenListSource() {}
    virtual void Report(fwGreenScreenMenu& menu, uint32_t index) = 0;
    virtual void Select(fwGreenScreenMenu& menu, uint32_t index) = 0;
    virtual uint32_t GetCount() = 0;
    virtual crString GetItemText(uint32_t index) = 0;
};

class fwTableListSource : public fwGreenScreenListSource
{
public:
    explicit fwTableListSource(const crString& table) : m_table(table) {}
    ~fwTableListSource() override;
    void Report(fwGreenScreenMenu& menu, uint32_t index) override;
    void Select(fwGreenScreenMenu& menu, uint32_t index) override;
    uint32_t GetCount() override;
    crString GetItemText(uint32_t index) override;
    void AddHandler(fwGreenScreenCommand* command) { m_handlers.push_back(command); }
    // Gives the address of the member rather than a copy, so a fwReferenceOperand built on it sees
    // the current selection each time it is read. The address is good only while this source
    // exists.
    const crString* GetSelectedValue() const { return &m_selected; }

private:
    crString m_table;
    crString m_selected;
    std::vector<fwGreenScreenCommand*, memPoolSTLAllocator<fwGreenScreenCommand*>> m_handlers;
};

class fwGreenScreenList : public fwGreenScreenItem
{
public:
    // The cursor starts at 0 even when the source has no rows, so an index of 0 does not prove
    // that a row exists.
    fwGreenScreenList(const crString& label, fwGreenScreenListSource* source)
        : fwGreenScreenItem(kList), m_label(label), m_source(source), m_selected(0)
    {
    }
    maVector2D Draw(const maVector2D& position) override;
    bool HandleInput(fwGreenScreenInput kind) override;
    void OnHighlighted() override;
    uint32_t GetSelectedIndex() const { return m_selected; }

protected:
    crString m_label;
    fwGreenScreenListSource* m_source;
    uint32_t m_selected;
};

// The records of a table, with a report of the record under the cursor.
class fwGreenScreenDatabaseList : public fwGreenScreenList
{
public:
    fwGreenScreenDatabaseList(const crString& label, const crString& table);
    ~fwGreenScreenDatabaseList() override;
    void AddChild(utlObject* child, const crString& name) override;
    utlObjectFactory_Base* GetChildFactory() override;
    void EndChildren(utlObjectFactory_Base* factory) override;
    const crString* GetSelectedValue() const { return m_tableSource->GetSelectedValue(); }

private:
    // Kept with its full type because GetSelectedValue is not part of fwGreenScreenListSource and
    // cannot be reached through m_source.
    fwTableListSource* m_tableSource;
    fwGreenScreenCommand* m_recordReport;
};
