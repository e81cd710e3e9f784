#pragma once
// Writes and reads objects of a class hierarchy polymorphically: the adapter of a hierarchy puts
// the object's type (of type Key) before its fields and makes the right class when it reads.

#include "kit/Core/MemoryManager.h"

namespace Ostrel
{
class ByteStream;

template <class Object, class Key>
class AnyObjectAdapter : public RootObject
{
public:
    virtual ~AnyObjectAdapter() = default;
    virtual bool Write(ByteStream& stream, const Object& object) = 0;
    // The new object (the caller's) or null.
    virtual bool Read(ByteStream& stream, Object*& object) = 0;
};
}  // namespace Ostrel
