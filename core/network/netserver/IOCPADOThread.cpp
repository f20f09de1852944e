/*
 * Runs database work on pooled threads: the pool checks and keeps its options, and each thread
 * puts them into one connection and two queries in Ready and closes these in Finalize.
 */
#include "IOCPADOThread.h"

// ---- TIOCPADOThreadPool ----

TIOCPThreadPool::TOptions* TIOCPADOThreadPool::Checked(TOptions* AOptions, int AOptionsLength) {
    // Evaluated as an argument of the base constructor, so a throw here comes before the base pool
    // exists.
    if (AOptionsLength != OptionsLength() || !AOptions) throw EIOCPError("参数不匹配");
    return &AOptions->PrevOptions;
}

// The options are kept by pointer, not copied: the caller's structure must outlive the pool.
TIOCPADOThreadPool::TIOCPADOThreadPool(void* AOwner, TOptions* AOptions, int AOptionsLength)
    : TIOCPThreadPool(AOwner, Checked(AOptions, AOptionsLength), TIOCPThreadPool::OptionsLength()),
      FADOOptions(AOptions) {}

TIOCPADOThreadPool::~TIOCPADOThreadPool() {
    // The workers read this pool's options; they end before it goes.
    StopThreads();
}

// ---- TIOCPADODealThread ----

TIOCPADODealThread::TIOCPADODealThread(TIOCPThreadPool& AOwner) : TIOCPThread(AOwner) {}

TIOCPADODealThread::~TIOCPADODealThread() = default;

bool TIOCPADODealThread::Ready() {
    auto* pool = dynamic_cast<TIOCPADOThreadPool*>(&Owner());
    if (!pool) return false;
    FADOConnection.ConnectionString = pool->GetConnectionString();
    FADOConnection.ConnectionTimeout = pool->GetConnectTimeout();
    FADOQuery1.CommandTimeout = pool->GetQueryTimeout();
    FADOQuery2.CommandTimeout = pool->GetQueryTimeout();
    return true;
}

// The queries go first because both work through the connection.
void TIOCPADODealThread::Finalize() {
    FADOQuery1.Close();
    FADOQuery2.Close();
    FADOConnection.Close();
}

void TIOCPADODealThread::HandleException(std::uint32_t ATrans, std::uintptr_t AKey, void* AOv,
                                         const std::exception& E) {
    IOCPLog(TIOCPLogKind::ikError, std::string("database work item failed: ") + E.what());
}
