#pragma once

// The picture views of a tile: TileImage chooses by the tile's picture source (clip, web
// picture, own file, catalogue picture) and shows a placeholder icon for whatever is missing;
// CatalogTileImage shows only the catalogue picture and PixabayImage one web picture. All fit
// the picture whole inside their box (contain). Each view draws through a TilePictureSource:
// its own, or one shared with others (a board's). A view tells its source what it shows when its
// tile or its size changes; painting only looks the picture up.

#include "domain/tile_entity.h"
#include "presentation/tiles/tile_animation.h"
#include "presentation/tiles/tile_picture_source.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace kivoru {

class ProviderContainer;

class TilePictureView : public QWidget {
    Q_OBJECT
public:
    // What is on screen now (tests, and hosts that need to know).
    const TilePicture &shown() const { return m_shown; }
    TilePictureSource &source() const { return *m_source; }

    QSize sizeHint() const override { return {64, 64}; }

protected:
    TilePictureView(ProviderContainer &container, TilePictureSource *shared, QWidget *parent);
    ~TilePictureView() override;

    // The tile whose changes this view repaints for.
    void watchKey(const QString &key) { m_key = key; }
    // Tells the source what the view shows at `box` (device pixels).
    virtual void showAt(QSize box) = 0;
    // The picture at the view's box size in device pixels, as loaded now.
    virtual TilePicture current(QSize box) const = 0;
    // What is shown went from `before` to shown().
    virtual void shownChanged(const TilePicture &before) { Q_UNUSED(before); }
    // The tile, its place or the box changed: tells the source and repaints.
    void refresh();
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    QSize boxInDevicePixels() const;

private:
    void take(const TilePicture &next);

    std::unique_ptr<TilePictureSource> m_own;
    TilePictureSource *m_source;
    QString m_key;
    TilePicture m_shown;
};

class TileImage : public TilePictureView {
    Q_OBJECT
public:
    TileImage(ProviderContainer &container, TileEntity tile,
              TileAnimationContext animationContext = TileAnimationContext::boardCell,
              PlayTrigger *playTrigger = nullptr, QWidget *parent = nullptr, TilePictureSource *sharedSource = nullptr);
    ~TileImage() override;

    const TileEntity &tile() const { return m_tile; }
    // A rebuilt view: another kivoruId or arasaacId, or a playback that is no longer
    // playOnce, stops a running clip.
    void setTile(TileEntity tile);
    void setAnimationContext(TileAnimationContext context);
    // Moves the tap listener to another trigger (none: no taps).
    void setPlayTrigger(PlayTrigger *trigger);

protected:
    void showAt(QSize box) override;
    TilePicture current(QSize box) const override;

private:
    TileEntity m_tile;
    TileAnimationContext m_context;
    QPointer<PlayTrigger> m_trigger;
    QMetaObject::Connection m_triggerConnection;
};

// The catalogue picture of a tile; `fallback` (default: nothing, a zero-size box) while
// resolving, when nothing resolves and when the picture fails to load.
class CatalogTileImage : public TilePictureView {
    Q_OBJECT
public:
    CatalogTileImage(ProviderContainer &container, TileEntity tile, TilePictureKind fallback = TilePictureKind::empty,
                     QWidget *parent = nullptr, TilePictureSource *sharedSource = nullptr);
    void setTile(TileEntity tile);
    QSize sizeHint() const override;

protected:
    void showAt(QSize box) override;
    TilePicture current(QSize box) const override;
    void shownChanged(const TilePicture &before) override;

private:
    TileEntity m_tile;
    TilePictureKind m_fallback;
};

// A web picture: once its pending save has ended and media storage has the file, the file;
// until then (and when that fails) its thumbnail when one is registered, else the placeholder.
class PixabayImage : public TilePictureView {
    Q_OBJECT
public:
    PixabayImage(ProviderContainer &container, QString pixabayId, QColor placeholderColor, QWidget *parent = nullptr,
                 TilePictureSource *sharedSource = nullptr);
    void setPixabayId(QString pixabayId);

    // Remembers the thumbnail address of a web picture for every view (the newest 400).
    static void registerThumbHint(const QString &id, const QString &url)
    {
        PixabayThumbHints::registerThumbHint(id, url);
    }

protected:
    void showAt(QSize box) override;
    TilePicture current(QSize box) const override;

private:
    TileEntity m_tile; // the web picture as a tile of source pixabay
    QColor m_placeholderColor;
};

} // namespace kivoru
