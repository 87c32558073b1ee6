// The server's data folder and store hold accounts and boards: closed to other users.

#include "server_harness.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace kivoru::server::testing {
namespace {

// The permission bits of a file or folder; -1 when it is missing.
int serverFileModeOf(const std::filesystem::path &path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return -1;
    }
    // The mask drops the file type bits but keeps setuid, setgid and sticky, so an unexpected
    // special bit also fails a comparison with 0700 or 0600.
    return int(info.st_mode & 07777);
}

TEST(ServerDataFolderPermissions, TheFolderAndStoreAreTheOwnersOnlyNewOrLeftOpenBefore)
{
    for (const bool earlier : {false, true}) {
        SCOPED_TRACE(earlier ? "left open by an earlier version" : "new");
        TemporaryFolder folder;
        const auto data = folder.path() / "data";
        if (earlier) {
            {
                // The inner block destroys this harness, so the folder and store exist and their
                // server is gone before the modes are widened. The second harness must then
                // tighten files it did not create.
                ServerHarness first({}, data);
            }
            std::filesystem::permissions(data, std::filesystem::perms(0755));
            std::filesystem::permissions(data / "kivoru-server.sqlite", std::filesystem::perms(0644));
        }
        ServerHarness server({}, data);
        // Registering writes to the store, so the side files have had a reason to appear before
        // their modes are read.
        server.registerUser("jo@example.com", "secret1");
        EXPECT_EQ(serverFileModeOf(data), 0700);
        EXPECT_EQ(serverFileModeOf(data / "kivoru-server.sqlite"), 0600);
        for (const char *side : {"kivoru-server.sqlite-wal", "kivoru-server.sqlite-shm"}) {
            const int mode = serverFileModeOf(data / side);
            // SQLite keeps these two files only at times, so absence is accepted here but not for
            // the files checked below.
            if (mode != -1) {
                EXPECT_EQ(mode, 0600) << side;
            }
        }
        EXPECT_EQ(serverFileModeOf(data / "signing.key"), 0600);
        EXPECT_EQ(serverFileModeOf(data / "server.log"), 0600);
    }
}

} // namespace
} // namespace kivoru::server::testing
