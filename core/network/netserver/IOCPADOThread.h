#pragma once
// Worker pools whose threads each hold one database connection with two queries. The store
// managers derive their database thread from TIOCPADODealThread and run one such pool each; the
// connection is configured when the pool starts and opened by the first work item, so a pool
// starts even when the database cannot be reached.
#include "IOCPThread.h"
#include "dbConnection.h"

#include <cstdint>
#include <string>

class TIOCPADOThreadPool : public TIOCPThreadPool {
public:
    struct TOptions {
        TIOCPThreadPool::TOptions PrevOptions;
        std::string ConnectionString;      // handed to every thread's connection
        std::int32_t QueryTimeout = 30;    // seconds, both queries
        std::int32_t ConnectTimeout = 30;  // seconds, the connection
    };

    static int OptionsLength() { return static_cast<int>(sizeof(TOptions)); }

    // AOptionsLength must be OptionsLength() of this class (not the base's), else EIOCPError
    // "参数不匹配" before anything is made.
    TIOCPADOThreadPool(void* AOwner, TOptions* AOptions, int AOptionsLength);
    ~TIOCPADOThreadPool() override;

    const std::string& GetConnectionString() const { return FADOOptions->ConnectionString; }
    std::int32_t GetQueryTimeout() const { return FADOOptions->QueryTimeout; }
    std::int32_t GetConnectTimeout() const { return FADOOptions->ConnectTimeout; }

private:
    static TIOCPThreadPool::TOptions* Checked(TOptions* AOptions, int AOptionsLength);

    TOptions* FADOOptions;
};

class TIOCPADODealThread : public TIOCPThread {
public:
    explicit TIOCPADODealThread(TIOCPThreadPool& AOwner);
    ~TIOCPADODealThread() override;

    // Configures the connection and the queries from the pool's options; does not connect. False
    // when the pool is no database pool.
    bool Ready() override;
    // Closes the queries and the connection on the worker thread, the only thread that uses them.
    void Finalize() override;

protected:
    // A database error of one work item is logged and the worker goes on with the next.
    void HandleException(std::uint32_t ATrans, std::uintptr_t AKey, void* AOv,
                         const std::exception& E) override;
    void ExitNotice() override {}

    TDBConnection FADOConnection;
    TDBQuery FADOQuery1{&FADOConnection};
    TDBQuery FADOQuery2{&FADOConnection};
};
