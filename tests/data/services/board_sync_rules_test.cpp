/*
 * Pins the rules for taking over boards pulled from the server, as plain functions without storage
 * or network. They decide which media paths are accepted, which extension a download gets, where
 * keyboard tiles point, and whether the server's version of a board replaces the local one. Most
 * checks run through tables whose failing row is named in the message.
 */
#include "data/services/board_sync_rules.h"

#include <gtest/gtest.h>

namespace kivoru::test {
namespace {

TEST(BoardSyncRules, PulledMediaPathsStayInsideTheirPlaces)
{
    struct Case {
        const char *path;
        bool accepted;
    };
    // Accepted are an empty path, the two schemes followed by a plain id, and relative paths under
    // assets/ or media/. Parent steps, backslashes, empty segments and media/local_only/ are
    // refused even behind an allowed start.
    const Case cases[] = {
        {"", true},
        {"remote-media://abc-1_2", true},
        {"pixabay://123", true},
        {"assets/images/kivoru/12.png", true},
        {"media/images/remote-x.png", true},
        {"/etc/passwd", false},
        {"../x", false},
        {"media/../../x", false},
        {"assets/../../x", false},
        {"C:\\x", false},
        {"media\\images\\x.png", false},
        {"media/local_only/t/p.jpg", false},
        {"remote-media://../x", false},
        {"remote-media://a/b", false},
        {"remote-media://", false},
        {"pixabay://a b", false},
        {"file:///etc/passwd", false},
        {"media", false},
        {"elsewhere/x.png", false},
        {"media//x.png", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isAcceptedPulledMediaPath(QString::fromUtf8(c.path)), c.accepted) << c.path;
}

TEST(BoardSyncRules, DownloadedFilesTakeTheExtensionOfTheirType)
{
    struct Case {
        const char *type;
        bool picture;
        const char *extension;
    };
    // The type is compared without regard to case. One that is not known falls back to .jpg for a
    // picture and to .bin for a sound.
    const Case cases[] = {
        {"image/jpeg", true, ".jpg"}, {"image/PNG", true, ".png"},
        {"image/webp", true, ".jpg"}, {"audio/wav", false, ".wav"},
        {"audio/aac", false, ".m4a"}, {"audio/mp4", false, ".m4a"},
        {"audio/ogg", false, ".bin"}, {"application/octet-stream", true, ".jpg"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(extensionForContentType(QString::fromUtf8(c.type), c.picture), QString::fromUtf8(c.extension))
            << c.type;
    // The three endings match those of the audio rows above, so a download saved under one of them
    // is among the names listed.
    EXPECT_EQ(downloadedMediaCandidates(QStringLiteral("m1"), false),
              (QStringList{QStringLiteral("media/audio/remote-m1.wav"), QStringLiteral("media/audio/remote-m1.m4a"),
                           QStringLiteral("media/audio/remote-m1.bin")}));
}

TEST(BoardSyncRules, TheKeyboardLinkFollowsTheLocalKeyboard)
{
    const auto tile = [](const char *id, TileAction action, std::optional<QString> target) {
        return TileEntity{.id = QString::fromLatin1(id),
                          .boardId = QStringLiteral("b"),
                          .wordHebrew = QStringLiteral("w"),
                          .tileAction = action,
                          .navigationBoardId = std::move(target)};
    };
    const std::vector<TileEntity> pulled{
        tile("nav", TileAction::navigate, QStringLiteral("builtin:keyboard")),
        tile("row", TileAction::loadDynamicRow, QStringLiteral("builtin:keyboard")),
        tile("other", TileAction::navigate, QStringLiteral("board-2")),
    };

    const std::vector<TileEntity> linked = remapKeyboardSentinel(pulled, QStringLiteral("kb"));
    EXPECT_EQ(linked[0].navigationBoardId, QStringLiteral("kb"));
    EXPECT_EQ(linked[0].tileAction, TileAction::navigate);
    EXPECT_EQ(linked[2].navigationBoardId, QStringLiteral("board-2"));

    // Without a local keyboard the marker has no board to stand for, so the navigating and the
    // row-loading tile both become addWord. The tile to board-2 is untouched either way.
    const std::vector<TileEntity> plain = remapKeyboardSentinel(pulled, std::nullopt);
    EXPECT_EQ(plain[0].navigationBoardId, std::nullopt);
    EXPECT_EQ(plain[0].tileAction, TileAction::addWord);
    EXPECT_EQ(plain[1].tileAction, TileAction::addWord);
    EXPECT_EQ(plain[2].navigationBoardId, QStringLiteral("board-2"));
}

TEST(BoardSyncRules, RevisionsDecideWhetherTheServersVersionIsTaken)
{
    const auto at = [](std::int64_t s) { return DateTime::fromSecondsSinceEpoch(s, DateTime::Kind::Utc); };
    const std::int64_t revision = at(500).microsecondsSinceEpoch();
    // An edit is told by updatedAt against lastSyncedAt: 100 before 200 is clean, 300 after 200 is
    // edited. The known revision is 500 s, or 500,000,000 microseconds.
    BoardEntity clean{.id = QStringLiteral("b"), .name = QStringLiteral("n"), .createdAt = at(1), .updatedAt = at(100)};
    clean.lastSyncedAt = at(200);
    clean.serverRevisionUs = revision;
    BoardEntity edited = clean;
    edited.updatedAt = at(300);
    BoardEntity mirror = edited;
    mirror.remoteRole = QStringLiteral("received");
    BoardEntity neverSynced = clean;
    neverSynced.lastSyncedAt.reset();
    neverSynced.serverRevisionUs.reset();

    struct Case {
        const char *name;
        const BoardEntity *local;
        std::optional<std::int64_t> stamp;
        ServerVersionStep step;
    };
    // An equal stamp means that the server has nothing new, so even edits stay. The edited row
    // uses revision + 7 because + 1 is the board's own push, which keeps the local version. A
    // received mirror is overwritten without a copy; a board without a sync record gets one, as
    // nothing shows that it is unchanged.
    const Case cases[] = {
        {"new here", nullptr, revision, ServerVersionStep::pull},
        {"no stamp", &clean, std::nullopt, ServerVersionStep::keepLocal},
        {"same revision, edited", &edited, revision, ServerVersionStep::keepLocal},
        {"server moved, clean", &clean, revision + 1, ServerVersionStep::pull},
        {"server moved, edited", &edited, revision + 7, ServerVersionStep::pullKeepingLocalCopy},
        {"server holds this push", &edited, pushRevisionUs(edited), ServerVersionStep::keepLocal},
        {"mirror edited", &mirror, revision + 7, ServerVersionStep::pull},
        {"never synced, on the server", &neverSynced, revision, ServerVersionStep::pullKeepingLocalCopy},
    };
    for (const Case &c : cases)
        EXPECT_EQ(decideServerVersion(c.local, c.stamp), c.step) << c.name;
    // The edit at 300 s is older than the known revision at 500 s, so the push takes the next
    // number, 500,000,001, and still counts as newer.
    EXPECT_EQ(pushRevisionUs(edited), revision + 1);
}

} // namespace
} // namespace kivoru::test
