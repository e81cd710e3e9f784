/*
 * Wraps the GCC and Clang atomic builtins for signed and unsigned 32-bit values that threads
 * share. The operations that write return the value held before them, so a caller that needs the
 * new count adds or subtracts one itself. Reads are acquire loads, and the functions keep no state
 * and need no order of calls.
 */
#pragma once
// Interlocked operations on 32-bit values; each is a full barrier.

#include <cstdint>

inline int32_t syAtomic_Increment(volatile int32_t* address)
{
    return __atomic_fetch_add(address, 1, __ATOMIC_SEQ_CST);
}

inline int32_t syAtomic_Decrement(volatile int32_t* address)
{
    return __atomic_fetch_sub(address, 1, __ATOMIC_SEQ_CST);
}

inline int32_t syAtomic_Exchange(volatile int32_t* address, int32_t value)
{
    return __atomic_exchange_n(address, value, __ATOMIC_SEQ_CST);
}

// Stores value only when *address equals comparand; returns the previous value.
inline int32_t syAtomic_CompareExchange(volatile int32_t* address, int32_t value, int32_t comparand)
{
    // On a mismatch the builtin writes the value it found into comparand; on a match comparand
    // already equals the old value. With 7 stored and comparand 5 nothing changes and 7 comes
    // back.
    __atomic_compare_exchange_n(address, &comparand, value, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}

inline int32_t syAtomic_Read(const volatile int32_t* address)
{
    return __atomic_load_n(address, __ATOMIC_ACQUIRE);
}

// Unsigned forms.
inline uint32_t syAtomic_Increment(volatile uint32_t* address)
{
    return __atomic_fetch_add(address, 1u, __ATOMIC_SEQ_CST);
}

inline uint32_t syAtomic_Decrement(volatile uint32_t* address)
{
    return __atomic_fetch_sub(address, 1u, __ATOMIC_SEQ_CST);
}

inline uint32_t syAtomic_Exchange(volatile uint32_t* address, uint32_t value)
{
    return __atomic_exchange_n(address, value, __ATOMIC_SEQ_CST);
}

inline uint32_t syAtomic_CompareExchange(volatile uint32_t* address, uint32_t value, uint32_t comparand)
{
    __atomic_compare_exchange_n(address, &comparand, value, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}

inline uint32_t syAtomic_Read(const volatile uint32_t* address)
{
    return __atomic_load_n(address, __ATOMIC_ACQUIRE);
}
