#pragma once
// A thread with a chosen stack size, as the clock needs it.
#include <cstddef>

namespace mardun {

using ThreadProc = void (*)(void* parameter);
using ThreadId = unsigned long;  // 0: no thread

// Starts procedure(parameter) on a new thread with at least stack_size bytes of stack
// and returns its id, or 0 when the thread could not be started.
ThreadId StartThread(ThreadProc procedure, std::size_t stack_size, void* parameter);

// Waits until the thread has ended. False for an unknown id.
bool JoinThread(ThreadId id);

}  // namespace mardun
