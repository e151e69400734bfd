/*
 * Checks update::archiveIsSafe against gzip tar archives built on the fly with writeTarGz: each
 * case is written to the same temporary path, replacing the one before, and the verdict is
 * compared with the expected one, with the reason printed on a mismatch. A second test expects
 * refusal for a truncated archive, plain text and a path that does not exist.
 */
#include "update/archive_check.h"

#include "archive_maker.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

using testsupport::ArchiveEntry;
using Kind = ArchiveEntry::Kind;

TEST(ArchiveCheck, OnlyWhatStaysInsideTheFolderPasses) {
    struct Case {
        const char* name;
        std::vector<ArchiveEntry> entries;
        bool safe;
    };
    // "Vireon/a/up" -> "../b" resolves to Vireon/b and stays inside, while "Vireon/up" ->
    // "../../x" climbs above the root. An archive with no entries is expected to fail as well.
    const Case cases[] = {
        {"a release", {{Kind::kFolder, "Vireon/", ""}, {Kind::kFile, "Vireon/vireon", "#!/bin/sh\n", 0755},
                       {Kind::kFolder, "Vireon/docs/", ""}, {Kind::kFile, "Vireon/docs/readme.txt", "hi"},
                       {Kind::kSymlink, "Vireon/docs/manual.html", "../docs/readme.txt"},
                       {Kind::kHardlink, "Vireon/copy", "Vireon/vireon"}},
         true},
        {"./ names", {{Kind::kFile, "./vireon", "x"}}, true},
        {"an absolute name", {{Kind::kFile, "/etc/cron.d/x", "x"}}, false},
        {"a .. component", {{Kind::kFile, "Vireon/../../evil", "x"}}, false},
        {"an entry ../evil", {{Kind::kFile, "../evil", "x"}}, false},
        {"a link to an absolute path", {{Kind::kSymlink, "Vireon/lib", "/usr/lib"}}, false},
        {"a link climbing out", {{Kind::kSymlink, "Vireon/up", "../../x"}}, false},
        {"a link to the folder above its own, still inside", {{Kind::kSymlink, "Vireon/a/up", "../b"}}, true},
        {"a hard link outside", {{Kind::kHardlink, "Vireon/p", "../etc/passwd"}}, false},
        {"a device", {{Kind::kCharDevice, "Vireon/null", ""}}, false},
        {"a FIFO", {{Kind::kFifo, "Vireon/pipe", ""}}, false},
        {"empty", {}, false},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        // Every case uses the same name, so each write replaces the previous case's archive.
        const std::string path = dir.file("a.tar.gz");
        ASSERT_TRUE(testsupport::writeTarGz(path, c.entries)) << c.name;
        std::string reason;
        EXPECT_EQ(update::archiveIsSafe(path, &reason), c.safe) << c.name << ": " << reason;
    }
}

TEST(ArchiveCheck, DamagedOrForeignFilesAreRefused) {
    testsupport::TempDir dir;
    const std::string whole = dir.file("whole.tar.gz");
    ASSERT_TRUE(testsupport::writeTarGz(whole, {{Kind::kFile, "vireon", std::string(200000, 'x')}}));
    std::string bytes = testsupport::readFile(whole);
    // Keeping only the first half of the compressed bytes cuts the stream inside the 200000-byte
    // entry, so reading must fail partway rather than at the start.
    const std::string cut = dir.write("cut.tar.gz", bytes.substr(0, bytes.size() / 2));
    EXPECT_FALSE(update::archiveIsSafe(cut));
    EXPECT_FALSE(update::archiveIsSafe(dir.write("text.tar.gz", "just some text, not an archive")));
    EXPECT_FALSE(update::archiveIsSafe(dir.file("missing.tar.gz")));
}

}  // namespace
