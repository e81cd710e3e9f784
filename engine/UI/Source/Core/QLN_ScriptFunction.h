#pragma once
// Method invocation of the UI language and the script-heap records behind it:
// the function record a movie's DEFINEFUNCTION fills, the method value of the
// script-function kind that calls it, and the empty script object that member
// loads create. The script language reaches the two invokers only through the
// hooks qlnInstallMethodInvokers gives it (pdrNativeMethod::Invoke with a "this").

#include <cstdint>

#include "Scripting/PDR_NativeMethod.h"
#include "Scripting/PDR_Operand.h"

class memGarbageCollectedPool;
class memGCHandle;
class pdrCallContext;
class pdrProgram;

// A function a movie defined, kept in the script heap. The code block is held by its program
// handle and the register bytes by their offset in its code, so a record that outlives its
// movie finds nothing instead of reading freed code.
struct qlnScriptFunction
{
    // The program holding the body (a handle of pdrRegistry_Programs).
    uint32_t program;
    // n, the parameters declared.
    uint32_t parameterCount;
    // Offset in the program's code of the n register bytes: 0 none, r also register r - 1. The
    // n parameter names follow them, one text each: a parameter without a register is bound to a
    // local of its name (an empty name binds none).
    uint32_t registerOffset;
    // The object current at the definition, borrowed: the record does not keep it alive.
    pdrOperand thisValue;

    // Fills the record for a body in the program; "this" is kept as a borrowed copy.
    void Set(const pdrProgram& code, uint32_t parameters, uint32_t registers, const pdrOperand& currentObject);
    // The program, null when it is gone.
    pdrProgram* GetProgram() const;
    // Register byte i (0 when the bytes lie outside the program's code).
    uint8_t GetRegisterByte(const pdrProgram& code, uint32_t index) const;
    // The n parameter names in order (null for each past the code's end or without its NUL).
    void GetParameterNames(const pdrProgram& code, const char** names, uint32_t count) const;
};

// The name of the method last called by name (CALLFUNCTION, CALLMETHOD); quoted when a script
// function gets the wrong number of arguments. Null when none.
extern const char* qlnCurrentMethodName;

// New heap blocks, each held by the handle (one count); the empty handle when the heap is null
// or has no room.
memGCHandle qlnNewScriptObject(memGarbageCollectedPool* heap);
// A record with no program, no parameters and a Null "this".
memGCHandle qlnNewScriptFunction(memGarbageCollectedPool* heap);
// A method value of the script-function kind for the record operand (an Object reference to a
// qlnScriptFunction, counted while the method lives) and the entry offset.
memGCHandle qlnNewScriptFunctionMethod(memGarbageCollectedPool* heap, const pdrOperand& record, uint16_t entry);

// The operand forms of the records: an Object reference to the function record, a Method
// reference to the method value (Null when the handle is empty).
pdrOperand qlnScriptFunctionOperand(const memGCHandle& record);
pdrOperand qlnMethodOperand(const memGCHandle& method);
// The function record of an Object reference; null when it is none or gone.
qlnScriptFunction* qlnGetScriptFunction(const pdrOperand& record);

// Pops the count and up to 16 arguments (more are reported, dropped, and Null is the result),
// pushes the result slot and runs the callback in a new context with the "this"; a native that
// sets no return value leaves Null.
void qlnInvokeNativeMethod(pdrCallContext& context, void* object, pdrNativeMemberFunction member,
                           pdrNativeFunction function, const pdrOperand& thisValue);
// Pops the count and checks it against the record's parameter count ("Incorrect parameter
// count" when it differs: the arguments are dropped and nothing is pushed); otherwise binds
// "this" (parameter and register 0) and the arguments (parameters 1 on, and the registers their
// bytes name, or the locals their names name where they have no register) in a new frame,
// pushes the result slot and continues there at the entry offset.
// A record or program that is gone, or no free frame, is reported, the arguments dropped and
// Null pushed.
void qlnInvokeScriptFunction(pdrCallContext& context, const pdrOperand& record, uint16_t entry);

// Makes the two invokers those of pdrNativeMethod::Invoke with a "this" (done once by the UI host).
void qlnInstallMethodInvokers();
