#pragma once
// What the synchronisation of the per-stock stores asks of its database, behind one small
// interface, and its form over SQLite (the server's own database). Every value travels as a
// bound parameter; no text of a row or a request ever becomes part of a statement.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dbConnection.h"
#include "stkType.h"

namespace storesync {

// The data kinds of the local data-type message.
enum class TSyncKind : uint8_t { BSP = 1, CQ = 2, PE = 3, MAct = 4 };

struct TCQRow {
    std::string Code;
    uint8_t Market = 0;
    uint32_t Date = 0;
    float Dividend = 0, Bonus = 0, Extension = 0, Issue = 0, IssuePrice = 0;
};

struct TStockRef {
    std::string Code;
    uint8_t Market = 0;
};

// A stock of a kind and its synchronisation state.
struct TSyncState {
    std::string Code;
    uint8_t Market = 0;
    bool HasState = false;  // false: the stock has no state row yet
    int64_t ValCur = 0, ValNew = 0;
    uint32_t DateCur = 0, DateNew = 0;
};

class ISyncDatabase {
public:
    virtual ~ISyncDatabase() = default;

    // The ex-rights check value ('CQ'), when there is one.
    virtual std::optional<int64_t> CQCheckValue() = 0;
    virtual void InsertCQCheckValue(int64_t AValue) = 0;
    // Ex-rights events of AStartDate and later, in date order.
    virtual std::vector<TCQRow> CQSince(uint32_t AStartDate) = 0;
    // The stocks whose ex-rights files are to be corrected.
    virtual std::vector<TStockRef> CQStocksToCorrect() = 0;
    // One stock's events after AFromDate (all for 0), in date order.
    virtual std::vector<TstkCQRec> CQOfStock(const std::string& ACode, uint8_t AMarket,
                                             uint32_t AFromDate) = 0;

    // The stocks of a kind (BSP, PE, MAct) with their state.
    virtual std::vector<TSyncState> States(TSyncKind AKind) = 0;
    virtual void InsertState(TSyncKind AKind, const std::string& ACode, uint8_t AMarket, int64_t AValCur,
                             int64_t AValNew, uint32_t ADateCur, uint32_t ADateNew) = 0;
    // Both check values and both dates of the stock's state row.
    virtual void UpdateState(TSyncKind AKind, const std::string& ACode, uint8_t AMarket, int64_t AVal,
                             uint32_t ADate) = 0;
    // The stock's records after AFromDate (all for nullopt), in date order.
    virtual std::vector<TstkBuySellPointRec> Points(const std::string& ACode, uint8_t AMarket,
                                                    std::optional<uint32_t> AFromDate) = 0;
    virtual std::vector<TstkPERec> PEBands(const std::string& ACode, uint8_t AMarket,
                                           std::optional<uint32_t> AFromDate) = 0;
    virtual std::vector<TstkMActRec> Activity(const std::string& ACode, uint8_t AMarket,
                                              std::optional<uint32_t> AFromDate) = 0;
};

// Over the quote server's database: ex-rights events (ex_rights), buy/sell points (bs_points),
// PE bands (pe_bands), activity (activity), the state rows (sync_states), the check values
// (sync_check_values) and the stocks to correct (sync_cq_corrections). The tables it adds are
// created when missing.
class TSqliteSyncDatabase : public ISyncDatabase {
public:
    explicit TSqliteSyncDatabase(TDBConnection& ADb);

    std::optional<int64_t> CQCheckValue() override;
    void InsertCQCheckValue(int64_t AValue) override;
    std::vector<TCQRow> CQSince(uint32_t AStartDate) override;
    std::vector<TStockRef> CQStocksToCorrect() override;
    std::vector<TstkCQRec> CQOfStock(const std::string& ACode, uint8_t AMarket, uint32_t AFromDate) override;
    std::vector<TSyncState> States(TSyncKind AKind) override;
    void InsertState(TSyncKind AKind, const std::string& ACode, uint8_t AMarket, int64_t AValCur,
                     int64_t AValNew, uint32_t ADateCur, uint32_t ADateNew) override;
    void UpdateState(TSyncKind AKind, const std::string& ACode, uint8_t AMarket, int64_t AVal,
                     uint32_t ADate) override;
    std::vector<TstkBuySellPointRec> Points(const std::string& ACode, uint8_t AMarket,
                                            std::optional<uint32_t> AFromDate) override;
    std::vector<TstkPERec> PEBands(const std::string& ACode, uint8_t AMarket,
                                   std::optional<uint32_t> AFromDate) override;
    std::vector<TstkMActRec> Activity(const std::string& ACode, uint8_t AMarket,
                                      std::optional<uint32_t> AFromDate) override;

    // Creates the tables the synchronisation adds.
    static void CreateSchema(TDBConnection& ADb);

private:
    TDBConnection& FDb;
};

}  // namespace storesync
