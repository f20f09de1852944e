#pragma once
// What a user of a worker pool needs to know of it, without depending on the pool's machinery:
// the store managers hold an IWorkerPool that may be absent (the terminal starts none) and post
// their work items to its completion port on a server.
#include <cstdint>

namespace platform {

// The queue of a worker pool. A posted completion is the triple (transferred bytes, key,
// overlapped pointer); its meaning is the business of the pool's thread class. The transferred
// value 0xFFFFFFFF is the quit flag: the worker that takes it ends.
class ICompletionPort {
public:
    virtual bool PostQueuedCompletionStatus(std::uint32_t ATrans, std::uintptr_t AKey, void* AOv) = 0;

protected:
    ~ICompletionPort() = default;  // the port's owners decide when it goes
};

class IWorkerPool {
public:
    virtual ~IWorkerPool() = default;
    virtual ICompletionPort* GetIOCP() = 0;
};

}  // namespace platform
