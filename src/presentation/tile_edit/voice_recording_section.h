#pragma once

// The tile editor's recording controls, shown under the voice selector when the tile is to play
// a recording: a status line (the live level strip while recording; else, for a tile that has a
// recording, "Custom recording" with the length of the last recording made here, Play and
// Remove), the full-width record button, and "Previous recordings", a sheet of the recordings
// other tiles already use.
//
// The section keeps no sound of the tile: it shows the sound it is given (setTileSound) and
// reports every change through soundChanged; the owner merges it and hands the new sound back.
// The audio file itself is written by media storage.

#include "core/stream.h"
#include "domain/enums.h"
#include "domain/repositories/tile_repository.h"
#include "platform/provider_container.h"

#include <QColor>
#include <QLineF>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QPainter;
class QPushButton;
class QToolButton;

namespace kivoru {

class DialogBarrier;
class MediaStorageService;
struct RecordingStartRequest;

// "m:ss" of a recording's length in whole seconds; anything under a second reads "0:01".
QString formatDuration(std::chrono::milliseconds duration);

// The bar height of a level reading: -60 dBFS and below give 0, 0 dBFS and above give 1.
double recordingLevel(double dbfs);

// The levels of the running recording, oldest first; only the newest kKept are held.
class RecordingLevels {
public:
    static constexpr std::size_t kKept = 100;

    void add(double dbfs);
    void clear() { m_levels.clear(); }
    const std::vector<double> &levels() const { return m_levels; }

private:
    std::vector<double> m_levels;
};

// Draws levels as a strip of vertical bars, the newest at the right edge whatever the text
// direction: bar i (0 the newest) stands at x = width - 5 i - 1.5, centred on the strip's
// middle, 3 px wide with round caps, of length level x height x 0.8 (at least 2, at most the
// height). As many of the newest levels as floor(width / 5) bars are drawn.
class WaveformPainter {
public:
    static constexpr double kBarSpacing = 5;
    static constexpr double kBarWidth = 3;

    WaveformPainter(std::vector<double> levels, QColor color) : m_levels(std::move(levels)), m_color(color) {}

    // The bars' centre lines, newest first.
    std::vector<QLineF> bars(QSizeF size) const;
    void paint(QPainter &painter, QSizeF size) const;

private:
    std::vector<double> m_levels;
    QColor m_color;
};

// The strip of the running recording's levels, the full width and 40 px high.
class RecordingLevelStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 40;

    explicit RecordingLevelStrip(QWidget *parent = nullptr);

    void setLevels(std::vector<double> levels);
    const std::vector<double> &levels() const { return m_levels; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::vector<double> m_levels;
};

class VoiceRecordingSection : public QWidget {
    Q_OBJECT
public:
    // Reads media storage at once, and the shared player, analytics and the previous
    // recordings of `container` when they are needed.
    VoiceRecordingSection(ProviderContainer &container, QString tileId, std::optional<QString> soundPath,
                          SoundSource soundSource, QWidget *parent = nullptr);
    // Cancels a running recording (its file goes) and closes the previous recordings sheet.
    ~VoiceRecordingSection() override;

    // The tile's sound as the owner holds it now.
    void setTileSound(std::optional<QString> soundPath, SoundSource soundSource);
    void setTileId(QString tileId);

    // The record button: starts a recording when idle, stops the running one. Ignored while a
    // start or a stop is under way.
    void toggleRecording();
    // Ends a running recording without keeping it; its file is deleted. Nothing when idle.
    void cancelIfRecording();
    // Plays the tile's recording through the shared player; failures are not reported.
    void playRecording();
    // Takes the recording off the tile: the tile speaks again. The file stays.
    void removeRecording();
    // Opens the sheet of previous recordings over the window.
    void openPreviousRecordings();

    bool isRecording() const { return m_recording; }
    bool hasRecording() const;
    const std::vector<double> &levels() const { return m_levels.levels(); }
    std::optional<std::chrono::milliseconds> lastDuration() const { return m_lastDuration; }
    // The previous recordings once read; none while they load or when the read failed.
    std::optional<std::vector<RecordedSound>> previousRecordings() const;

    // The parts, for tests.
    RecordingLevelStrip *levelStrip() const { return m_strip; }
    QWidget *statusRow() const { return m_status; }
    QLabel *statusLabel() const { return m_statusLabel; }
    QLabel *durationLabel() const { return m_durationLabel; }
    QToolButton *playButton() const { return m_play; }
    QToolButton *removeButton() const { return m_remove; }
    QPushButton *recordButton() const { return m_record; }
    QPushButton *previousButton() const { return m_previous; }
    // The open sheet's dialog, or null.
    DialogBarrier *previousRecordingsDialog() const { return m_sheet; }

signals:
    // The tile's new sound: an empty path clears the stored one.
    void soundChanged(QString soundPath, kivoru::SoundSource source);

protected:
    void changeEvent(QEvent *event) override;

private:
    void build();
    void retranslate();
    void restyle();
    void refresh();
    void started(const std::shared_ptr<RecordingStartRequest> &start, bool running);
    void stopped(std::optional<std::chrono::milliseconds> duration, const QString &path);
    void listenToLevels();
    void pick(const QString &path);
    void play(const QString &soundPath);

    ProviderContainer &m_container;
    std::shared_ptr<MediaStorageService> m_media;
    QString m_tileId;
    std::optional<QString> m_soundPath;
    SoundSource m_soundSource;

    bool m_recording = false;
    bool m_stopping = false;
    std::shared_ptr<RecordingStartRequest> m_pendingStart;
    RecordingLevels m_levels;
    Subscription m_levelReadings;
    std::optional<std::chrono::milliseconds> m_lastDuration;
    ProviderSubscription m_previousWatch;

    QWidget *m_status = nullptr;
    QLabel *m_statusIcon = nullptr;
    QLabel *m_statusLabel = nullptr;
    QLabel *m_durationLabel = nullptr;
    QToolButton *m_play = nullptr;
    QToolButton *m_remove = nullptr;
    RecordingLevelStrip *m_strip = nullptr;
    QPushButton *m_record = nullptr;
    QPushButton *m_previous = nullptr;
    QPointer<DialogBarrier> m_sheet;
};

} // namespace kivoru
