/*
 * Plays one local file at a time and turns the media player's signals into a coroutine that
 * finishes once the sound runs. play() creates a Start and waits on it; buffering, the end of the
 * sound, an error, the time limit, stop() or another play() ends that wait through settleStart().
 * m_state keeps late signals of a stopped sound from having an effect.
 */
#include "desktop/audio/qt_audio_player.h"

#include <QFileInfo>
#include <QUrl>

#include <utility>

namespace kivoru {

namespace {

constexpr int kStartLimitMs = 10'000;

} // namespace

QtAudioPlayer::QtAudioPlayer()
{
    m_player.setAudioOutput(&m_output);
    m_startLimit.setSingleShot(true);
    m_startLimit.setInterval(kStartLimitMs);
    connect(&m_startLimit, &QTimer::timeout, this, [this] {
        m_player.stop();
        setState(State::stopped);
        settleStart(std::make_exception_ptr(AudioPlaybackError("the sound did not start")));
    });
    connect(&m_player, &QMediaPlayer::mediaStatusChanged, this, &QtAudioPlayer::onMediaStatus);
    connect(&m_player, &QMediaPlayer::errorOccurred, this, &QtAudioPlayer::onError);
}

QtAudioPlayer::~QtAudioPlayer()
{
    // Disconnected first, so that signals sent while the members are torn down do not reach this
    // object.
    disconnect(&m_player, nullptr, this, nullptr);
    settleStart();
}

QCoro::Task<> QtAudioPlayer::play(QString absolutePath)
{
    // A start still awaited is superseded.
    settleStart();
    const QFileInfo file(absolutePath);
    if (!file.isAbsolute() || !file.isFile() || !file.isReadable()) {
        m_player.stop();
        setState(State::stopped);
        throw AudioPlaybackError("no readable sound file at " + absolutePath.toStdString());
    }
    const std::shared_ptr<Start> start = std::make_shared<Start>();
    m_start = start;
    // Stopping also returns to the beginning, so playing the same file again starts from its first
    // sample.
    m_player.stop();
    m_player.setSource(QUrl::fromLocalFile(file.absoluteFilePath()));
    // Set before m_player.play(), because the handlers for end and failure ignore signals unless
    // the state is playing.
    setState(State::playing);
    m_startLimit.start();
    m_player.play();

    // From here on only locals are used, so the wait can end even when the player is being
    // destroyed.
    Completion settled = start->settled;
    co_await settled;
    if (start->error)
        std::rethrow_exception(start->error);
}

void QtAudioPlayer::stop()
{
    m_player.stop();
    setState(State::stopped);
    settleStart();
}

void QtAudioPlayer::onMediaStatus(QMediaPlayer::MediaStatus status)
{
    switch (status) {
    case QMediaPlayer::BufferingMedia:
    case QMediaPlayer::BufferedMedia:
        // Buffered data alone does not count as a start; the player must also be in its playing
        // state.
        if (m_player.playbackState() == QMediaPlayer::PlayingState)
            settleStart();
        break;
    case QMediaPlayer::EndOfMedia:
        if (m_state != State::playing)
            break;
        // Covers a sound that ends before its start was reported; play() then finishes without an
        // error.
        settleStart();
        setState(State::completed);
        Q_EMIT completed();
        break;
    case QMediaPlayer::InvalidMedia:
        if (m_state != State::playing)
            break;
        setState(State::stopped);
        settleStart(std::make_exception_ptr(AudioPlaybackError("the file is not a sound that can be played")));
        break;
    default:
        break;
    }
}

void QtAudioPlayer::onError(QMediaPlayer::Error error, const QString &message)
{
    // One failure can arrive both here and as InvalidMedia. The first to be handled sets the state
    // to stopped, and the other is then ignored.
    if (error == QMediaPlayer::NoError || m_state != State::playing)
        return;
    m_player.stop();
    setState(State::stopped);
    settleStart(std::make_exception_ptr(AudioPlaybackError(message.toStdString())));
}

void QtAudioPlayer::settleStart(std::exception_ptr error)
{
    m_startLimit.stop();
    // m_start is emptied before the waiter is released, so a play() or stop() called as a result
    // cannot settle this start twice. The error is stored before complete(), since play() reads it
    // right after the wait.
    const std::shared_ptr<Start> start = std::exchange(m_start, nullptr);
    if (!start)
        return;
    start->error = std::move(error);
    start->settled.complete();
}

void QtAudioPlayer::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged(state);
}

std::unique_ptr<AudioPlayer> QtAudioPlayback::createPlayer()
{
    return std::make_unique<QtAudioPlayer>();
}

} // namespace kivoru
