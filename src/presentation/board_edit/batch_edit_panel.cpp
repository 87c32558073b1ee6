/*
 * Lays out a title, Cancel and Save above an appearance form and turns the form's signals into
 * changeBatch calls on the model. The panel keeps no batch values of its own: showValues hands
 * them to the form and stores the palette colours, which the paint code of the panel and its
 * header reads later. Cancel and Save go out as signals for the owner to act on. The model is
 * reached through a plain pointer, so it has to live as long as the form can emit.
 */
#include "presentation/board_edit/batch_edit_panel.h"

#include "presentation/board_edit/board_edit_screen_model.h"
#include "presentation/theme/app_fonts.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/tile_edit/appearance_panel.h"
#include "presentation/widgets/dialog_controls.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace kivoru {

namespace {

// The header row, with its thin line along the bottom.
class BatchPanelHeader : public QWidget {
public:
    // The colour is kept by address, not by value, so the header follows the panel's border colour
    // without a setter. The colour must outlive the header's last paint.
    explicit BatchPanelHeader(const Argb *line, QWidget *parent) : QWidget(parent), m_line(line) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The last pixel row: in a header 48 high this is y = 47.
        painter.fillRect(QRect(0, height() - 1, width(), 1), toQColor(*m_line));
    }

private:
    const Argb *m_line;
};

// Turns batch values into form inputs. Shape and category need a definite value there, so an
// absent one shows as rounded or noun; that fallback stays in the form and is not written back to
// the batch values. The other fields pass through as absent, next to the default scales.
AppearancePanelInputs formInputs(const TileBatchValues &values, double defaultTextScale, double defaultImageScale)
{
    return {.tileShape = values.shape.value_or(TileShape::rounded),
            .backgroundColor = values.backgroundColor,
            .textColor = values.textColor,
            .borderColor = values.borderColor,
            .borderWidth = values.borderWidth,
            .category = values.category.value_or(WordCategory::noun),
            .displayMode = values.displayMode,
            .textScale = values.textScale,
            .imageScale = values.imageScale,
            .defaultTextScale = defaultTextScale,
            .defaultImageScale = defaultImageScale};
}

} // namespace

BatchEditPanel::BatchEditPanel(BoardEditScreenModel *model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("BatchEditPanel"));
    // Tells Qt not to clear the background first, so paintEvent has to cover the whole rectangle
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Takes the address of m_border, which showValues later overwrites in place.
    m_header = new BatchPanelHeader(&m_border, this);
    auto *bar = new QHBoxLayout(m_header);
    bar->setContentsMargins(12, 8, 12, 8);
    bar->setSpacing(0);
    m_title = new QLabel(m_header);
    m_title->setObjectName(QStringLiteral("batchEditTitle"));
    m_title->setFont(appFont(16, 700));
    bar->addWidget(m_title);
    // The stretch takes the spare width, which pushes both buttons to the far end of the header.
    bar->addStretch(1);
    m_cancel = variantButton(ButtonVariant::text, m_header);
    m_cancel->setObjectName(QStringLiteral("batchEditCancel"));
    bar->addWidget(m_cancel);
    bar->addSpacing(4);
    m_save = variantButton(ButtonVariant::filled, m_header);
    m_save->setObjectName(QStringLiteral("batchEditSave"));
    bar->addWidget(m_save);
    column->addWidget(m_header);

    // Starts with default inputs; real values arrive with the first showValues. The stretch factor
    // gives the form all the height the header leaves.
    m_form = new AppearancePanel(AppearancePanelInputs{}, this);
    column->addWidget(m_form, 1);

    connect(m_cancel, &QPushButton::clicked, this, &BatchEditPanel::cancelRequested);
    connect(m_save, &QPushButton::clicked, this, &BatchEditPanel::saveRequested);
    // Connecting needs the form, and retranslate needs the title and both buttons, so these calls
    // come after all of them are built.
    connectForm();
    retranslate();
}

BatchEditPanel::~BatchEditPanel() = default;

void BatchEditPanel::connectForm()
{
    // Each pick sets its values and marks its keys changed; a gradient is a category that also
    // drops the own background colour.
    BoardEditScreenModel *model = m_model;
    // Captures a copy of the model pointer and is itself copied into the connections below,
    // because they run long after connectForm has returned. Using `this` as their context ends
    // them when the panel is destroyed.
    auto change = [model](QSet<QString> keys, std::function<void(TileBatchValues &)> set) {
        model->changeBatch(keys, set);
    };
    connect(m_form, &AppearancePanel::displayModeChanged, this, [change](std::optional<TileDisplayMode> mode) {
        change({batch_key::displayMode}, [mode](TileBatchValues &v) { v.displayMode = mode; });
    });
    connect(m_form, &AppearancePanel::shapeChanged, this, [change](TileShape shape) {
        change({batch_key::shape}, [shape](TileBatchValues &v) { v.shape = shape; });
    });
    // The signal passes a reference that need not outlive the call, so the setter captures its own
    // copy of the colour.
    connect(m_form, &AppearancePanel::backgroundColorChanged, this, [change](const std::optional<QString> &color) {
        change({batch_key::backgroundColor}, [color](TileBatchValues &v) { v.backgroundColor = color; });
    });
    connect(m_form, &AppearancePanel::gradientSelected, this, [change](WordCategory category) {
        // Both keys go in one change. With category alone marked, withBatchValues would leave a
        // tile's own background colour in place; with backgroundColor marked and its value reset,
        // the absent colour is applied as well.
        change({batch_key::backgroundColor, batch_key::category}, [category](TileBatchValues &v) {
            v.category = category;
            v.backgroundColor.reset();
        });
    });
    // Resets the colour like a gradient pick, but leaves the category key unmarked, so the tiles
    // keep their categories.
    connect(m_form, &AppearancePanel::backgroundDefault, this,
            [change] { change({batch_key::backgroundColor}, [](TileBatchValues &v) { v.backgroundColor.reset(); }); });
    connect(m_form, &AppearancePanel::textColorChanged, this, [change](const std::optional<QString> &color) {
        change({batch_key::textColor}, [color](TileBatchValues &v) { v.textColor = color; });
    });
    connect(m_form, &AppearancePanel::borderColorChanged, this, [change](const std::optional<QString> &color) {
        change({batch_key::borderColor}, [color](TileBatchValues &v) { v.borderColor = color; });
    });
    connect(m_form, &AppearancePanel::borderWidthChanged, this, [change](std::optional<double> width) {
        change({batch_key::borderWidth}, [width](TileBatchValues &v) { v.borderWidth = width; });
    });
    connect(m_form, &AppearancePanel::textScaleChanged, this, [change](std::optional<double> scale) {
        change({batch_key::textScale}, [scale](TileBatchValues &v) { v.textScale = scale; });
    });
    connect(m_form, &AppearancePanel::imageScaleChanged, this, [change](std::optional<double> scale) {
        change({batch_key::imageScale}, [scale](TileBatchValues &v) { v.imageScale = scale; });
    });
}

void BatchEditPanel::showValues(const TileBatchValues &values, double defaultTextScale, double defaultImageScale,
                                const AppPalette &palette)
{
    m_surface = palette.surfaceRaised;
    m_border = palette.border;
    m_titleColor = palette.textPrimary;
    // The label's palette is copied, changed in one role and set back, which keeps its other
    // colours.
    QPalette titlePalette = m_title->palette();
    titlePalette.setColor(QPalette::WindowText, toQColor(m_titleColor));
    m_title->setPalette(titlePalette);
    m_form->setInputs(formInputs(values, defaultTextScale, defaultImageScale));
    // The stored colours take effect when something paints. This repaint covers the header too,
    // since it is a child drawn over the panel.
    update();
}

// Changes where the shade is drawn, not where the panel sits; placing it is up to the owner.
void BatchEditPanel::setBelowGrid(bool below)
{
    m_belowGrid = below;
    update();
}

void BatchEditPanel::retranslate()
{
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    m_title->setText(texts.editToolbarBatchEdit());
    m_cancel->setText(texts.commonCancel());
    m_save->setText(texts.commonSave());
}

void BatchEditPanel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The widgets hold finished strings, so a language change does not reach them unless they are
    // set again.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

void BatchEditPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Fills everything first: the attribute set in the constructor relies on it, and the
    // translucent shade needs a colour beneath it.
    painter.fillRect(rect(), toQColor(m_surface));
    // The sheet's raised edge towards the grid: a soft two-pixel shade.
    QColor shade(0, 0, 0, 40);
    if (m_belowGrid) {
        painter.fillRect(QRect(0, 0, width(), 1), shade);
        shade.setAlpha(18);
        painter.fillRect(QRect(0, 1, width(), 1), shade);
    } else {
        // Beside the grid the panel is at the start edge, so the grid lies to its right, or to its
        // left when laid out right to left. At a width of 360 the strong line is at x = 359 and
        // the faint one at 358; mirrored, they are at 0 and 1.
        const int edge = layoutDirection() == Qt::RightToLeft ? 0 : width() - 1;
        const int inner = layoutDirection() == Qt::RightToLeft ? 1 : width() - 2;
        painter.fillRect(QRect(edge, 0, 1, height()), shade);
        shade.setAlpha(18);
        painter.fillRect(QRect(inner, 0, 1, height()), shade);
    }
}

} // namespace kivoru
