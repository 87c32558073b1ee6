#pragma once

#include "data/services/animated_pictograms.h"
#include "platform/provider_container.h"
#include "presentation/tiles/tile_picture_cache.h"

#include <QAbstractButton>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace kivoru {

class ProgressRing;
class SegmentedChoice;
class TileImage;

// One cell of the clip grid: the clip's poster fitted inside (a film icon when it cannot be
// loaded) with a round play badge at its bottom end corner, and the clip's word on one line
// below it. The selected cell has a 2 px border in the primary colour and plays its clip in a
// loop over the poster; the others a 1 px divider-coloured border. A tap is `clicked`.
class ClipCell : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double kAspectRatio = 0.82;

    ClipCell(ProviderContainer &container, AnimatedPictogram clip, bool selected, QWidget *parent = nullptr);
    ~ClipCell() override;

    const AnimatedPictogram &clip() const { return m_clip; }
    bool isSelectedClip() const { return m_selected; }
    void setSelectedClip(bool selected);
    // The poster as decoded now: loading, ready or failed.
    PictureStatus posterStatus() const;
    // The playing clip over the poster; null unless selected with a poster.
    TileImage *player() const { return m_player; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QRect posterRect() const;
    QSize posterBox() const;
    void loadPoster();
    void placePlayer();

    ProviderContainer &m_container;
    AnimatedPictogram m_clip;
    bool m_selected;
    PictureKey m_poster;
    QPointer<TileImage> m_player;
    QWidget *m_badge = nullptr;
};

// The clip choice of the tile editor: a filter field, a scrolling grid of the built-in clips
// (four to a row) and, once the tile has one of them, how its clip plays on the board and in
// the reading line.
//
// The panel keeps no tile values: it shows the selected clip id and the two options it is
// given and reports every tap by its signal; the owner stores the change and hands the new
// values back with setInputs. Its own state is the filter text, empty at start. An empty
// option shows its default segment without storing it.
class AnimationPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumns = 4;
    static constexpr int kGridSpacing = 8;
    static constexpr int kGridHeight = 220;
    static constexpr int kSettingsGap = 12;

    AnimationPanel(ProviderContainer &container, std::optional<int> selectedClipId, std::optional<QString> playMode,
                   std::optional<QString> lineMode, QWidget *parent = nullptr);
    ~AnimationPanel() override;

    void setInputs(std::optional<int> selectedClipId, std::optional<QString> playMode, std::optional<QString> lineMode);
    std::optional<int> selectedClipId() const { return m_selectedClipId; }

    // The parts, for the owner and tests.
    QLineEdit *filterField() const { return m_filter; }
    // The cells of the clips the filter leaves, in list order.
    const std::vector<ClipCell *> &clipCells() const { return m_cells; }
    QScrollArea *clipScroll() const { return m_scroll; }
    QLabel *emptyLabel() const { return m_empty; }
    ProgressRing *progress() const { return m_progress; }
    QWidget *settings() const { return m_settings; }
    SegmentedChoice *playModeChoice() const { return m_playChoice; }
    SegmentedChoice *lineModeChoice() const { return m_lineChoice; }

signals:
    // A clip was tapped.
    void clipPicked(const kivoru::AnimatedPictogram &clip);
    // A board playback segment was tapped: "onTap" or "loop".
    void playModeChanged(const QString &mode);
    // A reading-line segment was tapped: "loop", "onActivate" or "static".
    void lineModeChanged(const QString &mode);

protected:
    void changeEvent(QEvent *event) override;

private:
    void build();
    void retranslate();
    void restyle();
    // Shows what the clip list's state, the filter and the inputs give.
    void _buildContent();
    // The cells of the filtered clips, made anew.
    void _buildClipGrid(const std::vector<AnimatedPictogram> &clips);
    void _buildSettings();
    QLabel *_settingLabel(QWidget *parent);

    ProviderContainer &m_container;
    std::optional<int> m_selectedClipId;
    std::optional<QString> m_playMode;
    std::optional<QString> m_lineMode;
    ProviderSubscription m_clipsWatch;
    // The clip ids the grid shows now, to keep the cells while they stay the same.
    std::vector<int> m_shownIds;

    ProgressRing *m_progress = nullptr;
    QLineEdit *m_filter = nullptr;
    QAction *m_filterIcon = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_grid = nullptr;
    std::vector<ClipCell *> m_cells;
    QLabel *m_empty = nullptr;
    QWidget *m_settings = nullptr;
    QLabel *m_playLabel = nullptr;
    QLabel *m_lineLabel = nullptr;
    SegmentedChoice *m_playChoice = nullptr;
    SegmentedChoice *m_lineChoice = nullptr;
};

} // namespace kivoru
