#pragma once

// The sentence strip of the board screen: the reading-line entries as chips (picture and word)
// in the sentence's own direction, and around them home or back, clear, backspace, speak, the
// magnifier switch on phones and the edit button with its hold progress. It keeps no sentence
// of its own: entries, selection and flags come in on every build, and every action goes out
// as one of its signals.

#include "core/theme/app_palette.h"
#include "domain/enums.h"
#include "domain/tile_entity.h"
#include "presentation/tiles/tile_grid.h"
#include "presentation/widgets/reading_line_layout.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QVariantAnimation;

namespace kivoru {

struct ReadingLineInputs {
    std::vector<TileEntityPtr> entries;
    std::optional<int> selectedIndex;
    ReadingLineDisplayMode displayMode = ReadingLineDisplayMode::pictureAndWord;
    Argb pageColor = kLightPalette.background;
    double buttonScale = 1;
    bool canGoBack = false;
    // The edit button shows when the board is editable and this is set.
    bool editButton = false;
    bool editLocked = false;
    bool editable = true;
    bool locked = false;
    // On a locked board: backspace takes the last letter.
    bool letterBackspace = false;
    bool trailingSpace = false;
    bool onTop = false;
    bool magnifierOn = false;
    // The screen's bottom safe-area inset (0 on the desktop).
    double safeAreaBottom = 0;
};

// A round button of the strip: outlined, filled (home or back) or the speak button. Pressing
// an enabled one shrinks it to 0.85 over 100 ms and the release inside it emits triggered().
// A disabled outlined or speak button does not react; a filled one presses but triggers nothing.
class ReadingLineButton : public QWidget {
    Q_OBJECT
public:
    enum class Kind { outlined, filled, speak };
    enum class Icon { home, back, close, backspace, speaker, zoomIn, zoomOut };

    ReadingLineButton(Kind kind, QWidget *parent = nullptr);

    void setIcon(Icon icon)
    {
        m_icon = icon;
        update();
    }
    Icon icon() const { return m_icon; }
    // Outlined: the icon colour; filled: the fill (the icon colour separately).
    void setColours(Argb colour, Argb iconColour = 0xFFFFFFFF);
    void setMirrored(bool mirrored)
    {
        m_mirrored = mirrored;
        update();
    }
    void setEmphasised(bool emphasised)
    {
        m_emphasised = emphasised;
        update();
    }
    void setHighContrast(bool highContrast)
    {
        m_highContrast = highContrast;
        update();
    }
    void setActionEnabled(bool enabled);
    bool isActionEnabled() const { return m_enabled; }
    double pressScale() const { return m_scale; }

signals:
    void triggered();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void animateTo(double scale);

    Kind m_kind;
    Icon m_icon = Icon::home;
    Argb m_colour = kLightPalette.textPrimary;
    Argb m_iconColour = 0xFFFFFFFF;
    bool m_mirrored = false;
    bool m_emphasised = false;
    bool m_highContrast = false;
    bool m_pressed = false;
    double m_scale = 1;
    bool m_enabled = false;
    QVariantAnimation *m_press = nullptr;
};

// The chips in a sideways scroll in the sentence's direction, and the pulsing space bar.
class ReadingLineChips : public QWidget {
    Q_OBJECT
public:
    explicit ReadingLineChips(QWidget *parent = nullptr);

    struct Inputs {
        std::vector<TileEntityPtr> entries;
        std::optional<int> selectedIndex;
        ReadingLineDisplayMode displayMode = ReadingLineDisplayMode::pictureAndWord;
        RLMetrics metrics = kReadingLineOtherMetrics;
        bool phone = false;
        bool highContrast = false;
        bool showSpace = false;
    };
    void setInputs(Inputs inputs);
    void setPictureLookup(TilePictureLookup lookup);

    Qt::LayoutDirection contentDirection() const { return m_direction; }
    // The chips' rectangles in this widget, in entry order.
    std::vector<QRectF> chipRects() const;
    std::optional<QRectF> spaceRect() const;
    double contentWidth() const { return m_contentWidth; }
    double offset() const { return m_offset; }
    double maxOffset() const;
    void setOffset(double offset);
    // Where a running scroll ends, else the offset.
    double scrollTarget() const;
    bool isScrolling() const;
    // The tallest chip (unscaled).
    double tallestChip() const;
    double spaceOpacity() const;
    // The natural size of chip i.
    QSizeF chipSize(int index) const;

signals:
    void chipTapped(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void measure();
    // Each chip's start along the content and its drawn size.
    void place();
    void scrollToEnd();
    void paintChip(QPainter &painter, const QRectF &box, int index) const;
    // The side of a chip's picture box in device pixels, none for a chip without a picture.
    std::optional<int> chipPicturePixels(const QRectF &box, int index, double dpr) const;
    // Tells the picture source which chips show which tiles, at which size.
    void showPictures() const;

    Inputs m_in;
    TilePictureLookup m_pictures;
    Qt::LayoutDirection m_direction = Qt::LeftToRight;
    std::vector<QSizeF> m_sizes;
    std::vector<std::pair<double, QSizeF>> m_placed;
    double m_contentWidth = 0;
    double m_offset = 0;
    int m_count = -1;
    QVariantAnimation *m_scroll = nullptr;
    double m_scrollTarget = 0;
    QVariantAnimation *m_pulse = nullptr;
    int m_pressed = -1;
    QPointF m_pressPoint;
    double m_pressOffset = 0;
    bool m_dragging = false;
};

// The edit button at the strip's end edge: a lock when edit is locked, else a pencil; the hold
// progress fills it (from the bottom, or on a phone, widened, from the start edge).
class LockableEditButton : public QWidget {
    Q_OBJECT
public:
    explicit LockableEditButton(QWidget *parent = nullptr);

    void setState(bool editLocked, double size, bool phone, bool highContrast, double screenWidth);
    // 0 to 1; redraws on every change.
    void setProgress(double progress);
    double progress() const { return m_progress; }
    bool isExpanded() const;
    // The width it is animating toward, and the width now.
    double targetWidth() const;
    double currentWidth() const { return m_width; }

signals:
    // The width changed: the strip places the button again.
    void widthChanged(double width);
    // Pressed down; then, on the release, tapped() and cancelled(); a press that ends without a
    // release (the button hides) is only cancelled().
    void pressed();
    void tapped();
    void cancelled();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    bool m_locked = false;
    double m_size = 62;
    bool m_phone = false;
    bool m_highContrast = false;
    double m_screenWidth = 0;
    double m_progress = 0;
    double m_width = 62;
    bool m_pressed = false;
    QVariantAnimation *m_widthAnimation = nullptr;
};

class ReadingLine : public QWidget {
    Q_OBJECT
public:
    explicit ReadingLine(QWidget *parent = nullptr);

    void setInputs(ReadingLineInputs inputs);
    const ReadingLineInputs &inputs() const { return m_in; }
    void setPictureLookup(TilePictureLookup lookup);
    // Chip pictures from `source` (played once as their word arrives is left to the source).
    void setPictureSource(TilePictureSource *source);
    // The hold progress of the edit button (0 to 1).
    void setHoldProgress(double progress);

    const ReadingLineLayout &layoutNow() const { return m_layout; }
    ReadingLineButton *homeButton() const { return m_home; }
    ReadingLineButton *clearButton() const { return m_clear; }
    ReadingLineButton *backspaceButton() const { return m_backspace; }
    ReadingLineButton *speakButton() const { return m_speak; }
    ReadingLineButton *magnifierButton() const { return m_magnifier; }
    ReadingLineChips *chips() const { return m_chips; }
    LockableEditButton *editButton() const { return m_edit; }
    Argb stripColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }

signals:
    // What the person asks of the strip; the screen decides what each does.
    void speakRequested();
    void clearRequested();
    // Backspace on an unlocked board without a selected chip.
    void deleteRequested();
    // Backspace on a locked board.
    void backspaceLetterRequested();
    // A chip was tapped; backspace with a selected chip taps that chip again.
    void chipTapped(int index);
    void backOrHomeRequested();
    void magnifierToggleRequested();
    // The edit button: pressed down, tapped (released over it), the press cancelled.
    void editPressed();
    void editTapped();
    void editCancelled();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void onBackspace();
    ReadingLineLayout computeLayout(double width) const;
    void relayout();
    void placeEdit();
    bool isPhone() const;
    bool highContrast() const;

    ReadingLineInputs m_in;
    ReadingLineLayout m_layout;
    ReadingLineButton *m_home = nullptr;
    ReadingLineButton *m_clear = nullptr;
    ReadingLineButton *m_backspace = nullptr;
    ReadingLineButton *m_speak = nullptr;
    ReadingLineButton *m_magnifier = nullptr;
    ReadingLineChips *m_chips = nullptr;
    LockableEditButton *m_edit = nullptr;
    QMetaObject::Connection m_sourceConnection;
    QPointer<TilePictureSource> m_source;
    std::vector<TileEntityPtr> m_shownEntries;
};

} // namespace kivoru
