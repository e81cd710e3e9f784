#pragma once
// A callback with one pointer argument: an object with a member function, or a plain function.
// Calling an empty delegate does nothing. Two delegates are equal when all three members are.

template <class Argument>
struct crDelegate
{
    using Member = void (*)(void* object, Argument* argument);
    using Function = void (*)(Argument* argument);

    void* object = nullptr;
    Member member = nullptr;
    Function function = nullptr;

    crDelegate() = default;
    explicit crDelegate(Function plain) : function(plain) {}

    // A member function of an object; the method is bound at compile time.
    template <class Object, void (Object::*Method)(Argument*)>
    static crDelegate FromMember(Object* target)
    {
        crDelegate delegate;
        delegate.object = target;
        delegate.member = [](void* self, Argument* argument) { (static_cast<Object*>(self)->*Method)(argument); };
        return delegate;
    }

    bool IsEmpty() const { return object == nullptr && function == nullptr; }
    void Clear() { *this = crDelegate(); }

    void operator()(Argument* argument) const
    {
        if (object != nullptr)
        {
            if (member != nullptr)
                member(object, argument);
        }
        else if (function != nullptr)
            function(argument);
    }

    bool operator==(const crDelegate& other) const
    {
        return object == other.object && member == other.member && function == other.function;
    }
};
