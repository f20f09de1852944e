// The update contract without a socket or a window: the update list and its checks, MD5 /
// inflate / file replacement, the command line and the request record, the version library as
// its callers load it, and the main program's pending-update step.
#include "PendingUpdate.h"
#include "UpdateFiles.h"
#include "UpdateList.h"
#include "VersionFile.h"
#include "protectedPassword.h"
#include "uHttpDownIntf.h"

#include <sodium.h>
#include <sys/stat.h>
#include <zlib.h>

#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

#include <sstream>
#include <stdexcept>
#include "testDir.h"

namespace fs = std::filesystem;

namespace {

void writeFile(const fs::path& p, std::string_view data) {
    // The parent folders come first because ofstream creates a file but no folders. The stream is
    // a temporary, so it is flushed and closed before the function returns and a test can read the
    // file at once.
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << data;
}

// Returns what the shell command wrote to its standard output. A pipe that cannot be opened gives
// an empty string, so a failure shows up in the text the callers compare.
std::string run(const std::string& cmd) {
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
    return out;
}

// A zlib stream of the bytes, made by zlib itself.
std::string zlibOf(const std::string& data, int level) {
    // compressBound gives the worst-case size for the buffer. compress2 takes len as the room
    // available and sets it to the bytes really written, which is why the string is cut to len
    // afterwards.
    uLongf len = compressBound(uLong(data.size()));
    std::string z(len, '\0');
    if (compress2(reinterpret_cast<Bytef*>(z.data()), &len, reinterpret_cast<const Bytef*>(data.data()),
                  uLong(data.size()), level) != Z_OK)
        throw std::runtime_error("zlib failed");
    z.resize(len);
    return z;
}

// Hashes bytes in memory; the tests compare it with the digest InflateFile returns for the bytes
// it wrote.
std::string FileMD5Of(const std::string& d) {
    TMd5Stream m;
    m.Update(d.data(), d.size());
    return m.HexDigest();
}

class TempDir : public ::testing::Test {
protected:
    void SetUp() override { dir = freshTestDir("velmora-upd-"); }
    // Runs even when an ASSERT has ended the test body early, so the folder goes in that case too.
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

// ---- update list ----

TEST(UpdateList, ReadsVersionsAndFiles) {
    // The root and the entries have arbitrary names, so only UpdateInfo, BaseVersion and
    // UpdateFiles may matter to the parser. The base version v3.0a must come back in upper case,
    // and the empty b element adds no entry, which leaves two.
    TUpdateList l = ParseUpdateList(
        "<?xml version=\"1.0\"?><any version=\"V3.1\" LastTime=\"2013-01-02\">"
        "<UpdateInfo><a><BaseVersion>v3.0a</BaseVersion></a><b/><c><BaseVersion>V2</BaseVersion></c></"
        "UpdateInfo>"
        "<UpdateFiles><f dest=\"bin\\Marrowby.dat\" dest_MD5=\"7BB8A210C6658BE2998B3EE52E2CB970\" "
        "src=\"http://h/x.z\" "
        "src_MD5=\"d1a1b30242c0ec41661e6746c0d9425a\"/><g dest=\"readme.txt\" "
        "src=\"http://h/r\"/></UpdateFiles></any>");
    ASSERT_TRUE(l.hasRoot);
    EXPECT_EQ(l.version, "V3.1");
    EXPECT_EQ(l.lastTime, "2013-01-02");
    ASSERT_TRUE(l.baseVersions);
    EXPECT_EQ(*l.baseVersions, (std::vector<std::string>{"V3.0A", "V2"}));
    ASSERT_TRUE(l.files);
    ASSERT_EQ(l.files->size(), 2u);
    EXPECT_EQ((*l.files)[0].dest, "bin\\Marrowby.dat");
    // The second entry carries no digests: a missing attribute reads as empty text and is not an
    // error.
    EXPECT_EQ((*l.files)[1].dest_MD5, "");
    EXPECT_EQ((*l.files)[1].src_MD5, "");

    TUpdateList bare = ParseUpdateList("<r/>");
    EXPECT_TRUE(bare.hasRoot);
    // Parts absent from the list stay unset instead of becoming empty, so a caller has to test
    // them before reading their value.
    EXPECT_FALSE(bare.version || bare.baseVersions || bare.files);
    // Bad input ends in two ways. Text without a root element returns hasRoot false, while a root
    // that opens but is not well formed, such as one left unclosed or with an unquoted attribute,
    // throws.
    EXPECT_FALSE(ParseUpdateList("").hasRoot);
    EXPECT_FALSE(ParseUpdateList("<?xml version=\"1.0\"?>").hasRoot);
    EXPECT_THROW(ParseUpdateList("<r><UpdateFiles>"), EUpdateListError);
    EXPECT_THROW(ParseUpdateList("<r a=1/>"), EUpdateListError);
    EXPECT_FALSE(ParseUpdateList("not xml at all").hasRoot);
}

TEST(UpdateList, UnsafeEntriesRefuseTheWholeList) {
    // Covers climbing out, rooted, server and drive paths, destinations that name no file, and a
    // line feed that exists only once the parser has decoded the character reference. A digest
    // must be 32 hex digits: the last one has the right length but ends in g.
    const char* bad[] = {
        "dest=\"../outside.txt\"",
        "dest=\"a/../../x\"",
        "dest=\"..\\x\"",
        "dest=\"/etc/passwd\"",
        "dest=\"\\\\server\\x\"",
        "dest=\"C:\\Windows\\x.dll\"",
        "dest=\"\"",
        "dest=\"a/\"",
        "dest=\"a&#10;b\"",
        "dest=\"x\" dest_MD5=\"../../y\"",
        "dest=\"x\" dest_MD5=\"abc\"",
        "dest=\"x\" dest_MD5=\"0123456789abcdef0123456789abcdeg\"",
    };
    // Every bad entry stands behind a harmless one, so the throw shows that one bad entry refuses
    // the list as a whole instead of being left out of it.
    for (const char* attrs : bad) {
        std::string xml =
            std::string("<r><UpdateFiles><ok dest=\"fine.txt\"/><f ") + attrs + "/></UpdateFiles></r>";
        EXPECT_THROW(ParseUpdateList(xml), EUpdateListError) << attrs;
    }
    // Dots by themselves are no reason to refuse. A plain search for two dots would turn down
    // a..b, which is an ordinary file name; what counts is a whole path part.
    for (const char* good : {"a.txt", "bin/x.dll", "bin\\x.dll", "./a", "a..b", ".hidden"})
        EXPECT_TRUE(IsSafeRelativePath(good)) << good;
    EXPECT_TRUE(IsMd5Hex("D41D8CD98F00B204E9800998ECF8427e"));
}

TEST(UpdateList, DetachedEd25519Signature) {
    // sodium_init gives 0 the first time, 1 when the library is already set up and -1 on failure,
    // so both 0 and 1 have to pass.
    ASSERT_GE(sodium_init(), 0);
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(pk, sk);
    const std::string list = "<r version=\"2\"/>";
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(list.data()), list.size(), sk);
    auto b64 = [](const unsigned char* p, size_t n) {
        std::string s(sodium_base64_ENCODED_LEN(n, sodium_base64_VARIANT_ORIGINAL), '\0');
        sodium_bin2base64(s.data(), s.size(), p, n, sodium_base64_VARIANT_ORIGINAL);
        // The encoded length counts the closing zero byte. Without this cut the string would carry
        // that zero at its end and no longer be plain base64 text.
        s.resize(std::strlen(s.c_str()));
        return s;
    };
    const std::string key = b64(pk, sizeof pk), signature = b64(sig, sizeof sig);
    EXPECT_TRUE(IsValidListPublicKey(key));
    // A newline after the signature is accepted, as a text file would end with one. The list
    // itself is checked byte for byte, so the single added space in the next check must fail.
    EXPECT_TRUE(VerifyListSignature(list, signature + "\n", key));
    EXPECT_FALSE(VerifyListSignature(list + " ", signature, key));
    unsigned char pk2[crypto_sign_PUBLICKEYBYTES], sk2[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(pk2, sk2);
    EXPECT_FALSE(VerifyListSignature(list, signature, b64(pk2, sizeof pk2)));
    // Empty or malformed signature and key texts must come back as false, not as an exception.
    EXPECT_FALSE(VerifyListSignature(list, "", key));
    EXPECT_FALSE(VerifyListSignature(list, "not base64!", key));
    EXPECT_FALSE(VerifyListSignature(list, signature, "short"));
    // The signature is proper base64 but decodes to 64 bytes where a public key has 32, so the key
    // check has to look at the decoded length as well.
    EXPECT_FALSE(IsValidListPublicKey(signature));
}

// ---- files ----

TEST_F(TempDir, FileMd5AgreesWithMd5sum) {
    // 3 MiB plus 4 bytes is no multiple of the 64-byte MD5 block, so both the reading in pieces
    // and the padding of a partial last block are exercised.
    writeFile(dir / "a.bin", std::string(3 << 20, 'x') + "tail");
    // md5sum prints the 32 digits first and then the file name, so the first 32 characters are the
    // digest.
    const std::string ref = run("md5sum '" + (dir / "a.bin").string() + "'").substr(0, 32);
    EXPECT_EQ(FileMD5(dir / "a.bin"), ref);
    writeFile(dir / "empty", "");
    EXPECT_EQ(FileMD5(dir / "empty"), "d41d8cd98f00b204e9800998ecf8427e");
    // A missing file gives the digest of no bytes, the same as an empty file. Callers that must
    // tell the two apart have to check for the file themselves.
    EXPECT_EQ(FileMD5(dir / "missing"), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_TRUE(SameMD5("ABCDEF", "abcdef"));
}

TEST_F(TempDir, InflateWritesOnlyACompleteStreamWithinTheCap) {
    const std::string data = std::string(5 << 20, 'q') + "end";
    const std::string z = zlibOf(data, 6);
    writeFile(dir / "ok.z", z);
    {
        TUpdateFolder out(dir, "out", TUpdateFolder::TOpen::Create);
        // The cap of 6 MiB leaves room for the 5 MiB and 3 bytes of data. The value returned is
        // the digest of the inflated bytes, not of the compressed file.
        EXPECT_EQ(InflateFile(dir / "ok.z", out, "ok.bin", 6 << 20), FileMD5Of(data));
    }
    EXPECT_EQ(readWholeFile(dir / "out" / "ok.bin"), data);

    writeFile(dir / "keep.bin", "old content");
    struct Case {
        const char* what;
        std::string bytes;
        uint64_t cap;
    };
    // The data is 5,242,883 bytes and the first cap 5,242,880, so it is exceeded by just three
    // bytes. Dropping the first two bytes of the stream removes the zlib header and leaves raw
    // deflate, which is refused too.
    const Case cases[] = {
        {"over the cap", z, 5 << 20},
        {"cut short", z.substr(0, z.size() / 2), 6 << 20},
        {"bytes behind the stream", z + "junk", 6 << 20},
        {"not zlib", "this is plain text, not a zlib stream", 6 << 20},
        {"raw deflate", z.substr(2), 6 << 20},
        {"empty", "", 6 << 20},
    };
    TUpdateFolder here(dir, "", TUpdateFolder::TOpen::Existing);
    // All cases aim at the same existing file, which must keep its old content: output may take
    // the target's place only after the stream has ended properly.
    for (const Case& c : cases) {
        writeFile(dir / "bad.z", c.bytes);
        EXPECT_THROW(InflateFile(dir / "bad.z", here, "keep.bin", c.cap), EUpdateFileError) << c.what;
        EXPECT_EQ(readWholeFile(dir / "keep.bin"), "old content") << c.what;
    }
    // After the failures no file with .part in its name may remain in the folder, so an abandoned
    // output has to be removed on the error path.
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find(".part"), std::string::npos) << e.path();
}

// The free space is looked at again as the file grows: another writer taking the disk meanwhile
// stops the stream before the disk runs out, whatever the cap. The file system's answer is stood
// in for: the space at the start, less what the file holds, less what the other writer took once
// the file had reached `otherFrom` bytes.
TEST_F(TempDir, InflateStopsWhereTheDiskWouldRunShortAsTheFileGrows) {
    const std::string data = std::string(6 << 20, 'r');
    const std::string z = zlibOf(data, 9);
    writeFile(dir / "in.z", z);
    struct Case {
        const char* what;
        uint64_t freeAtStart;
        uint64_t otherFrom, otherTakes;
        bool inflated;
        EUpdateFileError::TKind kind;
    };
    constexpr uint64_t MiB = 1 << 20;
    // The figures work against a reserve of 64 MiB. With 60 free nothing may be written; 68 leaves
    // 4 for a file of 6; 90 leaves 26, until the file holds 2 MiB and the other writer takes 30,
    // which leaves 90 - 2 - 30 = 58.
    const Case cases[] = {
        {"room enough", 200 * MiB, 0, 0, true, EUpdateFileError::TKind::Other},
        {"less than the reserve to start with", 60 * MiB, 0, 0, false, EUpdateFileError::TKind::DiskFull},
        {"the file itself would eat into the reserve", 68 * MiB, 0, 0, false,
         EUpdateFileError::TKind::DiskFull},
        {"another writer takes the room meanwhile", 90 * MiB, 2 * MiB, 30 * MiB, false,
         EUpdateFileError::TKind::DiskFull},
    };
    TUpdateFolder here(dir, "", TUpdateFolder::TOpen::Existing);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(dir / "out.bin", "old content");
        uint64_t largest = 0;
        SetFreeDiskSpaceProbe([&](int fd) -> uint64_t {
            struct stat st {};
            ::fstat(fd, &st);
            // A descriptor that is not a regular file, such as a folder's, counts as holding
            // nothing.
            const uint64_t size = S_ISREG(st.st_mode) ? uint64_t(st.st_size) : 0;
            largest = std::max(largest, size);
            const uint64_t other = c.otherTakes && size >= c.otherFrom ? c.otherTakes : 0;
            // The values are unsigned, so the amount taken off is limited to what was free;
            // otherwise a shortage would wrap round to a huge amount of space.
            return c.freeAtStart - std::min(c.freeAtStart, size + other);
        });
        try {
            // The cap of 1024 MiB is far above the 6 MiB of data, so a stop can come from the free
            // space alone.
            EXPECT_EQ(InflateFile(dir / "in.z", here, "out.bin", 1024 * MiB), FileMD5Of(data));
            EXPECT_TRUE(c.inflated);
            EXPECT_EQ(readWholeFile(dir / "out.bin"), data);
        } catch (const EUpdateFileError& e) {
            EXPECT_FALSE(c.inflated) << e.what();
            EXPECT_EQ(e.Kind(), c.kind) << e.what();
            EXPECT_EQ(readWholeFile(dir / "out.bin"), "old content");
            // Never into the reserve by its own writing, and stopped within a piece of the other
            // writer's coming; far below the cap either way.
            const uint64_t ownRoom = c.freeAtStart > 64 * MiB ? c.freeAtStart - 64 * MiB : 0;
            // In numbers: nothing may be written with 60 MiB free, at most 4 MiB with 68, and at
            // most 2 + 1 = 3 MiB when the other writer steps in. The last bound needs the space to
            // be asked for at least once per MiB.
            EXPECT_LE(largest, c.otherTakes ? c.otherFrom + MiB : ownRoom);
        }
        // The probe holds references to this pass's locals, so it is replaced before they go out
        // of scope.
        SetFreeDiskSpaceProbe({});
    }
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find(".part"), std::string::npos) << e.path();
}

// Folders of the program folder that are links: one that stays inside is followed, one that
// leads out refuses the whole install; a file that is a link is replaced, never written through.
TEST_F(TempDir, InstallWritesNothingOutsideTheProgramFolderThroughLinks) {
    struct Case {
        const char* what;
        std::string dest;
        bool installed;
        const char* lands;  // below app when installed
    };
    const Case cases[] = {
        {"a folder link inside", "lib/y.so", true, "real-lib/y.so"},
        {"a folder link out", "plugins/x.so", false, nullptr},
        {"a folder link out, with folders still to make", "plugins/new/z.so", false, nullptr},
        {"a folder link out behind an ordinary folder", "data/away/w.dat", false, nullptr},
        {"a file that is a link out", "readme.txt", true, "readme.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The tree is built anew for each case because a successful install changes a.txt and can
        // replace the readme.txt link.
        fs::remove_all(dir);
        // The away folder lies outside app but still inside the test folder, so it is cleaned up
        // with the rest.
        const fs::path app = dir / "app", upd = dir / "app" / "Update", away = dir / "away";
        writeFile(upd / c.dest, "new content");
        writeFile(upd / "a.txt", "new a");
        writeFile(app / "a.txt", "old a");
        writeFile(away / "readme.txt", "outside");
        fs::create_directories(app / "real-lib");
        fs::create_directory_symlink(app / "real-lib", app / "lib");
        fs::create_directory_symlink(away, app / "plugins");
        fs::create_directories(app / "data");
        fs::create_directory_symlink(away, app / "data" / "away");
        fs::create_symlink(away / "readme.txt", app / "readme.txt");
        // a.txt comes first in the list, so when the second entry is refused the test can see that
        // the first was not left installed either.
        TInstallOutcome o = InstallFiles(app, upd, {"a.txt", c.dest}, "update", {});
        EXPECT_EQ(o.ok, c.installed) << o.error;
        if (c.installed) {
            EXPECT_EQ(readWholeFile(app / c.lands), "new content");
            EXPECT_FALSE(fs::is_symlink(app / c.lands));
            EXPECT_EQ(readWholeFile(app / "a.txt"), "new a");
        } else {
            EXPECT_EQ(o.failedDest, c.dest);
            EXPECT_EQ(o.failure, EUpdateFileError::TKind::Outside) << o.error;
            EXPECT_EQ(readWholeFile(app / "a.txt"), "old a");
        }
        // Nothing outside changed or was added.
        EXPECT_EQ(readWholeFile(away / "readme.txt"), "outside");
        size_t entries = 0;
        for (const auto& e : fs::recursive_directory_iterator(away)) {
            (void)e;
            ++entries;
        }
        // The one entry is readme.txt. Counting recursively also catches an empty folder, such as
        // plugins/new made through the link before the refusal.
        EXPECT_EQ(entries, 1u);
    }
}

TEST_F(TempDir, InstallReplacesInOrderKeepingModeAndSpelling) {
    const fs::path app = dir / "app", upd = dir / "app" / "Update";
    writeFile(upd / "a.txt", "new a");
    writeFile(upd / "Bin" / "b.dll", "new b");
    writeFile(upd / "n" / "new.txt", "new n");
    writeFile(app / "a.txt", "old a");
    // Three spellings meet here: Bin/b.dll in the update folder, bin/b.dll in the list and
    // bin/B.DLL as installed. Source and target both have to be found without regard to case.
    writeFile(app / "bin" / "B.DLL", "old b");
    ::chmod((app / "bin" / "B.DLL").c_str(), 0755);
    std::vector<std::string> log;
    TInstallOutcome o = InstallFiles(app, upd, {"a.txt", "bin/b.dll", "n/new.txt"}, "update",
                                     [&](const std::string& d) { log.push_back(d); });
    ASSERT_TRUE(o.ok) << o.error;
    EXPECT_EQ(log, (std::vector<std::string>{"a.txt", "bin/b.dll", "n/new.txt"}));
    EXPECT_EQ(readWholeFile(app / "a.txt"), "new a");
    EXPECT_EQ(readWholeFile(app / "bin" / "B.DLL"), "new b");  // the installed spelling is kept
    EXPECT_EQ(readWholeFile(app / "n" / "new.txt"), "new n");
    struct stat st {};
    ASSERT_EQ(::stat((app / "bin" / "B.DLL").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);  // an executable stays executable
    // No replaced file is left beside the new one.
    for (const auto& e : fs::recursive_directory_iterator(app))
        EXPECT_EQ(e.path().filename().string().find(".old"), std::string::npos) << e.path();
}

TEST_F(TempDir, InstallIsAllOrNothing) {
    // Each case lists its destinations; the one named fails and nothing of the list stays installed.
    struct Case {
        const char* what;
        std::vector<std::string> dests;
        const char* failed;
    };
    const Case cases[] = {
        // Found before the first copy.
        {"a folder where a file goes", {"a.txt", "bin/b.dll", "c.txt", "d.txt"}, "c.txt"},
        {"a file where a folder goes", {"a.txt", "e/x.txt"}, "e/x.txt"},
        {"nothing to install", {"a.txt", "missing.txt"}, "missing.txt"},
        {"an unsafe path", {"a.txt", "../outside.txt"}, "../outside.txt"},
        // Found only while copying: an earlier entry makes a file where the later one needs a
        // folder (names match without regard to case).
        {"a copy that fails", {"a.txt", "bin/b.dll", "Sub", "sub/x.txt"}, "sub/x.txt"},
    };
    for (const auto& c : cases) {
        fs::remove_all(dir);
        const fs::path app = dir / "app", upd = dir / "app" / "Update";
        writeFile(upd / "a.txt", "new a");
        writeFile(upd / "bin" / "b.dll", "new b");
        writeFile(upd / "c.txt", "new c");
        writeFile(upd / "d.txt", "new d");
        writeFile(upd / "e" / "x.txt", "new x");
        // Sub as a file and sub as a folder can stand side by side only where the file system
        // tells case apart, so this test needs such a file system. Once Sub is installed, its name
        // blocks the folder that sub/x.txt needs.
        writeFile(upd / "Sub", "new sub");
        writeFile(upd / "sub" / "x.txt", "new x");
        writeFile(app / "a.txt", "old a");
        writeFile(app / "bin" / "b.dll", "old b");
        // In the program folder c.txt is a folder and e is a file, the reverse of what the update
        // brings. These are the clashes of the first two cases.
        fs::create_directories(app / "c.txt");
        writeFile(app / "d.txt", "old d");
        writeFile(app / "e", "old e");
        writeFile(dir / "outside.txt", "outside");
        std::vector<std::string> log;
        TInstallOutcome o =
            InstallFiles(app, upd, c.dests, "update", [&](const std::string& d) { log.push_back(d); });
        EXPECT_FALSE(o.ok) << c.what;
        EXPECT_EQ(o.failedDest, c.failed) << c.what;
        EXPECT_FALSE(o.error.empty()) << c.what;
        // Holds for the last case too, where the failure comes after copying has begun. The
        // callback therefore must not report a file while a later one can still undo the install.
        EXPECT_TRUE(log.empty()) << c.what;
        EXPECT_EQ(readWholeFile(app / "a.txt"), "old a") << c.what;
        EXPECT_EQ(readWholeFile(app / "bin" / "b.dll"), "old b") << c.what;
        EXPECT_TRUE(fs::is_directory(app / "c.txt")) << c.what;
        EXPECT_EQ(readWholeFile(app / "d.txt"), "old d") << c.what;
        // Sub had no earlier version, so undoing it means removing it, while a.txt and b.dll need
        // their old content back.
        EXPECT_FALSE(fs::exists(app / "sub") || fs::exists(app / "Sub")) << c.what;
        EXPECT_EQ(readWholeFile(app / "e"), "old e") << c.what;
        EXPECT_EQ(readWholeFile(dir / "outside.txt"), "outside") << c.what;
        for (const auto& e : fs::recursive_directory_iterator(app))
            EXPECT_EQ(e.path().filename().string().find(".old"), std::string::npos) << c.what << e.path();
    }
}

TEST_F(TempDir, InstallMovesTheRunningProgramAside) {
    const fs::path app = dir / "app", upd = dir / "upd";
    writeFile(upd / "UPDATE", "new program");
    writeFile(app / "update", "running program");
    ::chmod((app / "update").c_str(), 0755);
    // An update.tmp from an earlier run must not stand in the way; the running program's file
    // takes its place.
    writeFile(app / "update.tmp", "older leftover");
    // UPDATE matches the fourth argument without regard to case, and that match selects the
    // special treatment: the old file stays on as update.tmp, where other replaced files leave
    // nothing behind.
    TInstallOutcome o = InstallFiles(app, upd, {"UPDATE"}, "update", {});
    ASSERT_TRUE(o.ok) << o.error;
    EXPECT_EQ(readWholeFile(app / "update"), "new program");
    EXPECT_EQ(readWholeFile(app / "update.tmp"), "running program");
    struct stat st {};
    // The new file was written without execute permission, so the mode must come from the program
    // it replaces, or the next start would fail.
    ASSERT_EQ(::stat((app / "update").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
}

// ---- command line, record, version library ----

TEST(UpdateIntf, CommandLineOfTheMainProgram) {
    const std::string line =
        GetExecParamStr("{11111111-2222-3333-4444-555555555555}", "/opt/Velmora/", "Marrowby",
                        "Config\\Version.xml", "libQuillon.so", "UserData\\LoginInfo.xml", 0, 33104);
    // Order, quoting and the closing space are all fixed here. The text values are quoted so that
    // a path with spaces stays one argument; the id and the two numbers are not.
    EXPECT_EQ(
        line,
        "ID={11111111-2222-3333-4444-555555555555} AppHandle=0 AppMessage=33104 UpdateDll=\"libQuillon.so\" "
        "VerFile=\"Config\\Version.xml\" ProxyFile=\"UserData\\LoginInfo.xml\" ExeApp=\"Marrowby\" "
        "AppPath=\"/opt/Velmora/\" ");
    // The line is read back through the splitter, which removes the quotes. Names come back in
    // upper case, so AppHandle is looked up as APPHANDLE.
    auto params = ParseExecParams(SplitCommandLine(line));
    EXPECT_EQ(params["ID"], "{11111111-2222-3333-4444-555555555555}");
    EXPECT_EQ(params["APPHANDLE"], "0");
    EXPECT_EQ(params["APPPATH"], "/opt/Velmora/");
    EXPECT_EQ(params["VERFILE"], "Config\\Version.xml");
    // Names are matched without regard to case; quotes around a value are removed.
    auto other = ParseExecParams({"apppath=\"/a b/\"", "noequals", "=x"});
    // An item without an equals sign and one without a name before it are both dropped, which
    // leaves one of the three.
    EXPECT_EQ(other.size(), 1u);
    EXPECT_EQ(other["APPPATH"], "/a b/");
    // Quotes may open in the middle of an item: the space between x and y does not split it, and
    // the quotes themselves disappear.
    EXPECT_EQ(SplitCommandLine("a=\"x y\" b=1"), (std::vector<std::string>{"a=x y", "b=1"}));
}

TEST(UpdateIntf, GuidTextAndRecordBytesMatchPythonStruct) {
    auto g = StringToGUID("{01234567-89ab-CDEF-0011-223344556677}");
    ASSERT_TRUE(g);
    EXPECT_EQ(GUIDToString(*g), "{01234567-89AB-CDEF-0011-223344556677}");
    // In turn: empty text, no braces, a last group one digit short, a letter that is not hex, and
    // a text of the right length with its hyphens in the wrong places.
    for (const char* bad :
         {"", "01234567-89ab-cdef-0011-223344556677", "{01234567-89ab-cdef-0011-22334455667}",
          "{01234567-89ab-cdef-0011-22334455667g}", "{0123456789ab-cdef-0011-2233-44556677}"})
        EXPECT_FALSE(StringToGUID(bad)) << bad;

    TUpdateNotifyRec r = MakeUpdateNotifyRec(*g, "/opt/V/", 33104, "libQuillon.so", "config\\Version.xml",
                                             "UserData\\LoginInfo.xml");
    std::string mine(reinterpret_cast<const char*>(&r), sizeof r);
    // The < in the format means little-endian without padding, so the number must sit at byte 16 +
    // 1025 = 1041 and the record must be packed. Python fills each text with zeros, so unused
    // bytes must be zero here too. Backslashes are escaped three times, for C++, the shell and
    // Python: eight in this source become one.
    const std::string py =
        run("python3 -c \"import struct,uuid,sys;"
            "g=uuid.UUID('01234567-89ab-cdef-0011-223344556677').bytes_le;"
            "sys.stdout.write(struct.pack('<16s1025si1025s1025s1025s',g,b'/opt/V/',33104,b'libQuillon.so',"
            "b'config\\\\\\\\Version.xml',b'UserData\\\\\\\\LoginInfo.xml').hex())\"");
    // 16 + 4 * 1025 + 4 = 4120 bytes, two hex digits each. Stopping here also covers a python3
    // that could not run, since its output would be too short.
    ASSERT_EQ(py.size(), 2 * 4120u);
    std::string hex;
    static const char* h = "0123456789abcdef";
    // The loop variable is unsigned so that bytes from 0x80 up give a valid index; 0xef becomes
    // h[14] and h[15], the text ef.
    for (unsigned char c : mine) {
        hex += h[c >> 4];
        hex += h[c & 15];
    }
    EXPECT_EQ(hex, py);

    // Texts are cut to 1,024 bytes and end with a zero.
    TUpdateNotifyRec longRec = MakeUpdateNotifyRec(*g, std::string(2000, 'p'), 1, "", "", "");
    EXPECT_EQ(RecText(longRec.AppPath), std::string(1024, 'p'));
}

class VersionLibraryCalls : public TempDir {};

TEST_F(VersionLibraryCalls, LoadedByPathFromTheProgramFolderOnly) {
    const fs::path lib = QUILLON_PATH;
    // The library's own folder plays the program folder; both calls take it as their last
    // argument.
    const fs::path binDir = lib.parent_path();
    ::setenv("XDG_CONFIG_HOME", (dir / "cfg").c_str(), 1);
    writeFile(dir / "config" / "Version.xml",
              "<lastversion><version>V3.0a</version><update>d</update></lastversion>");
    // The password goes into the file protected and is expected back as pw, so GetProxyCfg has to
    // undo the protection. ProxyAuth is the text True and must be read as a bool.
    writeFile(
        dir / "UserData" / "LoginInfo.xml",
        "<LoginInfo><User ProxyType=\"1\" ProxyHost=\"127.0.0.1\" ProxyPort=\"3128\" ProxyAuth=\"True\" "
        "ProxyUser=\"u\" ProxyPassword=\"" +
            platform::protectPassword("pw") + "\"/></LoginInfo>");
    EXPECT_EQ(GetAppVer((dir / "config" / "Version.xml").string(), lib.string(), binDir), "V3.0a");
    TProxyCfg cfg;
    ASSERT_TRUE(GetProxyCfg(lib.string(), (dir / "UserData" / "LoginInfo.xml").string(), cfg, binDir));
    EXPECT_EQ(cfg.ProxyType, 1);
    EXPECT_EQ(cfg.ProxyHost, "127.0.0.1");
    EXPECT_EQ(cfg.ProxyPort, 3128);
    EXPECT_TRUE(cfg.ProxyAuth);
    EXPECT_EQ(cfg.ProxyPassword, "pw");

    // A copy of the library outside the program folder is not loaded.
    fs::copy_file(lib, dir / "libQuillon.so");
    EXPECT_EQ(GetAppVer((dir / "config" / "Version.xml").string(), (dir / "libQuillon.so").string(), binDir),
              "");
    TProxyCfg untouched;
    // 9 is a value the call would not leave by chance: it shows that a refused call does not touch
    // the caller's record, not even to reset it.
    untouched.ProxyType = 9;
    EXPECT_FALSE(GetProxyCfg((dir / "libQuillon.so").string(), (dir / "UserData" / "LoginInfo.xml").string(),
                             untouched, binDir));
    EXPECT_EQ(untouched.ProxyType, 9);
    // Missing library, missing file: empty and false.
    EXPECT_EQ(GetAppVer((dir / "config" / "Version.xml").string(), (binDir / "libNone.so").string(), binDir),
              "");
    EXPECT_EQ(GetAppVer((dir / "none.xml").string(), lib.string(), binDir), "");
}

// ---- pending update at close ----

class PendingUpdate : public TempDir {
protected:
    // The base SetUp has to run first because it sets dir, which the paths here are built from.
    // Every test starts from version V1.
    void SetUp() override {
        TempDir::SetUp();
        writeFile(dir / "config" / "version.xml",
                  "<lastversion><version>V1</version><update>2011</update></lastversion>");
    }
    // Writes the list with version V2 and its date; both must end up in version.xml once the
    // update has been applied.
    void list(const std::string& files) {
        writeFile(dir / "update" / "download.xml",
                  "<download version=\"V2\" LastTime=\"2012-06-01\"><files>" + files + "</files></download>");
    }
};

// Everything an update needs is in place except update/NewUpdate.dat, so the marker alone decides
// whether anything happens.
TEST_F(PendingUpdate, NoMarkerTouchesNothing) {
    list("<file dest=\"a.txt\" src=\"x\"/>");
    writeFile(dir / "update" / "a.txt", "new");
    writeFile(dir / "a.txt", "old");
    TPendingUpdateOutcome o = ApplyPendingUpdate(dir);
    EXPECT_FALSE(o.markerFound);
    EXPECT_EQ(readWholeFile(dir / "a.txt"), "old");
    EXPECT_EQ(versionfile::ReadVersion(dir / "config" / "version.xml"), "V1");
}

TEST_F(PendingUpdate, AppliesFilesRemovesMarkerAndRecordsTheVersion) {
    // Three entries, three outcomes: a file replaced, a file placed in folders that do not exist
    // yet, and one whose source is missing.
    list("<file dest=\"a.txt\" src=\"x\"/><file dest=\"new/dir/b.txt\" src=\"y\"/><file dest=\"c.txt\"/>");
    writeFile(dir / "update" / "NewUpdate.dat", "");
    writeFile(dir / "update" / "a.txt", "new a");
    writeFile(dir / "update" / "new" / "dir" / "b.txt", "new b");
    writeFile(dir / "a.txt", "old a");
    // The old file is set aside under the .ren name while the new one is put in place, so a
    // leftover there must neither block the step nor survive it.
    writeFile(dir / "a.txt.ren", "leftover of an earlier attempt");
    writeFile(dir / "c.txt", "old c");  // its source is missing from the update folder
    TPendingUpdateOutcome o = ApplyPendingUpdate(dir);
    // The update counts as applied although c.txt was skipped: a missing source costs its own
    // entry, not the others.
    EXPECT_TRUE(o.applied);
    EXPECT_EQ(readWholeFile(dir / "a.txt"), "new a");
    EXPECT_EQ(readWholeFile(dir / "new" / "dir" / "b.txt"), "new b");
    EXPECT_FALSE(fs::exists(dir / "a.txt.ren"));
    EXPECT_FALSE(fs::exists(dir / "new" / "dir" / "b.txt.ren"));
    // A failed copy puts the old file back instead of leaving it aside.
    EXPECT_EQ(readWholeFile(dir / "c.txt"), "old c");
    EXPECT_FALSE(fs::exists(dir / "c.txt.ren"));
    EXPECT_EQ(o.skipped, (std::vector<std::string>{"c.txt"}));
    // With the marker gone, the next call finds no pending update and does not repeat the work.
    EXPECT_FALSE(fs::exists(dir / "update" / "NewUpdate.dat"));
    EXPECT_EQ(versionfile::ReadVersion(dir / "config" / "version.xml"), "V2");
    EXPECT_NE(readWholeFile(dir / "config" / "version.xml").find("<update>2012-06-01</update>"),
              std::string::npos);
}

TEST_F(PendingUpdate, UnsafeOrUnreadableListTouchesNothingAndKeepsTheMarker) {
    // The first list opens with a good entry, so ok.txt staying old shows that all entries are
    // checked before the first is copied.
    const std::string lists[] = {
        "<file dest=\"ok.txt\"/><file dest=\"../escape.txt\"/>",
        "<file dest=\"/tmp/abs.txt\"/>",
    };
    // Written once, before the loop: the second pass and the two calls after it depend on the
    // marker having survived each refusal.
    writeFile(dir / "update" / "NewUpdate.dat", "");
    writeFile(dir / "update" / "ok.txt", "new");
    writeFile(dir / "ok.txt", "old");
    for (const std::string& l : lists) {
        list(l);
        TPendingUpdateOutcome o = ApplyPendingUpdate(dir);
        EXPECT_TRUE(o.markerFound);
        EXPECT_FALSE(o.applied) << l;
        EXPECT_FALSE(o.errors.empty());
        EXPECT_EQ(readWholeFile(dir / "ok.txt"), "old") << l;
        EXPECT_TRUE(fs::exists(dir / "update" / "NewUpdate.dat"));
    }
    // An unclosed list and then no list at all: both are refused like the unsafe ones, and the
    // recorded version stays V1.
    writeFile(dir / "update" / "download.xml", "<download><files>");
    EXPECT_FALSE(ApplyPendingUpdate(dir).applied);
    fs::remove(dir / "update" / "download.xml");
    EXPECT_FALSE(ApplyPendingUpdate(dir).applied);
    EXPECT_EQ(versionfile::ReadVersion(dir / "config" / "version.xml"), "V1");
}

TEST_F(PendingUpdate, WritesNothingThroughAFolderLinkLeadingOut) {
    // This folder must lie outside dir, which is the program folder here, so TearDown does not
    // reach it and the test removes it itself.
    const fs::path away = dir.parent_path() / (dir.filename().string() + "-away");
    fs::create_directories(away);
    fs::create_directory_symlink(away, dir / "plugins");
    list("<file dest=\"plugins/x.so\"/><file dest=\"a.txt\"/>");
    writeFile(dir / "update" / "NewUpdate.dat", "");
    writeFile(dir / "update" / "plugins" / "x.so", "new x");
    writeFile(dir / "update" / "a.txt", "new a");
    TPendingUpdateOutcome o = ApplyPendingUpdate(dir);
    // InstallFiles refuses a whole list for a link leading out; here the entry is skipped by
    // itself and a.txt is still replaced.
    EXPECT_EQ(o.skipped, (std::vector<std::string>{"plugins/x.so"}));
    EXPECT_EQ(o.replaced, (std::vector<std::string>{"a.txt"}));
    EXPECT_TRUE(fs::is_empty(away));
    fs::remove_all(away);
}

TEST_F(PendingUpdate, BrokenVersionFileIsReportedAfterTheFiles) {
    list("<file dest=\"a.txt\"/>");
    writeFile(dir / "update" / "NewUpdate.dat", "");
    writeFile(dir / "update" / "a.txt", "new");
    // The update element is left out, unlike in the file SetUp writes, and that makes the version
    // step fail.
    writeFile(dir / "config" / "version.xml", "<lastversion><version>V1</version></lastversion>");
    TPendingUpdateOutcome o = ApplyPendingUpdate(dir);
    EXPECT_TRUE(o.applied);
    EXPECT_EQ(readWholeFile(dir / "a.txt"), "new");
    ASSERT_FALSE(o.errors.empty());
    // The files are already in place when the version is recorded, so this message is the last in
    // errors and applied stays true.
    EXPECT_NE(o.errors.back().find("version file not changed"), std::string::npos);
}

}  // namespace
