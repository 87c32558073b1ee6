#include "data/services/board_export_service.h"

#include "data/providers/repository_providers.h"
#include "data/providers/settings_providers.h"
#include "data/services/task_result.h"
#include "platform/provider_container.h"
#include "support/fake_user_settings_repository.h"
#include "support/run_task.h"
#include "support/scoped_data_directory.h"
#include "support/time_zone.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace kivoru {
namespace {

using test::resultOf;
using test::runTask;

DateTime onExportDay(int hour, int minute, int microsecond = 0)
{
    return DateTime::fromFields(
        {.year = 2026, .month = 3, .day = 4, .hour = hour, .minute = minute, .microsecond = microsecond});
}

std::shared_ptr<const BoardEntity> board(const QString &id, const QString &name)
{
    BoardEntity b{.id = id, .name = name, .createdAt = onExportDay(9, 0), .updatedAt = onExportDay(9, 30)};
    b.gridColumns = 2;
    b.gridRows = 1;
    b.defaultTextScale = 1.0;
    b.sortOrder = 7;
    return std::make_shared<const BoardEntity>(b);
}

TileEntityPtr tile(TileEntity t)
{
    t.boardId = QStringLiteral("b1");
    t.createdAt = onExportDay(9, 0);
    t.updatedAt = onExportDay(9, 0);
    return std::make_shared<const TileEntity>(std::move(t));
}

const std::string goldenExport = R"json({
  "exportVersion": 1,
  "exportedAt": "2026-03-04T12:05:00.007009",
  "boards": [
    {
      "board": {
        "id": "b1",
        "name": "אוכל",
        "description": null,
        "gridColumns": 2,
        "gridRows": 1,
        "backgroundColor": "#FAF8F5",
        "keepBackgroundOnNavigation": false,
        "showReadingLine": true,
        "readingLinePosition": "top",
        "readingLineDisplayMode": "pictureAndWord",
        "defaultTileShape": "rounded",
        "defaultTextScale": 1.0,
        "defaultImageScale": 1.0,
        "tileDisplayMode": "pictureAndWord",
        "visibleColumns": 0,
        "corePackColumns": 0,
        "dynamicRowEnabled": false,
        "dynamicRowColor": null,
        "creationMethod": "unknown",
        "isTemplate": false,
        "isLocked": false,
        "isFolder": false,
        "folderId": null,
        "folderColor": null,
        "cardBorderColor": null,
        "lastSyncedAt": null,
        "remoteRole": null,
        "remoteCounterpartUserId": null,
        "remoteCounterpartEmail": null,
        "accountUserId": null,
        "serverRevisionUs": null
      },
      "tiles": [
        {
          "wordHebrew": "תפוח",
          "wordCategory": "noun",
          "imageSource": "arasaac",
          "imagePath": "",
          "kivoruId": null,
          "conceptId": null,
          "imagePinned": false,
          "arasaacId": 2462,
          "source": "unknown",
          "soundSource": "tts",
          "soundPath": null,
          "backgroundColor": null,
          "textColor": null,
          "borderColor": null,
          "borderWidth": 2.0,
          "tileShape": null,
          "tileAction": "addWord",
          "navigationBoardId": null,
          "textScale": null,
          "imageScale": null,
          "displayMode": null,
          "speakOnNavigate": false,
          "isAnchored": false,
          "isCorePack": false,
          "isDynamicRow": false,
          "nikudText": null,
          "animationPlayMode": null,
          "animationLineMode": null,
          "animationShowBackground": null,
          "gridColumn": 0,
          "gridRow": 0,
          "gridColumnSpan": 1,
          "gridRowSpan": 1
        },
        {
          "wordHebrew": "לרקוד",
          "wordCategory": "functionWord",
          "imageSource": "animation",
          "imagePath": "animations/dance.webp",
          "kivoruId": null,
          "conceptId": null,
          "imagePinned": false,
          "arasaacId": null,
          "source": "unknown",
          "soundSource": "tts",
          "soundPath": null,
          "backgroundColor": null,
          "textColor": null,
          "borderColor": null,
          "borderWidth": null,
          "tileShape": null,
          "tileAction": "openUrl",
          "navigationBoardId": null,
          "actionTarget": "https://example.org",
          "textScale": null,
          "imageScale": null,
          "displayMode": null,
          "speakOnNavigate": false,
          "isAnchored": false,
          "isCorePack": false,
          "isDynamicRow": false,
          "nikudText": null,
          "animationPlayMode": null,
          "animationLineMode": null,
          "animationShowBackground": null,
          "gridColumn": 1,
          "gridRow": 0,
          "gridColumnSpan": 1,
          "gridRowSpan": 1
        }
      ]
    }
  ]
})json";

// One board with a web picture, a recording, an animation and a deleted tile; the whole
// document is compared, so key order, the media rewrites and the reals' ".0" all count.
TEST(BoardExportServiceTest, WritesTheDocumentInItsOrderWithoutMedia)
{
    const std::vector<BoardExportEntry> entries{
        {board(QStringLiteral("b1"), QStringLiteral("אוכל")),
         {tile({.id = QStringLiteral("t1"),
                .wordHebrew = QStringLiteral("תפוח"),
                .wordCategory = WordCategory::noun,
                .imageSource = ImageSource::pixabay,
                .imagePath = QStringLiteral("pixabay://123"),
                .arasaacId = 2462,
                .soundSource = SoundSource::recorded,
                .soundPath = QStringLiteral("media/audio/a.wav"),
                .borderWidth = 2.0}),
          tile({.id = QStringLiteral("t2"),
                .wordHebrew = QStringLiteral("לרקוד"),
                .imageSource = ImageSource::animation,
                .imagePath = QStringLiteral("animations/dance.webp"),
                .tileAction = TileAction::openUrl,
                .actionTarget = QStringLiteral("https://example.org"),
                .gridColumn = 1}),
          tile({.id = QStringLiteral("t3"), .wordHebrew = QStringLiteral("מחוק"), .deletedAt = onExportDay(10, 0)})}},
    };
    const QString text = BoardExportService().exportToJson(entries, onExportDay(12, 5, 7009));

    EXPECT_EQ(text.toStdString(), goldenExport);
}

TEST(BoardExportServiceTest, NoBoardsGiveAnEmptyArray)
{
    const QString text = BoardExportService().exportToJson({}, onExportDay(12, 0));
    const Json document = Json::parse(text.toStdString());
    ASSERT_TRUE(document.at("boards").is_array());
    EXPECT_TRUE(document.at("boards").empty());
    EXPECT_EQ(document.at("exportedAt"), "2026-03-04T12:00:00.000");
}

TEST(BoardExportServiceTest, SafeFileNames)
{
    const struct {
        QString name;
        QString safe;
    } cases[] = {
        {QStringLiteral("My board: food?"), QStringLiteral("My_board_food")},
        {QStringLiteral("._.._"), QStringLiteral("board")},
        {QString(), QStringLiteral("board")},
        {QStringLiteral("a\\b/c*d\"e<f>g|h"), QStringLiteral("a_b_c_d_e_f_g_h")},
        {QStringLiteral("tab\tand\x01"
                        "ctl"),
         QStringLiteral("tab_and_ctl")},
        {QStringLiteral("  אוכל   טעים  "), QStringLiteral("אוכל_טעים")},
        {QString(70, u'x'), QString(60, u'x')},
        {QStringLiteral("..hidden.name.."), QStringLiteral("hidden.name")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BoardExportService::safeFileName(c.name), c.safe) << c.name.toStdString();

    EXPECT_EQ(BoardExportService::boardFileName(QStringLiteral("My board"), 1700000000123),
              QStringLiteral("kivoru_My_board_1700000000123.json"));
    EXPECT_EQ(BoardExportService::exportAllFileName(42), QStringLiteral("kivoru_export_42.json"));
}

TEST(BoardExportServiceTest, WritesTheTemporaryFileReplacingAnOldOne)
{
    const QString name = QStringLiteral("kivoru_export_test_%1.json").arg(QCoreApplication::applicationPid());
    const QString first = BoardExportService::writeTemporaryFile(QStringLiteral("old and longer"), name);
    const QString path = BoardExportService::writeTemporaryFile(QStringLiteral("{\"שלום\": 1}"), name);
    EXPECT_EQ(first, path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), QStringLiteral("{\"שלום\": 1}"));
    file.remove();

    EXPECT_THROW(BoardExportService::writeTemporaryFile(QStringLiteral("x"), QStringLiteral("no/such/folder/x.json")),
                 BoardExportError);
}

class ExportableBoardsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        container.read(userSettingsProvider);
        settings->deliver(UserSettings::newRecord(AppLanguage::he));
    }
    void add(const QString &id, qint64 sortOrder, bool locked = false,
             std::optional<QString> description = std::nullopt)
    {
        BoardEntity b{.id = id, .name = id, .createdAt = DateTime::now(), .updatedAt = DateTime::now()};
        b.sortOrder = sortOrder;
        b.isLocked = locked;
        b.description = description;
        runTask(container.read(boardRepositoryProvider)->createBoard(b));
        TileEntity t{.id = id + QStringLiteral("-tile"),
                     .boardId = id,
                     .wordHebrew = id,
                     .createdAt = DateTime::now(),
                     .updatedAt = DateTime::now()};
        runTask(container.read(tileRepositoryProvider)->createTile(t));
    }

    test::ScopedDataDirectory dataDirectory;
    std::shared_ptr<test::FakeUserSettingsRepository> settings = std::make_shared<test::FakeUserSettingsRepository>();
    ProviderContainer container{std::vector<Override>{userSettingsRepositoryProvider.overrideWithValue(settings)}};
};

TEST_F(ExportableBoardsTest, LeavesOutLockedAndBuiltinPackBoards)
{
    add(QStringLiteral("low"), 1);
    add(QStringLiteral("high"), 5);
    add(QStringLiteral("keyboard"), 9, /*locked=*/true);
    add(QStringLiteral("pack"), 8, false, QStringLiteral("kivoru_pack"));

    const auto entries = resultOf(BoardExportService::exportableBoards(*container.read(boardRepositoryProvider),
                                                                       *container.read(tileRepositoryProvider)));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].board->id, QStringLiteral("high"));
    EXPECT_EQ(entries[1].board->id, QStringLiteral("low"));
    ASSERT_EQ(entries[0].tiles.size(), 1u);
    EXPECT_EQ(entries[0].tiles[0]->wordHebrew, QStringLiteral("high"));
}

} // namespace
} // namespace kivoru
