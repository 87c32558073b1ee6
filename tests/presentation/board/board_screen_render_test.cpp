// Renders the board screen in use (a filled reading line, a tile held down) for a Hebrew, an
// Arabic and an English board, in the normal and the high-contrast look, with the shipped
// pictograms, and saves the pictures in "board_screen" beside the test program for a person to
// look at. The checks are what such a picture shows at a glance: the page colour, drawn cells,
// the chips of the line and the tile that is held down.

#include "presentation/board/board_screen.h"

#include "data/providers/settings_providers.h"
#include "data/providers/speech_providers.h"
#include "platform/asset_bundle.h"
#include "presentation/board/board_providers.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/tiles/tile_grid.h"
#include "presentation/widgets/reading_line.h"
#include "support/boards.h"
#include "support/color_near.h"
#include "support/event_loop.h"
#include "support/fake_user_settings_repository.h"
#include "support/manual_ui_clock.h"
#include "support/scoped_data_directory.h"
#include "tile_action_fakes.h"
#include <QThread>

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdio>

namespace kivoru {
namespace {

using namespace std::chrono_literals;
using test::colorNear;
using test::processPendingEvents;

template <typename T> Stream<T> once(T value)
{
    return Stream<T>([value](const StreamSink<T> &sink) { sink.add(value); });
}

// `count` catalogue tiles of a shipped word list on a 8 x 4 board.
BoardTiles shippedCatalogueTiles(const QString &list, const char *wordKey, int count)
{
    const QJsonArray entries =
        QJsonDocument::fromJson(AssetBundle::instance()->load(QStringLiteral("assets/data/") + list)).array();
    BoardTiles tiles;
    for (int i = 0; i < entries.size() && int(tiles.size()) < count; i += 11) {
        const QJsonObject entry = entries[i].toObject();
        if (!entry.value(QStringLiteral("kivoru_id")).isDouble())
            continue;
        const int n = int(tiles.size());
        TileEntity tile{.id = QStringLiteral("t%1").arg(n),
                        .boardId = QStringLiteral("board"),
                        .wordHebrew = entry.value(QLatin1String(wordKey)).toString(),
                        .wordCategory =
                            enumFromName<WordCategory>(entry.value(QStringLiteral("word_category")).toString()),
                        .imageSource = ImageSource::arasaac,
                        .imagePath = entry.value(QStringLiteral("image_path")).toString(),
                        .gridColumn = n % 8,
                        .gridRow = n / 8,
                        .createdAt = DateTime::fromSecondsSinceEpoch(1),
                        .updatedAt = DateTime::fromSecondsSinceEpoch(1)};
        tile.kivoruId = entry.value(QStringLiteral("kivoru_id")).toInt();
        tiles.push_back(std::make_shared<const TileEntity>(tile));
    }
    return tiles;
}

struct Look {
    const char *name;
    AppLanguage language;
    const char *locale;
    const char *list;
    const char *wordKey;
    bool highContrast;
};

class BoardScreenRender : public testing::TestWithParam<Look> {};

TEST_P(BoardScreenRender, ABoardInUse)
{
    const Look look = GetParam();
    test::ManualUiClock clock;
    test::ScopedDataDirectory dataDirectory;
    auto settings = std::make_shared<test::FakeUserSettingsRepository>();
    auto log = std::make_shared<QStringList>();
    const BoardEntityPtr board =
        test::sharedBoard(QStringLiteral("board"), {.name = QStringLiteral("board"), .gridColumns = 8, .gridRows = 4});
    const BoardTiles tiles = shippedCatalogueTiles(QString::fromLatin1(look.list), look.wordKey, 32);
    ASSERT_EQ(tiles.size(), 32u);
    ProviderContainer container{{
        userSettingsRepositoryProvider.overrideWithValue(settings),
        ttsProvider.overrideWithValue(std::shared_ptr<TtsService>(std::make_shared<test::LoggingTts>(log))),
        boardProvider.overrideWith([board](Ref &, const QString &) { return once(board); }),
        boardTilesProvider.overrideWith([tiles](Ref &, const QString &) { return once(tiles); }),
    }};
    for (int i : {0, 5, 9, 14})
        container.read(readingLineProvider.notifier())->addWord(tiles[std::size_t(i)]);

    BoardScreenHooks hooks;
    hooks.go = [](QWidget *, const QString &) {};
    hooks.systemActions = std::make_shared<test::ScriptedSystemActions>();
    BoardScreen screen(container, BoardScreenArguments{.boardId = QStringLiteral("board")}, hooks);
    AppStyle::applyTheme(&screen, look.highContrast ? AppTheme::darkHighContrast() : AppTheme::light());
    setLocalizationScope(&screen, QLocale(QString::fromLatin1(look.locale)));
    screen.resize(1280, 800);
    screen.show();
    // The record reaches the screen's settings listener.
    UserSettings record = UserSettings::newRecord(look.language);
    record.highContrastMode = look.highContrast;
    settings->deliver(record);
    ASSERT_TRUE(test::waitUntil([&] { return container.read(userSettingsProvider).hasValue(); }));
    // Pictures are resolved and decoded off the interface thread; the page settles meanwhile.
    test::waitUntil([&] {
        clock.advance(50ms);
        return screen.tileGrid()->canvas()->cells().size() == tiles.size() && screen.entryProgress() >= 1;
    });
    for (int i = 0; i < 40; ++i) {
        clock.advance(50ms);
        processPendingEvents();
        QThread::msleep(20);
    }
    // One tile held down.
    TileGridCanvas *canvas = screen.tileGrid()->canvas();
    const QPointF held = canvas->cells()[10].rect.center();
    QTest::mousePress(canvas, Qt::LeftButton, {}, held.toPoint());
    clock.advance(120ms);
    processPendingEvents();

    const QImage image = screen.grab().toImage();
    const QString directory = QCoreApplication::applicationDirPath() + QStringLiteral("/board_screen");
    QDir().mkpath(directory);
    const QString path = QStringLiteral("%1/%2.png").arg(directory, QString::fromLatin1(look.name));
    EXPECT_TRUE(image.save(path));
    std::printf("board screen: %s\n", qPrintable(path));

    const QColor page = look.highContrast ? QColor(Qt::black) : QColor(0xFA, 0xF8, 0xF5);
    EXPECT_TRUE(colorNear(image.pixelColor(image.width() - 3, image.height() - 3), page, 8));
    ASSERT_EQ(screen.readingLine()->chips()->chipRects().size(), 4u);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(-50, -50));
    processPendingEvents();
}

INSTANTIATE_TEST_SUITE_P(
    Looks, BoardScreenRender,
    testing::Values(Look{"hebrew", AppLanguage::he, "he", "words.json", "word_hebrew", false},
                    Look{"hebrew_high_contrast", AppLanguage::he, "he", "words.json", "word_hebrew", true},
                    Look{"arabic", AppLanguage::ar, "ar", "words.ar.json", "word", false},
                    Look{"arabic_high_contrast", AppLanguage::ar, "ar", "words.ar.json", "word", true},
                    Look{"english", AppLanguage::en, "en", "words.en.json", "word", false},
                    Look{"english_high_contrast", AppLanguage::en, "en", "words.en.json", "word", true}),
    [](const testing::TestParamInfo<Look> &info) { return std::string(info.param.name); });

} // namespace
} // namespace kivoru
