/*
 * Turns the line's entries into runs and plays them in order, through the speech service or the
 * audio player. speak() holds the busy flag and the idle signal, speakInner() walks the runs, and
 * playRecording() falls back to speech when a recording cannot start. stop() raises a generation
 * number that the running playback compares before each run. Playback spans many suspensions, so
 * the coroutine holds a shared pointer to its own object.
 */
#include "presentation/board/reading_line_playback.h"

#include "data/services/debug_log_service.h"
#include "domain/services/tts_service.h"
#include "domain/tile_speech.h"
#include "platform/audio_player.h"
#include "presentation/widgets/ui_clock.h"

#include <QDir>
#include <QObject>
#include <QStringList>

#include <utility>

namespace kivoru {

namespace {

bool hasPath(const TileEntity &entry)
{
    return entry.soundPath && !entry.soundPath->isEmpty();
}

} // namespace

PlaybackKind effectiveKind(const TileEntity &entry)
{
    if (entry.soundSource == SoundSource::recorded && hasPath(entry))
        return PlaybackKind::recorded;
    if (entry.soundSource == SoundSource::custom && hasPath(entry))
        return PlaybackKind::custom;
    return PlaybackKind::tts;
}

// Null entries are skipped. Two spoken entries, a recording and one more spoken entry give three
// runs; two custom texts in a row give two, because merging is limited to tts.
std::vector<PlaybackRun> playbackRuns(const std::vector<TileEntityPtr> &entries)
{
    std::vector<PlaybackRun> runs;
    for (const TileEntityPtr &entry : entries) {
        if (!entry)
            continue;
        const PlaybackKind kind = effectiveKind(*entry);
        if (kind == PlaybackKind::tts && !runs.empty() && runs.back().kind == PlaybackKind::tts)
            runs.back().entries.push_back(entry);
        else
            runs.push_back(PlaybackRun{kind, {entry}});
    }
    return runs;
}

// Also serves custom runs, which hold a single entry, so nothing is joined there.
QString runText(const PlaybackRun &run)
{
    QStringList parts;
    for (const TileEntityPtr &entry : run.entries)
        parts.append(spokenTextOf(*entry));
    return parts.join(QLatin1Char(' '));
}

QString recordedSoundFile(const QString &mediaBasePath, const QString &soundPath)
{
    if (mediaBasePath.isEmpty())
        return QString();
    // Both paths are cleaned before they are compared, so ".." steps are resolved first. With base
    // "/data", "media/a.wav" gives "/data/media/a.wav", while "media/../b.wav" becomes
    // "/data/b.wav" and is refused. The slash added to the prefix keeps a sibling such as
    // "/data/media2" from matching.
    const QString media = QDir::cleanPath(mediaBasePath + QStringLiteral("/media"));
    const QString file = QDir::cleanPath(QDir(mediaBasePath).filePath(soundPath));
    return file.startsWith(media + QLatin1Char('/')) ? file : QString();
}

std::shared_ptr<ReadingLinePlayback> ReadingLinePlayback::create(PlaybackEnvironment environment)
{
    return std::shared_ptr<ReadingLinePlayback>(new ReadingLinePlayback(std::move(environment)));
}

ReadingLinePlayback::ReadingLinePlayback(PlaybackEnvironment environment) : m_env(std::move(environment))
{
    // Starts out completed, so that whenIdle() does not wait for a playback that was never
    // started.
    m_idle.complete();
}

Completion ReadingLinePlayback::whenIdle() const
{
    return m_idle;
}

void ReadingLinePlayback::stop()
{
    if (!m_speaking)
        return;
    // Raised before the player and the speech are stopped, so a playback that wakes up because of
    // it already finds itself outdated. The busy flag stays up until speak() unwinds; a new
    // speak() before that is dropped, so wait for whenIdle() first.
    ++m_generation;
    if (m_env.audioPlayer)
        m_env.audioPlayer->stop();
    // The service is a parameter, not a capture: parameters live in the coroutine's frame, while
    // captures would vanish with the temporary lambda at the first suspension.
    if (m_env.tts) {
        // Ends the utterance in progress; nobody waits for it, so the engine's refusal is logged here.
        [](std::shared_ptr<TtsService> tts) -> QCoro::Task<> {
            try {
                QCoro::Task<> stopping = tts->stop();
                co_await std::move(stopping);
            } catch (...) {
                DebugLogService::shared().log(QStringLiteral("[ReadingLine] Stopping the speech failed"),
                                              std::current_exception(), QStringLiteral("warn"));
            }
        }(m_env.tts);
    }
}

bool ReadingLinePlayback::goesOn(int generation) const
{
    return generation == m_generation && (!m_env.isMounted || m_env.isMounted());
}

QCoro::Task<> ReadingLinePlayback::speak(std::vector<TileEntityPtr> entries)
{
    if (entries.empty() || m_speaking)
        co_return;
    // Keeps the object alive across the awaits even if its owner lets go meanwhile. This needs an
    // object owned by a shared_ptr, which create() provides.
    const std::shared_ptr<ReadingLinePlayback> self = shared_from_this();
    m_speaking = true;
    // The previous signal is already completed, so each playback needs a new one for its waiters.
    m_idle = Completion();
    // The flag goes down also when the playback fails; the failure goes on to the caller.
    struct Done {
        // Destroyed before self, because locals go in reverse order, so the pointer is still
        // valid. The flag falls before the signal is given: a waiter that wakes at once can start
        // the next playback.
        ReadingLinePlayback *playback;
        ~Done()
        {
            playback->m_speaking = false;
            playback->m_idle.complete();
        }
    } done{this};
    // The generation is taken now; a later stop() makes it differ from the member.
    QCoro::Task<> inner = speakInner(std::move(entries), m_generation);
    co_await std::move(inner);
}

QCoro::Task<> ReadingLinePlayback::speakInner(std::vector<TileEntityPtr> entries, int generation)
{
    // Reported before the first run, and the count includes null entries that playbackRuns()
    // leaves out.
    if (m_env.onPlayed)
        m_env.onPlayed(int(entries.size()));
    for (const PlaybackRun &run : playbackRuns(entries)) {
        if (!goesOn(generation))
            co_return;
        switch (run.kind) {
        case PlaybackKind::tts:
        case PlaybackKind::custom: {
            QCoro::Task<> speaking = m_env.tts->speak(runText(run));
            co_await std::move(speaking);
            break;
        }
        case PlaybackKind::recorded: {
            QCoro::Task<> playing = playRecording(run.entries.front());
            co_await std::move(playing);
            break;
        }
        }
    }
}

QCoro::Task<> ReadingLinePlayback::playRecording(TileEntityPtr entry)
{
    const std::shared_ptr<AudioPlayer> player = m_env.audioPlayer;
    bool started = false;
    if (player) {
        try {
            // The path can be dereferenced because effectiveKind() picks recorded just for entries
            // with a non-empty one.
            const QString file = m_env.recordedFile ? m_env.recordedFile(*entry->soundPath) : QString();
            if (!file.isEmpty()) {
                QCoro::Task<> starting = player->play(file);
                co_await std::move(starting);
                started = true;
            }
        } catch (const AudioPlaybackError &) {
            // A recording that cannot be played is spoken instead.
        } catch (const std::exception &) {
            // Another failure of the player or of finding the file: spoken instead, and logged.
            DebugLogService::shared().log(QStringLiteral("[ReadingLine] A recording could not be played"),
                                          std::current_exception(), QStringLiteral("warn"));
        }
    }
    // Reached without a player, with a refused path or after a failure. The fallback stands
    // outside the handlers because C++ does not allow co_await inside a catch block.
    if (!started) {
        QCoro::Task<> speaking = m_env.tts->speak(spokenTextOf(*entry));
        co_await std::move(speaking);
        co_return;
    }
    // Tested before connecting: a sound that ended while play() was awaited may send no further
    // signal, and the wait would then last until the time limit.
    if (player->state() != AudioPlayer::State::playing)
        co_return; // already played to its end, or stopped

    // The first of: the end of the sound, the player leaving the playing state, the time limit.
    Completion ended;
    // Context object of the three connections. Leaving the function destroys it and cuts them, so
    // the shared player does not keep calling into a finished wait.
    QObject connections;
    UiDelay limit(m_env.recordingLimit);
    QObject::connect(player.get(), &AudioPlayer::completed, &connections, [ended]() mutable { ended.complete(); });
    QObject::connect(player.get(), &AudioPlayer::stateChanged, &connections, [ended](AudioPlayer::State state) mutable {
        if (state != AudioPlayer::State::playing)
            ended.complete();
    });
    QObject::connect(&limit, &UiDelay::timeout, &connections, [ended]() mutable { ended.complete(); });
    limit.start();
    co_await ended;
}

} // namespace kivoru
