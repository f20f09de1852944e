#pragma once
// quote-server's synchronisation of the per-stock stores (ex-rights, buy/sell points, PE bands,
// activity) under one folder with its database: one pass of every kind at start and one more
// each time it is asked (control command "sync"), on the synchronisation's own worker.
#include <memory>
#include <string>

#include "dbConnection.h"
#include "stockStoreSync.h"

namespace quoteserver {

class StoreSyncService {
public:
    // The stores go under AStorePath (sh/, sz/ and the two journal files). Throws when the
    // database cannot be opened or its tables made.
    StoreSyncService(const std::string& AStorePath, const std::string& ADbPath);
    ~StoreSyncService();

    void start();
    // Queues a pass of every kind.
    void requestAll();
    int pending() const { return FWorker->Pending(); }

private:
    TDBConnection FDb;
    std::unique_ptr<storesync::TSqliteSyncDatabase> FSyncDb;
    std::unique_ptr<TstkCQManager> FCQ;
    std::unique_ptr<TstkBSPManager> FBSP;
    std::unique_ptr<TstkPEManager> FPE;
    std::unique_ptr<TstkMActManager> FMAct;
    std::unique_ptr<storesync::TStockStoreSync> FSync;
    storesync::TSyncWorkPool FPool;
    std::unique_ptr<storesync::TSyncWorker> FWorker;
};

}  // namespace quoteserver
