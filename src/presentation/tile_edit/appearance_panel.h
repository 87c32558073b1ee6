#pragma once

#include "presentation/tile_edit/appearance_rules.h"

#include <QScrollArea>

#include <optional>
#include <vector>

namespace kivoru {

class AppearanceStepper;
class AppearanceSwatch;
class DisplayModeChip;
class ShapeChip;
class TileEditSection;

// The look of a tile as the tile editor and the batch edit offer it: eight titled sections
// ("Shape", "Text size", "Image size", "Display", "Background color", "Text color", "Border
// color", "Border width") in one vertical scroll whose bar always shows, on the end side.
//
// The panel keeps no values of its own: it shows the inputs it is given, marks the current
// choice of each section and reports every pick by the signal of that value; the host applies
// the pick and hands the new inputs back with setInputs. The host keeps the panel (and so its
// scroll position, reachable through verticalScrollBar()) across changes.
class AppearancePanel : public QScrollArea {
    Q_OBJECT
public:
    explicit AppearancePanel(const AppearancePanelInputs &inputs, QWidget *parent = nullptr);
    ~AppearancePanel() override;

    void setInputs(const AppearancePanelInputs &inputs);
    const AppearancePanelInputs &inputs() const { return m_inputs; }

    const std::vector<TileEditSection *> &sections() const { return m_sections; }
    // The five shapes in the order shown.
    const std::vector<ShapeChip *> &shapeChips() const { return m_shapes; }
    // "Default" first, then the three display modes.
    const std::vector<DisplayModeChip *> &displayChips() const { return m_displayModes; }
    // Each colour section's options in the order shown, "Default" first; the background
    // section's gradients follow its colours.
    const std::vector<AppearanceSwatch *> &backgroundOptions() const { return m_backgrounds; }
    const std::vector<AppearanceSwatch *> &textColorOptions() const { return m_textColors; }
    const std::vector<AppearanceSwatch *> &borderColorOptions() const { return m_borderColors; }
    AppearanceStepper *textScaleRow() const { return m_textScale; }
    AppearanceStepper *imageScaleRow() const { return m_imageScale; }
    AppearanceStepper *borderWidthRow() const { return m_borderWidth; }

signals:
    // Nothing returns the tile to the board's display mode.
    void displayModeChanged(std::optional<TileDisplayMode> mode);
    void shapeChanged(TileShape shape);
    void backgroundColorChanged(std::optional<QString> color);
    // A gradient swatch reports its category.
    void gradientSelected(WordCategory category);
    // The background "Default" option was tapped.
    void backgroundDefault();
    // Nothing is the default colour.
    void textColorChanged(std::optional<QString> color);
    void borderColorChanged(std::optional<QString> color);
    // Nothing is the default width or the board's scale.
    void borderWidthChanged(std::optional<double> width);
    void textScaleChanged(std::optional<double> scale);
    void imageScaleChanged(std::optional<double> scale);

protected:
    void changeEvent(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void build();
    void retranslate();
    void showInputs();
    QWidget *wrapped(TileEditSection *section);
    void addScaleRow(TileEditSection *section, AppearanceStepper *row, bool text);

    AppearancePanelInputs m_inputs;
    std::vector<TileEditSection *> m_sections;
    std::vector<ShapeChip *> m_shapes;
    std::vector<DisplayModeChip *> m_displayModes;
    std::vector<AppearanceSwatch *> m_backgrounds;
    std::vector<AppearanceSwatch *> m_textColors;
    std::vector<AppearanceSwatch *> m_borderColors;
    AppearanceStepper *m_textScale = nullptr;
    AppearanceStepper *m_imageScale = nullptr;
    AppearanceStepper *m_borderWidth = nullptr;
};

} // namespace kivoru
