#pragma once
// A fresh database with the server's schema in a temporary folder, removed afterwards.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "quoteDatabase.h"
#include "testDir.h"

namespace servertest {

class TempDir : public testsupport::TempDir {
public:
    TempDir() : testsupport::TempDir("velmora-server-") {}
};

// A file with its folders, holding text.
inline void writeFile(const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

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
