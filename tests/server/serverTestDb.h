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
  quoteserver::QuoteDatabase db{path, quoteserver::QuoteDatabase::Mode::Create};
  SchemaDb() { db.createSchema(); }
};

}  // namespace servertest
