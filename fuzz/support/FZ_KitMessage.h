#pragma once
// What the kit's call fuzz targets share: the input's bytes as a message body the way the broker
// hands one on, and the gathering kinds every gathering reader knows.

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Data/Message.h"
#include "kit/Services/Base/AnyGatheringAdapter.h"

// A new message of the bytes behind their 32-bit length field; the caller deletes it.
inline Ostrel::Message* fzKitBody(const uint8_t* bytes, size_t count)
{
    const uint32_t length = uint32_t(count);
    Ostrel::Buffer* buffer = new Ostrel::Buffer(length + 4);
    const uint8_t header[4] = {uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16), uint8_t(length >> 24)};
    buffer->WriteAt(header, 4, -1);
    buffer->WriteAt(bytes, length, -1);
    Ostrel::Message* message = new Ostrel::Message(buffer);
    buffer->Release();
    return message;
}

// The gathering adapter taken for the process with the two base kinds and the target's own.
inline void fzKitGatheringKinds(std::initializer_list<Ostrel::Gathering*> kinds)
{
    Ostrel::AnyGatheringAdapter& adapter = Ostrel::AnyGatheringAdapter::GetStatic();
    adapter.AcquireAdapter();
    adapter.RegisterPrototype(new Ostrel::Gathering());
    adapter.RegisterPrototype(new Ostrel::DynamicGathering());
    for (Ostrel::Gathering* kind : kinds)
        adapter.RegisterPrototype(kind);
}
