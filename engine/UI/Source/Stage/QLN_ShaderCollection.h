#pragma once
// The shader collection of a stage: a script object published as the stage's "shaders", with the
// methods "addShader" (name) and "clear". Each listed name has a property of that name holding
// an empty parameter object whose properties the renderer sets as the shader's symbols. The
// names are kept in list order on linkers of one process-wide pool of 128.

#include "Scripting/PDR_NativeMethod.h"
#include "Scripting/PDR_Operand.h"
#include "Scripting/PDR_ScriptObject.h"
#include "Utility/CR_Singleton.h"
#include "Utility/UTL_ObjectPool.h"

#include <cstdint>

class pdrArgumentList;
class pdrCallContext;

// One listed name: a String holding its text in the script heap.
struct qlnShaderNameLinker
{
    qlnShaderNameLinker* m_next = nullptr;
    pdrOperand m_name;
};

class qlnShaderCollectionLinkerPool : public crSingleton<qlnShaderCollectionLinkerPool>,
                                      public utlObjectPool<qlnShaderNameLinker>
{
public:
    static constexpr uint32_t DefaultCapacity = 128;
    explicit qlnShaderCollectionLinkerPool(uint32_t capacity = DefaultCapacity);
};

class qlnShaderCollection : public pdrScriptObject
{
public:
    qlnShaderCollection();
    // The names of the other collection (their texts shared); not its parameter objects.
    qlnShaderCollection(const qlnShaderCollection& other);
    qlnShaderCollection& operator=(const qlnShaderCollection&) = delete;
    ~qlnShaderCollection();

    // Removes every listed shader's property and any property but the two methods (with a
    // warning naming it), and empties the list.
    void Clear();
    uint32_t GetShaderCount() const { return m_count; }
    // The name at the position (below the count).
    const char* GetShaderName(uint32_t index) const;

    // The script methods: "addShader" (exactly 1 argument) and "clear" (exactly 0).
    static bool AddShader(void* collection, pdrArgumentList& arguments, pdrCallContext& context);
    static bool ClearMethod(void* collection, pdrArgumentList& arguments, pdrCallContext& context);

private:
    void PublishMethods();
    // Appends a linker for the name; false (reported) when the pool has none left.
    bool Append(const pdrOperand& name);
    void ReleaseLinkers();

    qlnShaderNameLinker* m_first = nullptr;
    qlnShaderNameLinker* m_last = nullptr;
    uint32_t m_count = 0;
    pdrNativeMethod m_addShader;
    pdrNativeMethod m_clear;
};
