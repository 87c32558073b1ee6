#pragma once

// The controls the tile appearance panel is made of: its option buttons (colour swatches,
// shape chips, display chips) and its stepper rows.

#include "core/theme/argb.h"
#include "domain/enums.h"

#include <QAbstractButton>
#include <QWidget>

#include <optional>
#include <span>
#include <vector>

class QLabel;
class QToolButton;

namespace kivoru {

// An option of the panel: marked, it has a 3 px border in the palette's primary colour,
// otherwise a 1 px border in the palette's border colour.
class AppearanceOption : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double kMarkedBorder = 3;
    static constexpr double kPlainBorder = 1;

    explicit AppearanceOption(QWidget *parent = nullptr);

    bool isMarked() const { return isChecked(); }
    void setMarked(bool marked);

protected:
    void nextCheckState() override;
    // The option's outline drawn around `box` with the corner radius.
    void paintOutline(QPainter &painter, const QRectF &box, double radius) const;
    // A chip's face: the primary colour's tint when marked, else the surface, and its outline.
    void paintChip(QPainter &painter, const QRectF &chip, double radius) const;
};

// What a swatch draws over its fill.
enum class SwatchSymbol { none, colorReset, letter, check };

// A square colour swatch: the "Default" option (the colour-reset symbol on the screen's
// background), a plain colour, a text colour (the sample letter on it), a border colour or a
// gradient from the top-left to the bottom-right corner.
class AppearanceSwatch : public AppearanceOption {
    Q_OBJECT
public:
    enum class Kind { defaultOption, background, text, border, gradient };
    static constexpr int kSide = 44;

    AppearanceSwatch(Kind kind, std::span<const Argb> colors, QWidget *parent = nullptr);

    Kind kind() const { return m_kind; }
    // The hex text the swatch reports, empty for the default option and the gradients.
    QString hex() const { return m_hex; }
    void setHex(const QString &hex) { m_hex = hex; }
    // The category a gradient swatch reports.
    WordCategory category() const { return m_category; }
    void setCategory(WordCategory category) { m_category = category; }
    void setSampleLetter(const QString &letter);

    SwatchSymbol symbol() const;
    // The colour of the symbol.
    Argb ink() const;

    QSize sizeHint() const override { return {kSide, kSide}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Kind m_kind;
    std::vector<Argb> m_colors;
    QString m_hex;
    WordCategory m_category = WordCategory::noun;
    QString m_letter;
};

// A shape chip: a sample of the shape with its name below. The marked sample shows a check
// mark, except the folder's, which keeps its folder icon.
class ShapeChip : public AppearanceOption {
    Q_OBJECT
public:
    explicit ShapeChip(TileShape shape, QWidget *parent = nullptr);

    TileShape shape() const { return m_shape; }
    bool showsCheck() const { return isMarked() && m_shape != TileShape::folder; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TileShape m_shape;
};

// A display chip: an icon and a name; nothing stands for the board's own display mode.
class DisplayModeChip : public AppearanceOption {
    Q_OBJECT
public:
    explicit DisplayModeChip(std::optional<TileDisplayMode> mode, QWidget *parent = nullptr);

    std::optional<TileDisplayMode> mode() const { return m_mode; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<TileDisplayMode> m_mode;
};

// A stepper in reading order: minus, the value text, plus and a reset button.
class AppearanceStepper : public QWidget {
    Q_OBJECT
public:
    explicit AppearanceStepper(QWidget *parent = nullptr);

    QToolButton *minusButton() const { return m_minus; }
    QToolButton *plusButton() const { return m_plus; }
    QToolButton *resetButton() const { return m_reset; }
    QLabel *valueLabel() const { return m_value; }
    // The value text; a default value is drawn in the secondary text colour.
    void setValueText(const QString &text, bool isDefault);
    void setResetTooltip(const QString &text);

signals:
    void minusClicked();
    void plusClicked();
    void resetClicked();

protected:
    void changeEvent(QEvent *event) override;

private:
    void restyle();

    QToolButton *m_minus;
    QLabel *m_value;
    QToolButton *m_plus;
    QToolButton *m_reset;
    bool m_default = false;
};

} // namespace kivoru
