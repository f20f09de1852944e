#pragma once
// What the chart reads of the local store for one stock, behind one small interface so that the
// painters' tests can hand bars and records to the chart without files. TstkKLineStoreReader is
// the real one, over a market's file manager.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "stkKLineDataSource.h"
#include "stkType.h"

class TClientFileManater;

class IKLineStore {
public:
    virtual ~IKLineStore() = default;
    // 1 Shanghai, 2 Shenzhen.
    virtual uint8_t Market() const = 0;
    // The stock's stored day bars, oldest first; False when there is no day file.
    virtual bool ReadDayBars(std::string_view ACode, std::vector<TstkDayRec>& ABars) = 0;
    // The name of the code-name record; False when the code has none.
    virtual bool ReadName(std::string_view ACode, std::string& AName) = 0;
    // The client quote record; False when the code has none.
    virtual bool ReadQuote(std::string_view ACode, TstkDetailClientRec& AQuote) = 0;
    // Ex-rights events in date order; empty when there are none.
    virtual void ReadExRights(std::string_view ACode, std::vector<TstkCQData>& AEvents) = 0;
    // Buy/sell points (the records a file holds, up to its count); False without a file.
    virtual bool ReadBuySellPoints(std::string_view ACode, std::vector<TstkBuySellPointRec>& ARecs) = 0;
    virtual bool ReadScores(std::string_view ACode, std::vector<TstkScoreDayRec>& ARecs) = 0;
    virtual bool ReadPE(std::string_view ACode, TstkDataHeaderFull& AHead, std::vector<TstkPERec>& ARecs) = 0;
    virtual bool ReadMAct(std::string_view ACode, TstkDataHeaderFull& AHead,
                          std::vector<TstkMActRec>& ARecs) = 0;
    // The big-order day file (.ivd) of the stock.
    virtual bool ReadIlvoDays(std::string_view ACode, TstkDataHeaderFull& AHead,
                              std::vector<TstkIlvoDataDay>& ARecs) = 0;
};

// A buy/sell-point file's records: the header's Count, or fewer when the file holds fewer (a
// short or lying file gives what it holds). False when the bytes are shorter than a header.
bool ParseBuySellPointFile(std::span<const uint8_t> ABytes, std::vector<TstkBuySellPointRec>& ARecs);

class TstkKLineStoreReader : public IKLineStore {
public:
    // AFiles: the market's store (not owned). ABuySellPath: the data folder under which
    // "sh/bsp/" and "sz/bsp/" hold the buy/sell-point files; empty: none.
    TstkKLineStoreReader(TClientFileManater& AFiles, std::string ABuySellPath);

    uint8_t Market() const override;
    bool ReadDayBars(std::string_view ACode, std::vector<TstkDayRec>& ABars) override;
    bool ReadName(std::string_view ACode, std::string& AName) override;
    bool ReadQuote(std::string_view ACode, TstkDetailClientRec& AQuote) override;
    void ReadExRights(std::string_view ACode, std::vector<TstkCQData>& AEvents) override;
    bool ReadBuySellPoints(std::string_view ACode, std::vector<TstkBuySellPointRec>& ARecs) override;
    bool ReadScores(std::string_view ACode, std::vector<TstkScoreDayRec>& ARecs) override;
    bool ReadPE(std::string_view ACode, TstkDataHeaderFull& AHead, std::vector<TstkPERec>& ARecs) override;
    bool ReadMAct(std::string_view ACode, TstkDataHeaderFull& AHead,
                  std::vector<TstkMActRec>& ARecs) override;
    bool ReadIlvoDays(std::string_view ACode, TstkDataHeaderFull& AHead,
                      std::vector<TstkIlvoDataDay>& ARecs) override;

private:
    TClientFileManater& FFiles;
    std::string FBuySellPath;
};
