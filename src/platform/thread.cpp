#include "platform/thread.h"

#include <limits.h>
#include <pthread.h>

#include <algorithm>
#include <type_traits>

namespace mardun {
namespace {

static_assert(std::is_same_v<pthread_t, ThreadId>, "pthread_t must be the thread id");

// Instrumented builds (sanitizers) and the C++ library need far more than the 16 KB
// an old console program asked for; the request stays the lower bound.
constexpr std::size_t kMinimumStack = 256 * 1024;

struct Start {
    ThreadProc procedure;
    void* parameter;
};

void* Trampoline(void* arg) {
    const Start start = *static_cast<Start*>(arg);
    delete static_cast<Start*>(arg);
    start.procedure(start.parameter);
    return nullptr;
}

}  // namespace

ThreadId StartThread(ThreadProc procedure, std::size_t stack_size, void* parameter) {
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return 0;
    const std::size_t stack =
        std::max({stack_size, kMinimumStack, static_cast<std::size_t>(PTHREAD_STACK_MIN)});
    pthread_attr_setstacksize(&attr, stack);
    auto* start = new Start{procedure, parameter};
    pthread_t id{};
    const int rc = pthread_create(&id, &attr, Trampoline, start);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete start;
        return 0;
    }
    return id;
}

bool JoinThread(ThreadId id) {
    return id != 0 && pthread_join(id, nullptr) == 0;
}

}  // namespace mardun
