#pragma once
// The sample information site: one page for every address the terminal builds on the site (the
// start page, the home page, the help topics, the maker's page, the statistics pages, the
// money-flow reports, the index-futures page, the change-password page) and the article
// background picture, in Chinese, UTF-8 with the charset declared. Every figure on the pages is
// read from the database through the same stored-procedure answers the terminal's windows get,
// so a page and the grid beside it show the same rows.
//
// Folder rules, which quote-server --site follows: a request path names a file below the folder,
// a folder path its index.html; a page that is answered only with the day's web token has an
// empty file of its name followed by ".token" beside it; errors/403.html and errors/404.html are
// the site's refusal and missing-page pages.
#include <filesystem>

#include "dbConnection.h"

namespace sample {

// Writes (or rewrites) the site into AFolder from the sample database. Each file is replaced
// whole (written beside it, then renamed), so a server reading the folder meanwhile never sees a
// part of a page. Throws std::runtime_error when the database holds no sample or a file cannot be
// written.
void writeSampleSite(TDBConnection& db, const std::filesystem::path& AFolder);
// The same from the database file ADatabase, opened read-only.
void writeSampleSite(const std::filesystem::path& ADatabase, const std::filesystem::path& AFolder);

}  // namespace sample
