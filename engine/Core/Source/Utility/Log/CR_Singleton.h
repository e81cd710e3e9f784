#pragma once
// The base of every engine and game singleton: one process-wide instance
// pointer per class, made once and deleted explicitly through the virtual
// destructor.

#include <utility>

#include "Debugging/CR_Debug.h"

inline void crSingleton_ReportCreatedTwice()
{
    crDebug_FatalError("Singleton initialised twice.  Can't tell you which one <template>, need to check the callstack.\n");
}

template <class T>
class crSingleton
{
public:
    virtual ~crSingleton() {}

    // The instance, null while there is none.
    static T* GetInstance() { return s_instance; }

    // Makes the instance with operator new on the calling thread's current
    // pool; a second creation while one exists is a fatal error. Null when the
    // allocation failed.
    template <class... Arguments>
    static T* CreateInstance(Arguments&&... arguments)
    {
        if (s_instance != nullptr)
            crSingleton_ReportCreatedTwice();
        s_instance = new T(std::forward<Arguments>(arguments)...);
        return s_instance;
    }

    // Deletes the instance (when there is one) and clears the pointer.
    static void DestroyInstance()
    {
        if (s_instance != nullptr)
        {
            crSingleton<T>* instance = s_instance;
            delete instance;
            s_instance = nullptr;
        }
    }

protected:
    crSingleton() {}

    // For classes that make their instance themselves.
    static void SetInstance(T* instance) { s_instance = instance; }

private:
    crSingleton(const crSingleton&) = delete;
    crSingleton& operator=(const crSingleton&) = delete;

    static inline T* s_instance = nullptr;
};
