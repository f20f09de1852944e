#pragma once
// A fresh database with the server's schema in a temporary folder, removed afterwards.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "quoteDatabase.h"

namespace servertest {

class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "velmora-server-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        FPath = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(FPath, ec);
    }
    std::filesystem::path path() const { return FPath; }
    std::string file(const char* name) const { return (FPath / name).string(); }

private:
    std::filesystem::path FPath;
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
