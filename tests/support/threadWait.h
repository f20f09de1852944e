#pragma once
// What another thread of the test program is doing, read from /proc: a test that checks that
// something does not happen (a writer kept out by a lock, a paused timer making no pass) first
// sees the other thread asleep where the guard holds it, so that a pass means the guard held
// rather than that the other thread had not got there yet.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace testsupport {

// The kernel's id of the calling thread, for the functions below.
pid_t currentThreadId();

// The ids of the threads of this process now, in ascending order.
std::vector<pid_t> threadsOfThisProcess();

// A thread asleep in a system call: its number, its first argument (the word of a futex wait)
// and the thread's count of voluntary switches so far.
struct ThreadWait {
    long syscall = -1;
    std::uintptr_t firstArgument = 0;
    unsigned long switches = 0;
};

// How thread `tid` of this process sleeps, or nullopt while it runs (or when it has ended).
std::optional<ThreadWait> threadWait(pid_t tid);

// Whether thread `tid` sleeps in a futex wait on a word inside [object, object + size): it waits
// for a lock or a condition of that object.
bool waitsOn(pid_t tid, const void* object, std::size_t size);

// Polls (within the generous limit of eventually) until thread `tid` waits on the object.
bool eventuallyWaitsOn(pid_t tid, const void* object, std::size_t size);

// Polls until every thread of `tids` sleeps waiting for work (a futex or an epoll wait, not a
// timed sleep) and stays asleep between two looks: at some moment all of them were idle at once,
// so nothing they had been given was still being handled.
bool eventuallyAllIdle(const std::vector<pid_t>& tids);

}  // namespace testsupport
