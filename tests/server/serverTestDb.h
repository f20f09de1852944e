#pragma once
// A fresh database with the server's schema in a temporary folder, removed afterwards.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "quoteDatabase.h"
#include "testDir.h"

namespace servertest {

class TempDir : public testsupport::TempDir {
public:
    TempDir() : testsupport::TempDir("velmora-server-") {}
};

struct SchemaDb {
    TempDir dir;
    std::string path = dir.file("quotes.db");
    TDBConnection db;
    SchemaDb() {
        quoteserver::openQuoteDatabase(db, path, false);
        quoteserver::createSchema(db);
    }
    void exec(const std::string& sql) { db.ExecuteDirect(sql); }
    int64_t scalar(const std::string& sql) { return quoteserver::scalar(db, sql); }
};

}  // namespace servertest
