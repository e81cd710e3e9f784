#pragma once
// Signals and connections: a signal is the head of a singly linked list of connections, kept
// sorted by ascending priority; emitting calls every connection in list order. Connections
// are owned by their users and link into at most one signal at a time.

#include <cstdint>

#include "Tracing/CR_Log.h"

struct utlSignal;

typedef void (*utlSignalCallback)(void* object, void* argument);
typedef void (*utlSignalPlainCallback)(void* argument);

struct utlConnection
{
    void* object = nullptr;
    utlSignalCallback function = nullptr;          // called with (object, argument) when object is set
    utlSignalPlainCallback plainFunction = nullptr; // called with (argument) when object is null
    uint32_t userWord = 0;
    int32_t priority = 0;
    utlSignal* signal = nullptr;
    utlConnection* next = nullptr;

    bool IsConnected() const { return signal != nullptr; }
};

struct utlSignal
{
    utlConnection* head = nullptr;

    utlSignal() = default;
    utlSignal(const utlSignal&) = delete;
    utlSignal& operator=(const utlSignal&) = delete;
    ~utlSignal() { DisconnectAll(); }

    // Links the connection behind every connection of equal or lower priority. A connection
    // that is attached already is a fatal error and stays where it is.
    void Connect(utlConnection* connection, int32_t priority = 0)
    {
        if (connection->signal != nullptr)
        {
            crLog_Fatal("Connections can't be shared - disconnect this connection (%p) before reconnecting!",
                        static_cast<void*>(connection));
            return;
        }
        connection->priority = priority;
        utlConnection** link = &head;
        while (*link != nullptr && (*link)->priority <= priority)
            link = &(*link)->next;
        connection->next = *link;
        *link = connection;
        connection->signal = this;
    }

    // Nothing for a connection that is not attached to this signal.
    void Disconnect(utlConnection* connection)
    {
        if (connection->signal != this)
            return;
        for (utlConnection** link = &head; *link != nullptr; link = &(*link)->next)
        {
            if (*link == connection)
            {
                *link = connection->next;
                break;
            }
        }
        connection->next = nullptr;
        connection->signal = nullptr;
    }

    void DisconnectAll()
    {
        while (head != nullptr)
            Disconnect(head);
    }

    void Emit(void* argument) const
    {
        for (utlConnection* c = head; c != nullptr;)
        {
            utlConnection* next = c->next; // a callback may disconnect itself
            if (c->object != nullptr)
            {
                if (c->function != nullptr)
                    c->function(c->object, argument);
            }
            else if (c->plainFunction != nullptr)
                c->plainFunction(argument);
            c = next;
        }
    }
};
