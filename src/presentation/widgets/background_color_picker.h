#pragma once

#include "core/theme/argb.h"

#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include <array>
#include <vector>

namespace kivoru {

class HorizontalOverflowScroller;

// One background colour a board may take: its colour text (also what is stored) and the key
// of its name.
struct BackgroundSwatch {
    const char *colorText;
    const char *key;
};

// The fifteen background colours in the order shown; the first is the default.
extern const std::array<BackgroundSwatch, 15> kBackgroundSwatches;

// The name of a background colour key in the context's language; any other key comes back
// as it is.
QString bgColorName(const QWidget *context, const QString &key);

// What a swatch shows on top of its colour.
enum class SwatchMark { none, checkDark, checkLight, colorReset };
// A check mark on the selected swatch, dark on a colour of relative luminance above 0.4 and
// white otherwise; the first swatch, unselected, shows the colour-reset mark.
SwatchMark swatchMarkFor(int index, Argb color, bool selected);

class BackgroundSwatchButton : public QAbstractButton {
    Q_OBJECT
public:
    // The square's side unless setSide() says otherwise.
    static constexpr int kSide = 48;
    // Room around the square for the selected swatch's shadow.
    static constexpr int kShadowRoom = 4;

    // The coloured square inside the button.
    QRectF square() const;

    BackgroundSwatchButton(int index, QWidget *parent = nullptr);

    void setSide(int side);
    int side() const { return m_side; }
    int index() const { return m_index; }
    QString colorText() const;
    Argb color() const;
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    SwatchMark mark() const { return swatchMarkFor(m_index, color(), m_selected); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    int m_index;
    int m_side = kSide;
    bool m_selected = false;
};

// How the picker places its swatches: always in wrapping rows, or on one sideways scrolling
// line while the window is wider than tall (wrapping otherwise).
enum class SwatchLines { wrap, singleLineWhenWide };

// The fifteen background swatches in wrapping rows, or on one sideways scrolling line (see
// SwatchLines). The swatch whose colour text equals the current one, ignoring case, is selected
// (none when no swatch matches); a click on any swatch, the selected one too, reports its colour
// text.
class BackgroundColorPicker : public QWidget {
    Q_OBJECT
public:
    explicit BackgroundColorPicker(const QString &currentColor, QWidget *parent = nullptr);

    void setCurrentColor(const QString &colorText);
    const QString &currentColor() const { return m_current; }
    const std::vector<BackgroundSwatchButton *> &swatches() const { return m_swatches; }

    // The side of every swatch's square (BackgroundSwatchButton::kSide at first).
    void setSwatchSide(int side);
    void setLines(SwatchLines lines);
    SwatchLines lines() const { return m_lines; }
    // Whether the swatches stand on the one sideways scrolling line now.
    bool isSingleLine() const { return m_singleLine; }
    // The sideways view of the single line (hidden while the swatches wrap).
    HorizontalOverflowScroller *lineScroller() const { return m_scroller; }

signals:
    void selected(const QString &colorText);

private:
    void placeSwatches();

    QString m_current;
    std::vector<BackgroundSwatchButton *> m_swatches;
    SwatchLines m_lines = SwatchLines::wrap;
    bool m_singleLine = false;
    QWidget *m_wrapHost = nullptr;
    HorizontalOverflowScroller *m_scroller = nullptr;
    QWidget *m_line = nullptr;
};

} // namespace kivoru
