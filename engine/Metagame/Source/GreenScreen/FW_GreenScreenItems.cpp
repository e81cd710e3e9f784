/*
 * Turns object definitions into menu items that show and change metavalues, database records and
 * attributes under a database root. A table binds definition names to creator functions, which
 * read members of the definition and build screens, menus, items and string operands. An item's
 * HandleInput changes data through a command's Execute or a slider's Write, then clears the menu's
 * output and reports, so the output shows the state after the change. Tables and records are
 * looked up by name at each use, and operands are evaluated when needed. Commands delete their
 * operands, and command lists and list sources delete their commands.
 */
#include "GreenScreen/FW_GreenScreenItems.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "Database/DB_Folder.h"
#include "Database/FW_Database.h"
#include "Database/FW_MetaValues.h"
#include "Database/FW_Table.h"

namespace
{
// LookUpField returns pointers to these texts. They have static storage, so a caller can go on
// using the pointer after the lookup has ended.
const char kInvalidTable[] = "ERROR : Invalid table name.";
const char kInvalidField[] = "ERROR : Invalid field name.";
const char kInvalidKey[] = "ERROR : Invalid primary type.";

// Report lines are cut at 4096 characters, composed messages at 1024.
constexpr size_t kReportLineSize = 4096;
constexpr size_t kMessageSize = 1024;

// The attribute makes the compiler check the values against the format. Parameters count from 1
// with the menu as the first, so the format is 2 and the values start at 3; change the numbers
// together with the parameter list.
void AppendLine(fwGreenScreenMenu& menu, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AppendLine(fwGreenScreenMenu& menu, const char* format, ...)
{
    char line[kReportLineSize];
    va_list arguments;
    va_start(arguments, format);
    // A long value shortens the line instead of overrunning the buffer: vsnprintf writes at most
    // 4095 characters here and then the terminator.
    vsnprintf(line, sizeof(line), format, arguments);
    va_end(arguments);
    menu.AppendOutputLine(line);
}

crString Message(const char* format, ...) __attribute__((format(printf, 1, 2)));
crString Message(const char* format, ...)
{
    char text[kMessageSize];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    return crString(text);
}

// Gives empty text when there is no fwMetaValues instance. A metavalue slider then reads 0, since
// atof finds no number in it.
const char* GetMetaValue(const crString& name)
{
    fwMetaValues* values = fwMetaValues::GetInstance();
    return values ? values->GetMetaValue(name.c_str()) : "";
}

// Without an fwMetaValues instance the value is dropped, and the caller isn't told.
void SetMetaValue(const crString& name, const char* value)
{
    if (fwMetaValues* values = fwMetaValues::GetInstance())
        values->SetMetaValue(name.c_str(), value);
}

// Gives null when there is no database set, so callers need one test for a missing database and a
// missing table.
fwTable* FindTable(const crString& name)
{
    fwDatabaseSet* set = fwDatabaseSet::GetInstance();
    return set ? set->FindTable(name.c_str()) : nullptr;
}

fwTable* FindTableForward(const crString& name)
{
    fwDatabaseSet* set = fwDatabaseSet::GetInstance();
    return set ? set->FindTableForward(name.c_str()) : nullptr;
}

// The record and field index a table, field name and key name; 0 when all are found,
// else the error text of the first that is missing.
const char* LookUpField(const crString& tableName, const crString& fieldName, const fwStringOperand* key,
                        fwRecordItem* record, uint32_t* field, crString* keyText = nullptr)
{
    fwTable* table = FindTable(tableName);
    if (!table)
        return kInvalidTable;
    *field = table->GetDataDefinition().FindField(fieldName.c_str());
    // The index is stored before this test, so after an error the caller's variable may hold
    // fwField_None. Use it only when the result is null.
    if (*field == fwField_None)
        return kInvalidField;
    // A null key is looked up as empty text. The key can itself be an fwRecordValueOperand, in
    // which case Evaluate enters this function again for another record before this lookup goes
    // on.
    crString evaluated = key ? key->Evaluate() : crString();
    *record = table->FindRecord(evaluated.c_str());
    if (!record->IsValid())
        return kInvalidKey;
    if (keyText)
        *keyText = evaluated;
    // Null for success lets callers put the call in an if condition and handle the failure inside
    // the branch.
    return nullptr;
}

utlObjectDefinition Member(const utlObjectDefinition& definition, const char* name)
{
    return definition.GetMember(name);
}

crString MemberText(const utlObjectDefinition& definition, const char* name)
{
    return definition.GetMember(name).GetValue();
}

float MemberFloat(const utlObjectDefinition& definition, const char* name)
{
    return definition.GetMember(name).GetFloat();
}

// Tests only the kind of item. A button whose command is null or was already taken passes too,
// which is why both AddChild methods check what TakeCommand returns. IsItem must come first,
// because the cast is valid only for an fwGreenScreenItem.
bool IsButtonWithCommand(utlObject* child)
{
    return fwGreenScreenItem::IsItem(child) &&
           static_cast<fwGreenScreenItem*>(child)->GetItemKind() == fwGreenScreenItem::kButton;
}
} // namespace

// ---------------------------------------------------------------------------
// Operands

crString fwMetaValueOperand::Evaluate() const { return crString(GetMetaValue(m_name)); }

// Tells where the value comes from, not what it is: for the name speed the text is
// MetaValue{speed}. The creators put it in messages composed at build time, before the value used
// at activation can be known.
crString fwMetaValueOperand::Describe() const { return Message("MetaValue{%s}", m_name.c_str()); }

// A failed lookup returns the error text as the operand's value, so a caller gets a string in both
// cases and has no separate sign of failure.
crString fwRecordValueOperand::Evaluate() const
{
    fwRecordItem record;
    uint32_t field = 0;
    if (const char* error = LookUpField(m_table, m_field, m_key, &record, &field))
        return crString(error);
    return record.GetStringField(field);
}

// Never returns null: the result is the operand the definition creates, a literal of the
// definition's own text when it creates no object, or a literal error text. Commands rely on this
// and use their operands without a null test. The caller owns the result.
fwStringOperand* fwStringOperand_Create(const utlObjectDefinition& definition)
{
    utlObject* object = definition.CreateObject();
    if (!object)
        return new fwLiteralOperand(definition.GetValue());
    if (fwStringOperand::IsStringOperand(object))
        return static_cast<fwStringOperand*>(object);
    // The object was created for this call and is not an operand, so it is freed here before the
    // error literal takes its place.
    delete object;
    return new fwLiteralOperand(crString("ERROR : Attribute does not equate to an fwStringOperand."));
}

// ---------------------------------------------------------------------------
// Commands

fwGreenScreenCommandList::~fwGreenScreenCommandList()
{
    // The list owns the commands given to Add. A command must sit in one list only, or it would be
    // deleted twice.
    for (fwGreenScreenCommand* command : m_commands)
        delete command;
}

void fwGreenScreenCommandList::Report(fwGreenScreenMenu& menu)
{
    for (fwGreenScreenCommand* command : m_commands)
        command->Report(menu);
}

// Commands run in list order, so a later one sees what an earlier one changed. One that can't do
// its work, such as a record action whose lookup fails, returns quietly and the rest still run.
void fwGreenScreenCommandList::Execute(fwGreenScreenMenu& menu)
{
    for (fwGreenScreenCommand* command : m_commands)
        command->Execute(menu);
}

namespace
{
// Text fixed at construction. The creators place it between an action and the report of the
// current value, so the output reads as the request followed by the result.
class fwGreenScreenMessage : public fwGreenScreenCommand
{
public:
    explicit fwGreenScreenMessage(const crString& text) : m_text(text) {}
    void Report(fwGreenScreenMenu& menu) override { menu.AppendOutputLine(m_text.c_str()); }

private:
    crString m_text;
};

class fwSetMetaValueAction : public fwGreenScreenCommand
{
public:
    // Takes ownership of the operand, which must not be null because Execute uses it unchecked.
    fwSetMetaValueAction(const crString& name, fwStringOperand* value) : m_name(name), m_value(value) {}
    ~fwSetMetaValueAction() override { delete m_value; }
    // The operand is evaluated at each activation, so a value that comes from a record or another
    // metavalue is the current one, not the one at build time.
    void Execute(fwGreenScreenMenu&) override { SetMetaValue(m_name, m_value->Evaluate().c_str()); }

private:
    crString m_name;
    fwStringOperand* m_value;
};

class fwMetaValueReport : public fwGreenScreenCommand
{
public:
    explicit fwMetaValueReport(const crString& name) : m_name(name) {}
    void Report(fwGreenScreenMenu& menu) override
    {
        AppendLine(menu, "Current Value Of MetaValue '%s' : '%s'.", m_name.c_str(), GetMetaValue(m_name));
    }

private:
    crString m_name;
};

class fwSetDBValueAction : public fwGreenScreenCommand
{
public:
    // Both texts are plain strings fixed when the button is built. Unlike the metavalue and record
    // actions, this one has no operand to evaluate later.
    fwSetDBValueAction(const crString& path, const crString& value) : m_path(path), m_value(value) {}
    void Execute(fwGreenScreenMenu& menu) override
    {
        fwGreenScreen* screen = menu.GetGreenScreen();
        // Does nothing when the menu has no screen or the screen has no database root. The
        // fwDBValueReport in the same button then shows an empty value.
        if (dbFolder* root = screen ? screen->GetDatabaseRoot() : nullptr)
            root->SetTextByPath(m_path.c_str(), m_value.c_str());
    }

private:
    crString m_path;
    crString m_value;
};

// The attribute's text through the green screen's database root; empty when unreadable.
void ReadAttribute(fwGreenScreenMenu& menu, const crString& path, char* buffer, size_t size)
{
    // Callers get a terminated string in every case: the buffer is emptied first, emptied again if
    // a failed read left part of a text, and its last byte is set to null. The size must be at
    // least 1, because the first and last bytes are written unconditionally.
    buffer[0] = 0;
    fwGreenScreen* screen = menu.GetGreenScreen();
    dbFolder* root = screen ? screen->GetDatabaseRoot() : nullptr;
    if (!root || !root->GetTextByPath(path.c_str(), buffer, size))
        buffer[0] = 0;
    buffer[size - 1] = 0;
}

class fwDBValueReport : public fwGreenScreenCommand
{
public:
    explicit fwDBValueReport(const crString& path) : m_path(path) {}
    void Report(fwGreenScreenMenu& menu) override
    {
        char text[256];
        ReadAttribute(menu, m_path, text, sizeof(text));
        AppendLine(menu, "Current DB Value of '%s' = '%s'.", m_path.c_str(), text);
    }

private:
    crString m_path;
};

class fwSetRecordValueAction : public fwGreenScreenCommand
{
public:
    // Takes ownership of both operands. The key must not be shared with the report in the same
    // button, since each command deletes its own.
    fwSetRecordValueAction(const crString& table, fwStringOperand* key, const crString& field, fwStringOperand* value)
        : m_table(table), m_key(key), m_field(field), m_value(value)
    {
    }
    ~fwSetRecordValueAction() override
    {
        delete m_key;
        delete m_value;
    }
    void Execute(fwGreenScreenMenu&) override
    {
        fwRecordItem record;
        uint32_t field = 0;
        // Nothing is written when the lookup fails. The fwRecordValueReport in the same button
        // repeats the lookup and prints the reason.
        if (LookUpField(m_table, m_field, m_key, &record, &field))
            return;
        record.SetFieldFromString(field, m_value->Evaluate().c_str());
    }

private:
    crString m_table;
    fwStringOperand* m_key;
    crString m_field;
    fwStringOperand* m_value;
};

class fwRecordValueReport : public fwGreenScreenCommand
{
public:
    fwRecordValueReport(const crString& table, fwStringOperand* key, const crString& field)
        : m_table(table), m_key(key), m_field(field)
    {
    }
    ~fwRecordValueReport() override { delete m_key; }
    void Report(fwGreenScreenMenu& menu) override
    {
        fwRecordItem record;
        uint32_t field = 0;
        if (const char* error = LookUpField(m_table, m_field, m_key, &record, &field))
        {
            menu.AppendOutputLine(error);
            return;
        }
        // The key is evaluated a second time for the label. The temporary string lives until the
        // end of the whole call, so its c_str() is still valid while the line is formatted.
        AppendLine(menu, "Current Value Of '%s[%s].%s' : '%s'.", m_table.c_str(), m_key->Evaluate().c_str(),
                   m_field.c_str(), record.GetText(field));
    }

private:
    crString m_table;
    fwStringOperand* m_key;
    crString m_field;
};

class fwSignalAction : public fwGreenScreenCommand
{
public:
    fwSignalAction(const crString& signal, fwStringOperand* parameter) : m_signal(signal), m_parameter(parameter) {}
    ~fwSignalAction() override { delete m_parameter; }
    void Execute(fwGreenScreenMenu& menu) override
    {
        if (fwGreenScreen* screen = menu.GetGreenScreen())
            screen->SendSignal(m_signal, m_parameter->Evaluate());
    }

private:
    crString m_signal;
    fwStringOperand* m_parameter;
};

// Sends a signal with the fixed name goto and the target as its parameter. The target is evaluated
// at activation, so it can come from a record or a metavalue.
class fwGotoAction : public fwGreenScreenCommand
{
public:
    explicit fwGotoAction(fwStringOperand* target) : m_target(target) {}
    ~fwGotoAction() override { delete m_target; }
    void Execute(fwGreenScreenMenu& menu) override
    {
        if (fwGreenScreen* screen = menu.GetGreenScreen())
            screen->SendSignal(crString("goto"), m_target->Evaluate());
    }

private:
    fwStringOperand* m_target;
};

class fwPushMenuAction : public fwGreenScreenCommand
{
public:
    explicit fwPushMenuAction(const crString& name) : m_name(name) {}
    void Execute(fwGreenScreenMenu& menu) override
    {
        if (fwGreenScreen* screen = menu.GetGreenScreen())
            screen->PushMenu(m_name);
    }

private:
    crString m_name;
};

class fwPopMenuAction : public fwGreenScreenCommand
{
public:
    void Execute(fwGreenScreenMenu& menu) override
    {
        if (fwGreenScreen* screen = menu.GetGreenScreen())
            screen->PopMenu();
    }
};

class fwExitAction : public fwGreenScreenCommand
{
public:
    void Execute(fwGreenScreenMenu& menu) override
    {
        if (fwGreenScreen* screen = menu.GetGreenScreen())
            screen->RequestExit();
    }
};

// Every field of the record the list's selected value names.
class fwRecordFieldsReport : public fwGreenScreenCommand
{
public:
    // Takes ownership of the key. The table is kept by name and found again at each report, so no
    // table pointer is held in between.
    fwRecordFieldsReport(const crString& table, fwReferenceOperand* key) : m_table(table), m_key(key) {}
    ~fwRecordFieldsReport() override { delete m_key; }
    void Report(fwGreenScreenMenu& menu) override
    {
        fwTable* table = FindTable(m_table);
        if (!table)
            return;
        fwRecordItem record = table->FindRecord(m_key->Evaluate().c_str());
        // A selected text that matches no record ends the report without a line; the list's other
        // handlers still report.
        if (!record.IsValid())
            return;
        const fwDataDefinition& definition = table->GetDataDefinition();
        for (uint32_t field = 0; field < definition.GetFieldCount(); ++field)
        {
            // Message composes the line, so the shorter limit of 1024 bytes applies here and not
            // the one AppendLine uses.
            crString line = Message("[%s] = '%s'", definition.GetField(field).m_name.c_str(),
                                    record.GetFieldAsText(field).c_str());
            menu.AppendOutputLine(line.c_str());
        }
    }

private:
    crString m_table;
    fwReferenceOperand* m_key;
};
} // namespace

// ---------------------------------------------------------------------------
// Buttons

maVector2D fwGreenScreenButton::Draw(const maVector2D& position)
{
    return fwGreenScreen_CallButtonHook(m_label, position, IsHighlighted());
}

bool fwGreenScreenButton::HandleInput(fwGreenScreenInput kind)
{
    if (kind != fwGreenScreenInput_Activate)
        return false;
    fwGreenScreenMenu* menu = GetMenu();
    if (m_command && menu)
    {
        // The order matters. Execute changes the data, ClearOutput drops the old lines, and Report
        // prints values read after the change. Reporting first would show the old value, and
        // clearing last would wipe the report.
        m_command->Execute(*menu);
        menu->ClearOutput();
        m_command->Report(*menu);
    }
    // Activate counts as handled even when the button has no command or no menu.
    return true;
}

// Reports without executing, so highlighting a button shows its current values and changes
// nothing. The output isn't cleared here.
void fwGreenScreenButton::OnHighlighted()
{
    if (m_command && GetMenu())
        m_command->Report(*GetMenu());
}

// Hands the command over to the caller, who must delete it or give it to an owner. Clearing
// m_command keeps this button from running or reporting a command that now belongs to another
// object.
fwGreenScreenCommand* fwGreenScreenButton::TakeCommand()
{
    fwGreenScreenCommand* command = m_command;
    m_command = nullptr;
    return command;
}

fwGreenScreenCommandListButton::fwGreenScreenCommandListButton(const crString& label)
    : fwGreenScreenButton(label, nullptr), m_list(new fwGreenScreenCommandList)
{
    // The base is constructed before m_list exists, so it first gets a null command and the list
    // is set here. Both pointers then name one object, and the base's input and highlight code
    // drives the whole list.
    m_command = m_list;
}

void fwGreenScreenCommandListButton::AddChild(utlObject* child, const crString&)
{
    // Once this button's own command has been taken, m_command is null and the list belongs to the
    // taker. The comparison stops later children from being added through the leftover m_list
    // pointer.
    if (IsButtonWithCommand(child) && m_command == m_list)
    {
        if (fwGreenScreenCommand* command = static_cast<fwGreenScreenButton*>(child)->TakeCommand())
            m_list->Add(command);
    }
    // A child serves only to carry its command. The emptied button is deleted, and so is a child
    // that isn't a button, because this method owns what it is given.
    delete child;
}

// ---------------------------------------------------------------------------
// Sliders

void fwGreenScreenSliderValue::Increase(fwGreenScreenMenu& menu)
{
    const float value = Read(menu);
    // The last step is shortened to land on the maximum: with a maximum of 1 and an increment of
    // 0.25, a value of 0.9 would become 1.15, so 1 is written.
    Write(menu, value + m_increment < m_maximum ? value + m_increment : m_maximum);
}

void fwGreenScreenSliderValue::Decrease(fwGreenScreenMenu& menu)
{
    const float value = Read(menu);
    // Mirrors Increase: with a minimum of 0 and an increment of 0.25, a value of 0.2 is not above
    // 0.25, so 0 is written instead of -0.05.
    Write(menu, value > m_minimum + m_increment ? value - m_increment : m_minimum);
}

float fwGreenScreenSliderValue::GetFraction(fwGreenScreenMenu& menu)
{
    // Equal limits have no range: the slider is drawn empty.
    const float range = m_maximum - m_minimum;
    if (range == 0.0f)
        return 0.0f;
    // The position of the value between the limits: 15 between 10 and 20 gives 5 / 10, or 0.5.
    return (Read(menu) - m_minimum) / range;
}

namespace
{
class fwMetaValueSliderValue : public fwGreenScreenSliderValue
{
public:
    fwMetaValueSliderValue(const crString& name, float minimum, float maximum, float increment)
        : fwGreenScreenSliderValue(minimum, maximum, increment), m_name(name)
    {
    }
    void Report(fwGreenScreenMenu& menu) override
    {
        AppendLine(menu, "MetaValue '%s' : '%f'", m_name.c_str(), double(Read(menu)));
    }

protected:
    // Metavalues are text, so the number is parsed at each read: 2.50000000 gives 2.5, and text
    // that doesn't start with a number gives 0.
    float Read(fwGreenScreenMenu&) override { return float(atof(GetMetaValue(m_name))); }
    void Write(fwGreenScreenMenu&, float value) override
    {
        char text[32];
        // Writes fixed notation with eight decimals, which Read can parse again: 0.25 is stored as
        // 0.25000000.
        snprintf(text, sizeof(text), "%0.8f", double(value));
        SetMetaValue(m_name, text);
    }

private:
    crString m_name;
};

class fwRecordValueSliderValue : public fwGreenScreenSliderValue
{
public:
    // Takes ownership of the key operand. It is evaluated at each read and write, so the slider
    // follows a key whose value changes.
    fwRecordValueSliderValue(const crString& table, fwStringOperand* key, const crString& field, float minimum,
                             float maximum, float increment)
        : fwGreenScreenSliderValue(minimum, maximum, increment), m_table(table), m_key(key), m_field(field)
    {
    }
    ~fwRecordValueSliderValue() override { delete m_key; }
    void Report(fwGreenScreenMenu& menu) override
    {
        AppendLine(menu, "DatabaseValue '%s[%s].%s' : '%f'", m_table.c_str(), m_key->Evaluate().c_str(),
                   m_field.c_str(), double(Read(menu)));
    }

protected:
    float Read(fwGreenScreenMenu&) override
    {
        fwRecordItem record;
        uint32_t field = 0;
        if (LookUpField(m_table, m_field, m_key, &record, &field))
            return 0.0f;
        // Only integer and float fields have a numeric value here. Any other type reads as 0, and
        // Write leaves such a field alone.
        switch (record.GetFieldType(field))
        {
        case fwFieldType_Integer:
            return float(record.GetInt(field));
        case fwFieldType_Float:
            return record.GetFloat(field);
        default:
            return 0.0f;
        }
    }
    void Write(fwGreenScreenMenu&, float value) override
    {
        fwRecordItem record;
        uint32_t field = 0;
        if (LookUpField(m_table, m_field, m_key, &record, &field))
            return;
        switch (record.GetFieldType(field))
        {
        case fwFieldType_Integer:
            // The cast drops the fraction, so 3.5 is stored as 3. The next step starts from the
            // stored 3.
            record.SetInt(field, int32_t(value));
            break;
        case fwFieldType_Float:
            record.SetFloat(field, value);
            break;
        default:
            break;
        }
    }

private:
    crString m_table;
    fwStringOperand* m_key;
    crString m_field;
};

class fwDBSliderValue : public fwGreenScreenSliderValue
{
public:
    fwDBSliderValue(const crString& path, float minimum, float maximum, float increment)
        : fwGreenScreenSliderValue(minimum, maximum, increment), m_path(path)
    {
    }
    void Report(fwGreenScreenMenu& menu) override
    {
        AppendLine(menu, "DatabaseValue '%s' : '%f'", m_path.c_str(), double(Read(menu)));
    }

protected:
    float Read(fwGreenScreenMenu& menu) override
    {
        char text[16];
        ReadAttribute(menu, m_path, text, sizeof(text));
        return float(atof(text));
    }
    void Write(fwGreenScreenMenu& menu, float value) override
    {
        char text[16];
        // Six decimals are kept, so 0.25 becomes 0.250000 and steps finer than 0.000001 are lost.
        // At most 15 characters fit.
        snprintf(text, sizeof(text), "%f", double(value));
        fwGreenScreen* screen = menu.GetGreenScreen();
        if (dbFolder* root = screen ? screen->GetDatabaseRoot() : nullptr)
            root->SetTextByPath(m_path.c_str(), text);
    }

private:
    crString m_path;
};
} // namespace

maVector2D fwGreenScreenSlider::Draw(const maVector2D& position)
{
    // Reading the value needs the menu, so a slider that has none is drawn empty.
    const float fraction = GetMenu() ? m_value->GetFraction(*GetMenu()) : 0.0f;
    return fwGreenScreen_CallSliderHook(m_label, position, IsHighlighted(), fraction);
}

bool fwGreenScreenSlider::HandleInput(fwGreenScreenInput kind)
{
    fwGreenScreenMenu* menu = GetMenu();
    // Input other than left and right is refused before anything is read, written or cleared.
    if (!menu || (kind != fwGreenScreenInput_Left && kind != fwGreenScreenInput_Right))
        return false;
    if (kind == fwGreenScreenInput_Left)
        m_value->Decrease(*menu);
    else
        m_value->Increase(*menu);
    // The report reads the value back after the write, so it shows what was stored: an integer
    // field moved to 3.5 is reported as 3.000000.
    menu->ClearOutput();
    m_value->Report(*menu);
    return true;
}

void fwGreenScreenSlider::OnHighlighted()
{
    if (GetMenu())
        m_value->Report(*GetMenu());
}

// ---------------------------------------------------------------------------
// Lists

fwTableListSource::~fwTableListSource()
{
    // The source owns its handlers, including the commands taken from child buttons, so nothing
    // else may delete them.
    for (fwGreenScreenCommand* handler : m_handlers)
        delete handler;
}

void fwTableListSource::Report(fwGreenScreenMenu& menu, uint32_t index)
{
    // The selected text must be set before the handlers run. They receive only the menu, not the
    // index, so they can't tell the row from their arguments.
    m_selected = GetItemText(index);
    for (fwGreenScreenCommand* handler : m_handlers)
        handler->Report(menu);
}

// Runs the handlers' actions for the row and doesn't touch the output itself.
// fwGreenScreenList::HandleInput follows it with ClearOutput and Report.
void fwTableListSource::Select(fwGreenScreenMenu& menu, uint32_t index)
{
    m_selected = GetItemText(index);
    for (fwGreenScreenCommand* handler : m_handlers)
        handler->Execute(menu);
}

uint32_t fwTableListSource::GetCount()
{
    fwTable* table = FindTableForward(m_table);
    // A missing table counts as one row, which gives the list a slot where GetItemText can show
    // its error text. An existing but empty table gives no rows.
    return table ? table->GetRecordCount() : 1;
}

crString fwTableListSource::GetItemText(uint32_t index)
{
    fwTable* table = FindTableForward(m_table);
    if (!table)
        return crString("ERROR : Can't find table.");
    // Slots past the end (an empty or shrunk table), removed records and tables without
    // a primary field give no text.
    const uint32_t field = table->GetDataDefinition().FindFirstPrimaryField();
    // The range test comes first, so IsRecordValid is asked only about slots inside the table.
    if (index >= table->GetRecordCount() || !table->IsRecordValid(index) || field == fwField_None)
        return crString();
    return table->GetConstRecordAt(index).GetFieldAsText(field);
}

maVector2D fwGreenScreenList::Draw(const maVector2D& position)
{
    // Each hook returns the position for the next call, so the rows follow the header and the
    // caller receives the position after the last row.
    maVector2D at = fwGreenScreen_CallListHeaderHook(m_label, position, IsHighlighted());
    for (uint32_t index = 0; index < m_source->GetCount(); ++index)
        at = fwGreenScreen_CallListEntryHook(m_source->GetItemText(index), at, IsHighlighted(), index == m_selected);
    return at;
}

bool fwGreenScreenList::HandleInput(fwGreenScreenInput kind)
{
    fwGreenScreenMenu* menu = GetMenu();
    if (!menu)
        return false;
    switch (kind)
    {
    case fwGreenScreenInput_Up:
        if (m_selected == 0)
            return false;
        --m_selected;
        break;
    case fwGreenScreenInput_Down:
        // Adding 1 to the selection, instead of subtracting 1 from the unsigned count, also works
        // for no rows: 0 + 1 >= 0 refuses the move. With three rows the selection stops at 2,
        // since 2 + 1 >= 3.
        if (m_selected + 1 >= m_source->GetCount())
            return false;
        ++m_selected;
        break;
    case fwGreenScreenInput_Activate:
        m_source->Select(*menu, m_selected);
        break;
    default:
        return false;
    }
    // Reached after a move or an activation. Refused input has already returned, so at either end
    // of the list the old output stays.
    menu->ClearOutput();
    m_source->Report(*menu, m_selected);
    return true;
}

void fwGreenScreenList::OnHighlighted()
{
    if (GetMenu())
        m_source->Report(*GetMenu(), m_selected);
}

namespace
{
// The list whose children the shared child factory is building now.
fwGreenScreenDatabaseList* s_buildingList = nullptr;

// One factory serves all database lists. It is created on first use and never deleted, so no
// destructor runs for it at program exit.
utlObjectFactory_Base& ListChildFactory()
{
    static utlObjectFactory_Base* factory = new utlObjectFactory_Base;
    return *factory;
}

// Creates the operand that stands for the selected row of the list being built. Outside the span
// from GetChildFactory to EndChildren there is no such list, and the result is null.
utlObject* CreateListResult(uint32_t, const utlObjectDefinition&)
{
    if (!s_buildingList)
        return nullptr;
    return new fwReferenceOperand(s_buildingList->GetSelectedValue(), crString("selected value"));
}
} // namespace

fwGreenScreenDatabaseList::fwGreenScreenDatabaseList(const crString& label, const crString& table)
    : fwGreenScreenList(label, nullptr), m_tableSource(new fwTableListSource(table)), m_recordReport(nullptr)
{
    // The base was constructed with a null source because the table source is created after it.
    // Both pointers must name the same object: the base draws and selects through m_source, while
    // this class adds handlers through m_tableSource.
    m_source = m_tableSource;
    m_recordReport =
        new fwRecordFieldsReport(table, new fwReferenceOperand(m_tableSource->GetSelectedValue(), crString("selected value")));
    // From here on the source owns the record report, so the destructor doesn't delete
    // m_recordReport separately.
    m_tableSource->AddHandler(m_recordReport);
}

// The source owns every handler, the record report and the child buttons' commands.
fwGreenScreenDatabaseList::~fwGreenScreenDatabaseList() { delete m_tableSource; }

// Moves a child button's command into the source's handlers, where it reports and executes for the
// selected row. The child is deleted in either case, and its label isn't used.
void fwGreenScreenDatabaseList::AddChild(utlObject* child, const crString&)
{
    if (IsButtonWithCommand(child))
    {
        if (fwGreenScreenCommand* command = static_cast<fwGreenScreenButton*>(child)->TakeCommand())
            m_tableSource->AddHandler(command);
    }
    delete child;
}

utlObjectFactory_Base* fwGreenScreenDatabaseList::GetChildFactory()
{
    // The factory's user value is 32 bits wide: the list being built is remembered here.
    utlObjectFactory_Base& factory = ListChildFactory();
    // The factory is shared, so it is cleared before the types are registered again. Children of
    // two lists must not be built at the same time, because a second call here replaces the types
    // and the current list of the first.
    factory.Clear();
    fwGreenScreen_RegisterTypes(factory);
    factory.RegisterType(crString("ListResult"), 1, CreateListResult, nullptr, nullptr);
    // Must be set before any child is created, because CreateListResult reads it. EndChildren sets
    // it back to null.
    s_buildingList = this;
    return &factory;
}

void fwGreenScreenDatabaseList::EndChildren(utlObjectFactory_Base* factory)
{
    if (factory)
        factory->Clear();
    s_buildingList = nullptr;
}

// ---------------------------------------------------------------------------
// Constructor types

namespace
{
utlObject* CreateGreenScreen(const utlObjectDefinition&) { return new fwGreenScreen; }

utlObject* CreateMenu(const utlObjectDefinition& definition) { return new fwGreenScreenMenu(definition.GetValue()); }

// The command list starts empty and is filled later through AddChild, with one command from each
// child button.
utlObject* CreateCommandList(const utlObjectDefinition& definition)
{
    return new fwGreenScreenCommandListButton(definition.GetName());
}

utlObject* CreateSetMetaValue(const utlObjectDefinition& definition)
{
    const crString name = MemberText(definition, "label");
    fwStringOperand* value = fwStringOperand_Create(Member(definition, "value"));
    fwGreenScreenCommandList* list = new fwGreenScreenCommandList;
    list->Add(new fwSetMetaValueAction(name, value));
    // The action already owns the operand, but it is still alive, so Describe can be called here.
    // The message holds that description, not an evaluated value.
    list->Add(new fwGreenScreenMessage(
        Message("Set Meta Value '%s' to '%s'.", name.c_str(), value->Describe().c_str())));
    list->Add(new fwMetaValueReport(name));
    return new fwGreenScreenButton(definition.GetName(), list);
}

utlObject* CreateSetDBValue(const utlObjectDefinition& definition)
{
    const crString path = MemberText(definition, "field");
    const crString value = MemberText(definition, "value");
    fwGreenScreenCommandList* list = new fwGreenScreenCommandList;
    list->Add(new fwSetDBValueAction(path, value));
    list->Add(new fwGreenScreenMessage(Message("Set DB Value '%s' to '%s'.", path.c_str(), value.c_str())));
    list->Add(new fwDBValueReport(path));
    return new fwGreenScreenButton(definition.GetName(), list);
}

utlObject* CreateSetDatabaseValue(const utlObjectDefinition& definition)
{
    const crString table = MemberText(definition, "table");
    const crString field = MemberText(definition, "field");
    fwStringOperand* key = fwStringOperand_Create(Member(definition, "primaryType"));
    fwStringOperand* value = fwStringOperand_Create(Member(definition, "value"));
    const crString message = Message("Set Database Value '%s[%s].%s' to '%s'.", table.c_str(), key->Describe().c_str(),
                                     field.c_str(), value->Describe().c_str());
    fwGreenScreenCommandList* list = new fwGreenScreenCommandList;
    list->Add(new fwSetRecordValueAction(table, key, field, value));
    list->Add(new fwGreenScreenMessage(message));
    // The key operand is created a second time from the same member. The action and the report
    // each delete their own key, so sharing one would free it twice.
    list->Add(new fwRecordValueReport(table, fwStringOperand_Create(Member(definition, "primaryType")), field));
    return new fwGreenScreenButton(definition.GetName(), list);
}

utlObject* CreateSignalFlowNode(const utlObjectDefinition& definition)
{
    return new fwGreenScreenButton(definition.GetName(),
                                   new fwSignalAction(MemberText(definition, "signal"),
                                                      fwStringOperand_Create(Member(definition, "parameter"))));
}

utlObject* CreateGotoFlowNode(const utlObjectDefinition& definition)
{
    // The definition itself, not a named member, supplies the target operand.
    return new fwGreenScreenButton(definition.GetName(), new fwGotoAction(fwStringOperand_Create(definition)));
}

utlObject* CreatePushMenu(const utlObjectDefinition& definition)
{
    return new fwGreenScreenButton(definition.GetName(), new fwPushMenuAction(definition.GetValue()));
}

utlObject* CreatePopMenu(const utlObjectDefinition& definition)
{
    return new fwGreenScreenButton(definition.GetName(), new fwPopMenuAction);
}

utlObject* CreateExitGreenScreen(const utlObjectDefinition& definition)
{
    return new fwGreenScreenButton(definition.GetName(), new fwExitAction);
}

utlObject* CreateMetaValueSlider(const utlObjectDefinition& definition)
{
    const float increment = MemberFloat(definition, "increment");
    const float maximum = MemberFloat(definition, "max");
    const float minimum = MemberFloat(definition, "min");
    return new fwGreenScreenSlider(definition.GetName(), new fwMetaValueSliderValue(MemberText(definition, "label"),
                                                                                    minimum, maximum, increment));
}

utlObject* CreateDatabaseValueSlider(const utlObjectDefinition& definition)
{
    const float increment = MemberFloat(definition, "increment");
    const float maximum = MemberFloat(definition, "max");
    const float minimum = MemberFloat(definition, "min");
    const crString field = MemberText(definition, "field");
    fwStringOperand* key = fwStringOperand_Create(Member(definition, "primaryType"));
    const crString table = MemberText(definition, "table");
    return new fwGreenScreenSlider(definition.GetName(),
                                   new fwRecordValueSliderValue(table, key, field, minimum, maximum, increment));
}

utlObject* CreateDBSlider(const utlObjectDefinition& definition)
{
    const float increment = MemberFloat(definition, "increment");
    const float maximum = MemberFloat(definition, "max");
    const float minimum = MemberFloat(definition, "min");
    return new fwGreenScreenSlider(definition.GetName(),
                                   new fwDBSliderValue(MemberText(definition, "field"), minimum, maximum, increment));
}

utlObject* CreateDatabaseList(const utlObjectDefinition& definition)
{
    return new fwGreenScreenDatabaseList(definition.GetName(), MemberText(definition, "table"));
}

// The string types are registered beside the items so that a member such as value or primaryType
// can create an operand object. fwStringOperand_Create then uses that object instead of literal
// text.
utlObject* CreateMetaValueString(const utlObjectDefinition& definition)
{
    return new fwMetaValueOperand(definition.GetValue());
}

utlObject* CreateDatabaseValueString(const utlObjectDefinition& definition)
{
    const crString table = MemberText(definition, "table");
    fwStringOperand* key = fwStringOperand_Create(Member(definition, "primaryType"));
    return new fwRecordValueOperand(table, key, MemberText(definition, "field"));
}

struct TypeEntry
{
    const char* name;
    utlObjectCreateFunction create;
};

// Registration and removal both walk this table, so a new type needs a creator and one row here.
// The name is the text a definition uses for the type.
const TypeEntry kTypes[] = {
    {"fwGreenScreen", CreateGreenScreen},
    {"fwGreenScreenMenu", CreateMenu},
    {"CommandList", CreateCommandList},
    {"SetMetaValue", CreateSetMetaValue},
    {"SetDBValue", CreateSetDBValue},
    {"MetaValueSlider", CreateMetaValueSlider},
    {"SetDatabaseValue", CreateSetDatabaseValue},
    {"DatabaseValueSlider", CreateDatabaseValueSlider},
    {"DBSlider", CreateDBSlider},
    {"SignalFlowNode", CreateSignalFlowNode},
    {"GotoFlowNode", CreateGotoFlowNode},
    {"PushMenu", CreatePushMenu},
    {"PopMenu", CreatePopMenu},
    {"ExitGreenScreen", CreateExitGreenScreen},
    {"DatabaseList", CreateDatabaseList},
    {"MetaValueString", CreateMetaValueString},
    {"DatabaseValueString", CreateDatabaseValueString},
};
} // namespace

// Also called by the database list for its child factory, so a type added to the table becomes
// available to a list's children too.
void fwGreenScreen_RegisterTypes(utlObjectFactory_Base& factory)
{
    for (const TypeEntry& type : kTypes)
        factory.RegisterType(crString(type.name), type.create, nullptr);
}

void fwGreenScreen_UnregisterTypes(utlObjectFactory_Base& factory)
{
    for (const TypeEntry& type : kTypes)
        factory.UnregisterType(crString(type.name));
}
