#pragma once

// Runs a fuzz body on a thread with a small stack, as a host restores state on a worker thread:
// unbounded recursion then overflows after a few thousand levels, well inside the input lengths
// the fuzzer tries, instead of only after hundreds of thousands on the main thread's stack.
#include <pthread.h>

#include <cstdlib>
#include <type_traits>

template <typename Body>
void runOnSmallStack (Body& body)
{
    pthread_attr_t attributes;
    pthread_t thread;
    if (pthread_attr_init (&attributes) != 0 || pthread_attr_setstacksize (&attributes, 512 * 1024) != 0)
        std::abort();
    auto entry = [] (void* b) -> void*
    {
        (*static_cast<Body*> (b))();
        return nullptr;
    };
    if (pthread_create (&thread, &attributes, entry, &body) != 0)
        std::abort();
    pthread_join (thread, nullptr);
    pthread_attr_destroy (&attributes);
}
