#pragma once
// The records of the trading tool's pool reply, without Qt (the fuzzing build reads them too).
// The records are the reply's rows: from the start, each runs through its field end followed by
// its record end ("ГΕ"). A row whose record end does not follow a field end, or text after the
// last record that is not blank, ends the list; the records before it are kept and the refusal
// is described for the log.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct TMibbetPoolRecord {
    size_t Start = 0;  // first character of the record in the reply
    size_t Pos = 0;    // its closing "ГΕ"
    std::u16string_view Text;
    std::u16string Code;  // field 0
    int Market = 0;       // field 1: 1 Shanghai, 2 Shenzhen
    int BDate = 0;        // field 2: the buy-point day, yyyymmdd
    double Rise = 0;      // field 3: per cent since that day
};

// Fields that are missing or not numbers read as 0 (an empty code). ARefusal, when given, gets
// one log line (UTF-8) when the walk over the rows was refused, else it is left empty.
std::vector<TMibbetPoolRecord> MibbetPoolRecords(std::u16string_view AText, std::string* ARefusal = nullptr);
