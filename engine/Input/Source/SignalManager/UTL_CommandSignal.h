#pragma once
// Named command signals with prioritised handler lists.
//
// An owner publishes signals under name indices (ctlSignalName_GetIndex); each signal has a
// heap cell, its head, that points at the first connection of its handler list. Connection
// records are intrusive: their owner allocates and frees them, a list never owns them. Lists are
// kept in ascending priority; equal priorities stay in the order they were linked.

#include <climits>
#include <cstdint>
#include <vector>

#include "String/CR_String.h"

// Reports (fatal) a connection that is linked already; the address is printed whole.
void utlSignalConnection_ReportShared(const void* connection);

template <class Arg>
struct utlSignalHead;

template <class Arg>
struct utlSignalConnection
{
    // A handler bound to an object: the thunk receives the object.
    typedef bool (*Method)(void* object, Arg argument);
    typedef bool (*Function)(Arg argument);

    void* object = nullptr;
    Method method = nullptr;
    Function function = nullptr;
    utlSignalHead<Arg>* head = nullptr;
    utlSignalConnection* next = nullptr;
    utlSignalConnection* previous = nullptr;
    int32_t priority = INT32_MAX;

    utlSignalConnection() = default;
    ~utlSignalConnection() { Disconnect(); }
    utlSignalConnection(const utlSignalConnection&) = delete;
    utlSignalConnection& operator=(const utlSignalConnection&) = delete;

    bool IsLinked() const { return head != nullptr; }
    int32_t GetPriority() const { return priority; }

    // Method when bound to an object, else the function; false when there is neither.
    bool Call(Arg argument) const
    {
        if (object != nullptr)
            return method != nullptr && method(object, argument);
        return function != nullptr && function(argument);
    }

    // Inserts the record into the head's list after every record of smaller or equal priority.
    void Link(utlSignalHead<Arg>* signal)
    {
        head = signal;
        utlSignalConnection* walk = signal->first;
        if (walk == nullptr || walk->priority > priority)
        {
            next = walk;
            previous = nullptr;
            if (walk != nullptr)
                walk->previous = this;
            signal->first = this;
            return;
        }
        while (walk->next != nullptr && walk->next->priority <= priority)
            walk = walk->next;
        next = walk->next;
        previous = walk;
        if (next != nullptr)
            next->previous = this;
        walk->next = this;
    }

    void Disconnect()
    {
        if (head == nullptr)
            return;
        if (head->first == this)
            head->first = next;
        if (previous != nullptr)
            previous->next = next;
        if (next != nullptr)
            next->previous = previous;
        head = nullptr;
        next = nullptr;
        previous = nullptr;
    }

    // A linked record moves to the place of its new priority.
    void SetPriority(int32_t newPriority)
    {
        priority = newPriority;
        if (head == nullptr)
            return;
        utlSignalHead<Arg>* signal = head;
        Disconnect();
        Link(signal);
    }

    // Binds and links the record; a record that is linked already is a fatal error.
    bool Bind(utlSignalHead<Arg>* signal, void* boundObject, Method boundMethod, Function boundFunction)
    {
        if (head != nullptr)
        {
            utlSignalConnection_ReportShared(this);
            return false;
        }
        object = boundObject;
        method = boundMethod;
        function = boundFunction;
        Link(signal);
        return true;
    }
};

template <class Arg>
struct utlSignalHead
{
    utlSignalConnection<Arg>* first = nullptr;

    bool IsEmpty() const { return first == nullptr; }

    // Every record, in list order, until one consumes the argument: that stops the walk (true).
    // Records after a first one that does not consume are all called; the result is then false.
    bool Send(Arg argument) const
    {
        const utlSignalConnection<Arg>* connection = first;
        if (connection == nullptr)
            return false;
        if (connection->Call(argument))
            return true;
        for (connection = connection->next; connection != nullptr; connection = connection->next)
            connection->Call(argument);
        return false;
    }

    // Every record whatever the results; the first record's result.
    bool Broadcast(Arg argument) const
    {
        const utlSignalConnection<Arg>* connection = first;
        if (connection == nullptr)
            return false;
        const bool result = connection->Call(argument);
        for (connection = connection->next; connection != nullptr; connection = connection->next)
            connection->Call(argument);
        return result;
    }

    // Unlinks every record still in the list (their owners keep them).
    void UnlinkAll()
    {
        while (first != nullptr)
            first->Disconnect();
    }
};

// The thunk that calls a member function of T through an untyped object pointer.
template <class T, class Arg, bool (T::*Member)(Arg)>
bool utlSignalMethod(void* object, Arg argument)
{
    return (static_cast<T*>(object)->*Member)(argument);
}

// The published signals of an owner: entries are appended and never reordered, and the heads
// they created are freed with the interface.
template <class Owner, class Arg>
class utlCommandSignalInterface
{
public:
    typedef utlSignalHead<Arg> Head;
    typedef utlSignalConnection<Arg> Connection;

    struct Entry
    {
        int32_t nameIndex;
        Head* head;
    };

    utlCommandSignalInterface() = default;
    virtual ~utlCommandSignalInterface()
    {
        for (Entry& entry : m_signals)
        {
            // Records of other owners stay allocated but no longer point at the freed head.
            entry.head->UnlinkAll();
            delete entry.head;
        }
    }
    utlCommandSignalInterface(const utlCommandSignalInterface&) = delete;
    utlCommandSignalInterface& operator=(const utlCommandSignalInterface&) = delete;

    // Publishes a new, empty head under the index.
    Head* AddSignal(int32_t nameIndex)
    {
        Head* head = new Head();
        m_signals.push_back(Entry{nameIndex, head});
        return head;
    }

    // The head of the first entry published under the index; null when none.
    Head* FindSignalHead(int32_t nameIndex) const
    {
        for (const Entry& entry : m_signals)
            if (entry.nameIndex == nameIndex)
                return entry.head;
        return nullptr;
    }

    bool OwnsHead(const Head* head) const
    {
        for (const Entry& entry : m_signals)
            if (entry.head == head)
                return true;
        return false;
    }

    // Links the record to the signal published under the index. An index nobody published leaves
    // the record unlinked, silently; a record that is linked already is a fatal error.
    bool Connect(int32_t nameIndex, void* object, typename Connection::Method method,
                 typename Connection::Function function, Connection* connection)
    {
        Head* head = FindSignalHead(nameIndex);
        if (head == nullptr || connection == nullptr)
            return false;
        return connection->Bind(head, object, method, function);
    }

    const std::vector<Entry>& GetSignals() const { return m_signals; }

private:
    std::vector<Entry> m_signals;
};
