/*
 * Checks which stored sound paths may reach the audio player. The fixture writes one sound inside
 * the media folder and one beside it, then gives a TileActionHandler speech and player fakes that
 * share one log. Each path is tried first as a tap and then as a reading-line playback, and the
 * log shows whether the file was played or the word spoken. A second test passes paths straight to
 * recordedSoundFile, the function that turns a stored path into a file or into nothing.
 */
#include "presentation/board/reading_line_playback.h"
#include "presentation/board/tile_actions.h"

#include "board_tiles.h"
#include "data/services/analytics_service.h"
#include "data/services/debug_log_service.h"
#include "data/services/media_storage_service.h"
#include "support/bounded_task.h"
#include "support/event_loop.h"
#include "support/fake_analytics_client.h"
#include "support/run_task.h"
#include "support/scoped_data_directory.h"
#include "tile_action_fakes.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace kivoru {
namespace {

// Recorded sounds resolve inside the media folder of the real media storage; a path that
// leaves it is never played, the word is spoken, and the log line leaves the path out.
class RecordedSoundPathTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The scoped directory must be in place before the storage initializes, and the base path
        // is read only afterwards, because the files and the expected log entries are built from
        // it.
        dataDirectory = std::make_unique<test::ScopedDataDirectory>();
        test::runTask(MediaStorageService::initialize());
        base = MediaStorageService::basePath();
        writeSoundFile(base + QStringLiteral("/media/audio/ok.wav"));
        // This file really exists, so a path that reaches it is refused for where it leads and not
        // because nothing is there.
        writeSoundFile(base + QStringLiteral("/secret_כלב.wav"));
        DebugLogService::shared().clear();

        // No mediaBasePath is set, so the handler finds the folder by itself and has to agree with
        // MediaStorageService::basePath().
        TileActionContext context;
        context.container = &container;
        context.boardId = QStringLiteral("current");
        context.tts = tts;
        context.audioPlayer = player;
        context.language = [] { return AppLanguage::en; };
        context.analytics = std::make_shared<AnalyticsService>(std::make_shared<test::FakeAnalyticsClient>());
        handler = TileActionHandler::create(std::move(context));
    }
    void TearDown() override
    {
        // Holding ends first, otherwise a resumed playback could queue its next utterance and wait
        // again.
        tts->holding = false;
        while (tts->waiting() > 0)
            tts->finishNext();
        test::processPendingEvents();
        dataDirectory.reset();
        // The storage is static, so it is initialized again once the directory is gone and does
        // not keep this test's base path.
        test::runTask(MediaStorageService::initialize());
    }

    static void writeSoundFile(const QString &path)
    {
        QFile file(path);
        // ASSERT_TRUE returns from this helper only; the calling test goes on with the failure
        // recorded.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("RIFF");
    }
    static TileEntityPtr recordedSoundTile(const QString &path)
    {
        return test::changed(test::tile("r", QStringLiteral("כלב")),
                             {.soundSource = SoundSource::recorded, .soundPath = path});
    }
    QStringList logLines() const
    {
        QStringList lines;
        for (const DebugLogEntry &entry : DebugLogService::shared().entries())
            lines << entry.message;
        return lines;
    }

    std::unique_ptr<test::ScopedDataDirectory> dataDirectory;
    QString base;
    ProviderContainer container;
    // Declared before the two fakes, whose initializers copy the pointer.
    test::EventLog log = std::make_shared<QStringList>();
    std::shared_ptr<test::LoggingTts> tts = std::make_shared<test::LoggingTts>(log);
    std::shared_ptr<test::LoggingAudioPlayer> player = std::make_shared<test::LoggingAudioPlayer>(log);
    std::shared_ptr<TileActionHandler> handler;
};

TEST_F(RecordedSoundPathTest, OnlyFilesInsideTheMediaFolderArePlayed)
{
    struct Case {
        QString path;
        QString played; // "" = refused, the word is spoken
    };
    const QString outside = QStringLiteral("secret_כלב.wav");
    // The second path resolves without its detours: "." drops out and "x/.." cancels, although no
    // folder x was made. The refused ones include relative climbs, an absolute path and two with a
    // scheme.
    const std::vector<Case> cases = {
        {QStringLiteral("media/audio/ok.wav"), QStringLiteral("/media/audio/ok.wav")},
        {QStringLiteral("media/audio/./x/../ok.wav"), QStringLiteral("/media/audio/ok.wav")},
        {outside, QString()},
        {QStringLiteral("../") + outside, QString()},
        {QStringLiteral("media/../") + outside, QString()},
        {QStringLiteral("media/audio/../../") + outside, QString()},
        {QStringLiteral("/tmp/") + outside, QString()},
        {QStringLiteral("http://example.org/") + outside, QString()},
        {QStringLiteral("remote-media://") + outside, QString()},
    };
    // A tap, then the reading line's playback of the same tile.
    for (const bool fromReadingLine : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.path.toStdString() + (fromReadingLine ? " (reading line)" : " (tap)"));
            log->clear();
            DebugLogService::shared().clear();
            const TileEntityPtr tile = recordedSoundTile(c.path);
            std::optional<QCoro::Task<>> playing;
            if (fromReadingLine)
                playing.emplace(handler->speakReadingLine({tile}));
            else
                handler->playTileSound(tile);
            test::processPendingEvents();
            // Copied before stop(), which writes "stop sound" into the same log.
            const QStringList heard = *log;
            player->stop(); // ends a playing recording, so the reading line's playback ends
            if (playing)
                test::runWithin(std::move(*playing));
            if (c.played.isEmpty()) {
                // One entry means the player was not even asked to try the refused path.
                EXPECT_EQ(heard, QStringList{QStringLiteral("speak כלב")});
                const QStringList lines = logLines();
                ASSERT_EQ(lines.size(), 1);
                EXPECT_FALSE(lines.front().contains(QStringLiteral("secret"))) << lines.front().toStdString();
                // The tile's word is also part of the file name, so this covers both.
                EXPECT_FALSE(lines.front().contains(QStringLiteral("כלב"))) << lines.front().toStdString();
            } else {
                EXPECT_EQ(heard, QStringList{QStringLiteral("play ") + base + c.played});
            }
        }
    }
}

TEST(RecordedSoundFileTest, APathLeavingTheMediaFolderGivesNoFile)
{
    struct Case {
        const char *path;
        const char *file; // "" = refused
    };
    // "media" is the folder itself and "media_other" merely begins with the same letters, so
    // comparing bare prefixes would not be enough. "media/../kivoru.sqlite" stays under /data but
    // leaves media.
    const Case cases[] = {
        {"media/audio/a.wav", "/data/media/audio/a.wav"},
        {"media/audio/x/../a.wav", "/data/media/audio/a.wav"},
        {"media/../kivoru.sqlite", ""},
        {"../etc/passwd", ""},
        {"/etc/passwd", ""},
        {"media", ""},
        {"media_other/a.wav", ""},
        {"", ""},
    };
    for (const Case &c : cases) {
        // Qt compares a null and an empty QString as equal, so either counts as refused.
        EXPECT_EQ(recordedSoundFile(QStringLiteral("/data"), QString::fromUtf8(c.path)), QString::fromUtf8(c.file))
            << c.path;
    }
    EXPECT_EQ(recordedSoundFile(QString(), QStringLiteral("media/audio/a.wav")), QString()) << "no folder";
}

} // namespace
} // namespace kivoru
