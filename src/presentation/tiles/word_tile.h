#pragma once

// A tile as a widget: the tile painter's drawing of one tile, with the press animation, the
// pressed ring, the tap that plays an animated picture once, and the tap and edit signals.
// It keeps no data of its own: the tile comes from its host, the look from the settings
// providers. Hosts that paint many tiles on one canvas use paintTile directly instead.

#include "domain/tile_entity.h"
#include "presentation/tiles/tile_painter.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QVariantAnimation;

namespace kivoru {

class ProviderContainer;
class ProviderSubscription;
class TilePictureSource;
class UiDelay;

class WordTile : public QWidget {
    Q_OBJECT
public:
    // The press animation: 100 ms to 0.95 on an ease-in-out curve, and back.
    static constexpr int kPressMs = 100;
    static constexpr double kPressedScale = 0.95;
    // How long the ring stays after a completed tap.
    static constexpr int kRingHoldMs = 200;
    // Room kept around the tile for the ring, which lies 0 to 6 outside the tile's edge.
    static constexpr int kRingMargin = 6;

    // Without a picture source, the tile makes its own over the container.
    WordTile(ProviderContainer &container, TileEntity tile, QWidget *parent = nullptr,
             TilePictureSource *pictureSource = nullptr);
    ~WordTile() override;

    const TileEntity &tile() const { return m_tile; }
    void setTile(TileEntity tile);
    bool isEditMode() const { return m_editMode; }
    void setEditMode(bool editMode);
    void setDefaultTextScale(double scale);
    void setDefaultImageScale(double scale);
    void setDefaultDisplayMode(TileDisplayMode mode);
    // Replaces the settings' pictogram scale.
    void setPictogramScaleOverride(std::optional<double> scale);

    // The tile's rectangle inside the widget (the widget less the ring margin).
    QRectF tileRect() const;
    // The look from the settings and this widget's inputs and screen class.
    TilePaintStyle paintStyle() const;
    // The renderable rule and the picture source's answer, now (a look-up that starts nothing).
    ResolvedTilePicture resolvedPicture() const;

    bool isPressed() const { return m_isPressed; }
    double pressScale() const;
    // Taps in use mode since creation (each also plays an animated picture once).
    int tapCount() const { return m_tapCount; }
    bool idMapReady() const { return m_idMapReady; }

    QSize sizeHint() const override;

signals:
    // Tap up in use mode.
    void tapped();
    // Tap up in edit mode.
    void editRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The box the picture is drawn in (device pixels), none without a picture.
    std::optional<QSize> pictureBox() const;
    // Tells the picture source what the tile shows now, then repaints.
    void showPicture();
    void refresh();
    void tapDown();
    void tapUp();
    void tapCancel();
    void runPress(bool forward);
    void waitForIdMap();

    ProviderContainer &m_container;
    TileEntity m_tile;
    bool m_editMode = false;
    double m_defaultTextScale = 1.0;
    double m_defaultImageScale = 1.0;
    TileDisplayMode m_defaultDisplayMode = TileDisplayMode::pictureAndWord;
    std::optional<double> m_pictogramScaleOverride;

    std::unique_ptr<TilePictureSource> m_ownSource;
    QPointer<TilePictureSource> m_source;
    std::vector<ProviderSubscription> m_subscriptions;

    QVariantAnimation *m_press = nullptr;
    double m_pressProgress = 0; // 0 at rest, 1 fully pressed
    UiDelay *m_ringClear = nullptr;
    bool m_isPressed = false;
    bool m_tracking = false;
    QPointF m_pressPos;
    int m_tapCount = 0;
    bool m_idMapReady = false;
};

} // namespace kivoru
