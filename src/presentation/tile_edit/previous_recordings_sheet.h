#pragma once

// The sheet of the recordings that tiles already use: its title and one row per recording, in
// the order given, 4 px apart. A row shows a sound-wave icon, the words of the tiles that use
// the recording on one line (cut with an ellipsis; "Recording" when there are none) and a play
// button; the tile's own recording is outlined 2 px in the primary colour, the others 1 px. A
// tap on a row picks its recording; the play button only plays it.

#include "domain/repositories/tile_repository.h"

#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QToolButton;

namespace kivoru {

class PreviousRecordingRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 56;

    PreviousRecordingRow(RecordedSound sound, bool current, QWidget *parent = nullptr);

    const RecordedSound &sound() const { return m_sound; }
    bool isCurrent() const { return m_current; }
    int borderWidth() const { return m_current ? 2 : 1; }
    // The words, or "Recording" for a recording without words.
    QString text() const;
    // The text as drawn now: elided where it does not fit.
    QString shownText() const;
    QToolButton *playButton() const { return m_play; }

signals:
    void picked(const QString &path);
    void playRequested(const QString &path);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void restyle();

    RecordedSound m_sound;
    bool m_current;
    bool m_pressed = false;
    QLabel *m_icon;
    QWidget *m_text;
    QToolButton *m_play;
};

class PreviousRecordingsSheet : public QWidget {
    Q_OBJECT
public:
    // `currentPath` is the tile's recording, none when the tile plays no recording.
    PreviousRecordingsSheet(const std::vector<RecordedSound> &sounds, const std::optional<QString> &currentPath,
                            QWidget *parent = nullptr);

    QLabel *titleLabel() const { return m_title; }
    const std::vector<PreviousRecordingRow *> &rows() const { return m_rows; }

signals:
    void picked(const QString &path);
    void playRequested(const QString &path);

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    QLabel *m_title;
    std::vector<PreviousRecordingRow *> m_rows;
};

} // namespace kivoru
