#pragma once
// Independent tasks shared out among the job workers and the calling thread: a helper job per
// worker goes straight onto the command queue and the caller starts at once; each takes the next
// task number until none is left. Which thread runs a task is not fixed, so a task writes only
// what is its own (its range of an array, its slots of a table); the caller reads the results
// once every task has run. The caller waits only for tasks that have started, never for a
// helper that has not.

#include <cstdint>
#include <type_traits>

typedef void (*JobTaskFunction)(void* context, uint32_t task);

// Runs run(context, task) for every task of 0 .. count - 1 once and returns when all have run.
// In task order on the calling thread when the job system is stopped, when the caller is a
// worker (a job waiting for jobs of its own could hold up the workers it waits for) or when
// there is only one task.
void JobSystem_RunTasks(const char* name, uint32_t count, JobTaskFunction run, void* context);

// The threads JobSystem_RunTasks would share tasks among from the calling thread: the workers
// and the caller, or 1 when it would run them in line.
int32_t JobSystem_TaskParticipants();

// JobSystem_RunTasks with a callable: task(uint32_t).
template <class Task> void JobSystem_ForEachTask(const char* name, uint32_t count, Task&& task)
{
    using Body = std::remove_reference_t<Task>;
    JobSystem_RunTasks(
        name, count, [](void* context, uint32_t index) { (*static_cast<Body*>(context))(index); },
        const_cast<std::remove_const_t<Body>*>(&task));
}
