#pragma once
// Visitors: an interface that a container or a query calls once per item, and the adapter that
// forwards each item to a member function together with one stored argument.

template <typename Result, typename Item>
class utlVisitor
{
public:
    virtual ~utlVisitor() = default;
    virtual Result Visit(Item item) = 0;
};

// Calls (object->*function)(item, argument) for each visited item and returns its answer.
template <typename Result, typename Class, typename Item, typename Arg>
class utlClassMemFun1ArgVisitor : public utlVisitor<Result, Item>
{
public:
    typedef Result (Class::*Function)(Item, Arg);

    utlClassMemFun1ArgVisitor(Class* object, Function function, Arg argument)
        : m_object(object), m_function(function), m_argument(argument)
    {
    }

    Result Visit(Item item) override { return (m_object->*m_function)(item, m_argument); }

private:
    Class* m_object;
    Function m_function;
    Arg m_argument;
};
