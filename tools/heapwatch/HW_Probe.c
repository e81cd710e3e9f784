// tw_heapquarantine_probe: small misuses of the C library's heap for the quarantine's tests.
// Usage: tw_heapquarantine_probe <case>; cases: clean, store, unlock, realloc, large.
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Enough frees of other blocks to push the misused one out of a short quarantine.
static void Churn(void)
{
    for (int index = 0; index < 4096; ++index)
    {
        void* volatile block = malloc(24 + (size_t)(index % 7) * 16);
        free(block);
    }
}

int main(int argc, char** argv)
{
    const char* name = argc > 1 ? argv[1] : "";
    if (strcmp(name, "clean") == 0)
    {
        void* volatile block = malloc(200);
        memset(block, 1, 200);
        free(block);
    }
    else if (strcmp(name, "store") == 0)
    {
        // A 32-bit zero stored at offset 8 of a freed block, as a late flag reset would.
        // Volatile accesses: the compiler drops plain stores around a free.
        uint32_t* words = malloc(64);
        volatile uint32_t* volatile stale = words;
        stale[2] = 7;
        free(words);
        stale[2] = 0;
    }
    else if (strcmp(name, "unlock") == 0)
    {
        // A lock at offset 8 of an object freed while it is held, unlocked after the free.
        struct Locked
        {
            uint64_t count;
            pthread_mutex_t lock;
        };
        struct Locked* object = malloc(sizeof(struct Locked));
        object->count = 1;
        pthread_mutex_init(&object->lock, NULL);
        pthread_mutex_lock(&object->lock);
        struct Locked* volatile stale = object;
        free(object);
        pthread_mutex_unlock(&stale->lock);
    }
    else if (strcmp(name, "realloc") == 0)
    {
        // A block grown and moved keeps its bytes; the old one is written after the move.
        char* first = malloc(32);
        memset(first, 'a', 32);
        volatile char* volatile stale = first;
        char* grown = realloc(first, 4096);
        if (grown == NULL || (volatile char*)grown == stale || memcmp(grown, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", 32) != 0)
            return 3;
        stale[0] = 'b';
        free(grown);
    }
    else if (strcmp(name, "large") == 0)
    {
        // Past the largest block held: given back at once, a write after it is not seen.
        char* block = malloc(1 << 20);
        memset(block, 1, 1 << 20);
        free(block);
    }
    else
    {
        fprintf(stderr, "probe: unknown case '%s'\n", name);
        return 2;
    }
    Churn();
    printf("probe: %s done\n", name);
    return 0;
}
