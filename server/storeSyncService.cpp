/*
 * Joins one database connection, the store managers for four kinds of data, the synchronisation
 * and its worker into one service. Construction opens and builds everything but starts no thread;
 * start() launches the worker and queues the first passes. Requests only put work in the queue, so
 * the passes, and the log lines they write, run on the worker's thread.
 */
#include "storeSyncService.h"

#include "quoteDatabase.h"
#include "serverioLog.h"

namespace quoteserver {

namespace {
void logSync(const std::string& text) {
    const bool error = text.rfind("error: ", 0) == 0;
    ServerIOLog(error ? ServerIOLogLevel::Error : ServerIOLogLevel::Info, "sync: " + text);
}
}  // namespace

StoreSyncService::StoreSyncService(const std::string& AStorePath, const std::string& ADbPath) {
    openQuoteDatabase(FDb, ADbPath, false);
    FSyncDb = std::make_unique<storesync::TSqliteSyncDatabase>(FDb);
    // Folder names are joined by plain concatenation: "data" becomes "data/" and gives
    // "data/sh/cq/", while an empty path stays relative.
    const std::string p = AStorePath.empty() || AStorePath.back() == '/' ? AStorePath : AStorePath + '/';
    FCQ = std::make_unique<TstkCQManager>(nullptr, ADbPath, p + "sh/cq/", p + "sz/cq/", p + "CQData.Dat");
    FCQ->RemapFile();
    FBSP =
        std::make_unique<TstkBSPManager>(nullptr, ADbPath, p + "sh/bsp/", p + "sz/bsp/", p + "BSPData.Dat");
    FPE = std::make_unique<TstkPEManager>(nullptr, ADbPath, p + "sh/pe/", p + "sz/pe/");
    FMAct = std::make_unique<TstkMActManager>(nullptr, ADbPath, p + "sh/mact/", p + "sz/mact/");
    FSync = std::make_unique<storesync::TStockStoreSync>(
        *FSyncDb, storesync::TSyncStores{FCQ.get(), FBSP.get(), FPE.get(), FMAct.get()}, logSync);
    FWorker = std::make_unique<storesync::TSyncWorker>(*FSync, FPool, logSync);
}

StoreSyncService::~StoreSyncService() {
    FWorker.reset();  // first: it uses everything else
}

void StoreSyncService::start() {
    FWorker->Start();
    requestAll();
}

void StoreSyncService::requestAll() {
    using storesync::TSyncKind;
    for (auto k : {TSyncKind::CQ, TSyncKind::BSP, TSyncKind::PE, TSyncKind::MAct}) FWorker->PostRequest(k);
}

}  // namespace quoteserver
