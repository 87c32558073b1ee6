#pragma once

// Speaking the reading line aloud. The entries are grouped into runs: neighbouring spoken
// (text-to-speech) entries form one run and are said as one utterance, so the sentence keeps
// its flow; every recorded sound and every custom text is a run of its own. The runs play one
// after the other, each awaited to its end.
//
// One playback at a time: a request while one runs is dropped, not queued. Whoever needs the
// line to have been said (the return after a navigate-and-return link) waits for whenIdle().

#include "domain/tile_entity.h"
#include "platform/completion.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace kivoru {

class AudioPlayer;
class TtsService;

enum class PlaybackKind { tts, recorded, custom };

// recorded: a recorded sound with a path; custom: a custom text with a text; tts otherwise
// (also a recording or custom sound whose path is empty).
PlaybackKind effectiveKind(const TileEntity &entry);

struct PlaybackRun {
    PlaybackKind kind;
    // One entry for recorded and custom runs; one or more for tts runs.
    std::vector<TileEntityPtr> entries;
};

// The runs of the line, in order.
std::vector<PlaybackRun> playbackRuns(const std::vector<TileEntityPtr> &entries);

// The text of a tts run: the spoken forms of its entries joined by one blank.
QString runText(const PlaybackRun &run);

struct PlaybackEnvironment {
    std::shared_ptr<TtsService> tts;
    // The application's shared player; null when the device cannot play sounds (recordings are
    // then spoken).
    std::shared_ptr<AudioPlayer> audioPlayer;
    // The playable file of a recorded sound's path; "" for a path that is refused.
    std::function<QString(const QString &soundPath)> recordedFile;
    // The screen that started the playback still shows; checked before every run. Always true
    // when not given.
    std::function<bool()> isMounted;
    // Told once per playback that really starts, with the number of entries.
    std::function<void(int entryCount)> onPlayed;
    // A recording that never reports its end stops being waited for after this.
    std::chrono::milliseconds recordingLimit{10'000};
};

// The absolute file of a tile's recorded sound below `mediaBasePath`; "" for a path that leaves
// the media folder there (a received tile decides its path).
QString recordedSoundFile(const QString &mediaBasePath, const QString &soundPath);

class ReadingLinePlayback : public std::enable_shared_from_this<ReadingLinePlayback> {
public:
    static std::shared_ptr<ReadingLinePlayback> create(PlaybackEnvironment environment);

    // Plays the entries to their end (or until stopped or the screen goes). Nothing happens
    // (and nothing is reported) for an empty list or while a playback runs.
    QCoro::Task<> speak(std::vector<TileEntityPtr> entries);
    bool isSpeaking() const { return m_speaking; }
    // Done at once when nothing plays, else when the running playback ends.
    Completion whenIdle() const;
    // Ends the running playback now: speech and the recording in progress stop and no further
    // run starts. Nothing when nothing plays.
    void stop();

private:
    explicit ReadingLinePlayback(PlaybackEnvironment environment);
    QCoro::Task<> speakInner(std::vector<TileEntityPtr> entries, int generation);
    QCoro::Task<> playRecording(TileEntityPtr entry);
    bool goesOn(int generation) const;

    PlaybackEnvironment m_env;
    bool m_speaking = false;
    // Raised by stop(); a playback of an older generation ends at its next run.
    int m_generation = 0;
    Completion m_idle;
};

} // namespace kivoru
