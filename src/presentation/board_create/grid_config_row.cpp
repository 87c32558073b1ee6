/*
 * Shows two labelled sliders and passes their movements to an owner that holds the real values. A
 * movement only emits a signal; the label and the stored number change when the owner answers with
 * setColumns or setRows. Both setters end in retranslate, which also serves language changes, so
 * label text is made in one place. followWindow separately turns the pair of lines between side by
 * side and stacked.
 */
#include "presentation/board_create/grid_config_row.h"

#include "presentation/board_create/board_create_state.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/theme/responsive_context.h"
#include "presentation/widgets/gesture_slider.h"
#include "presentation/widgets/language_rebuild.h"
#include "presentation/widgets/window_resize_watch.h"

#include <QBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

#include <algorithm>

namespace kivoru {

namespace {

constexpr int kGridLinesGap = 16;
constexpr int kGridLabelGap = 8;
constexpr int kGridSliderShare = 3;
constexpr int kGridLabelShare = 1;

// One label-and-slider line: the label at the start with a quarter of the width, the slider
// with the rest; a label that would not fit its quarter takes its whole text's width from the
// slider.
QWidget *gridLine(QLabel *label, GestureSlider *slider, QWidget *parent)
{
    auto *line = new QWidget(parent);
    // The Ignored policy keeps text length out of the width split, so the equal stretch given to
    // both lines in the constructor halves the row.
    line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kGridLabelGap);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    slider->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // Of a 408 px line, 8 go to the gap, 100 to the label and 300 to the slider, unless the
    // label's minimum width from retranslate is larger.
    layout->addWidget(label, kGridLabelShare);
    layout->addWidget(slider, kGridSliderShare);
    return line;
}

GestureSlider *gridSlider(int low, int high, int value, QWidget *parent)
{
    auto *slider = new GestureSlider(parent);
    // One step per whole number: high - low divisions.
    slider->setRange(low, high);
    slider->setSingleStep(1);
    slider->setPageStep(1);
    // Set after the range, because QAbstractSlider bounds a value by the range it has at that
    // moment. Nothing is connected yet, so the starting value is not reported.
    slider->setValue(std::clamp(value, low, high));
    return slider;
}

} // namespace

GridConfigRow::GridConfigRow(int columns, int rows, QWidget *parent) : QWidget(parent), m_columns(columns), m_rows(rows)
{
    m_columnsLabel = new QLabel(this);
    m_columnsLabel->setObjectName(QStringLiteral("columnsLabel"));
    m_columnsSlider = gridSlider(kMinColumns, kMaxColumns, columns, this);
    m_columnsSlider->setObjectName(QStringLiteral("columnsSlider"));
    m_rowsLabel = new QLabel(this);
    m_rowsLabel->setObjectName(QStringLiteral("rowsLabel"));
    m_rowsSlider = gridSlider(kMinRows, kMaxRows, rows, this);
    m_rowsSlider->setObjectName(QStringLiteral("rowsSlider"));

    m_lines = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_lines->setContentsMargins(0, 0, 0, 0);
    m_lines->setSpacing(kGridLinesGap);
    m_lines->addWidget(gridLine(m_columnsLabel, m_columnsSlider, this), 1);
    m_lines->addWidget(gridLine(m_rowsLabel, m_rowsSlider, this), 1);

    // Every movement, by pointer or key, is reported; setColumns / setRows move the thumbs
    // without reporting.
    connect(m_columnsSlider, &QAbstractSlider::valueChanged, this,
            [this](int position) { emit columnsChanged(gridSliderValue(position, kMinColumns, kMaxColumns)); });
    // Neither handler updates m_columns or m_rows, so a label keeps its old number until the owner
    // calls the setter.
    connect(m_rowsSlider, &QAbstractSlider::valueChanged, this,
            [this](int position) { emit rowsChanged(gridSliderValue(position, kMinRows, kMaxRows)); });

    // Must exist before the first retranslate, which calls markBuilt on it.
    m_language = new LanguageRebuild(this, [this] { retranslate(); });
    retranslate();
    new WindowResizeWatch(this, [this] { followWindow(); });
    followWindow();
}

void GridConfigRow::setColumns(int columns)
{
    m_columns = columns;
    // Without the blocker a changed value would emit columnsChanged and send the owner its own
    // value back.
    const QSignalBlocker quiet(m_columnsSlider);
    m_columnsSlider->setValue(std::clamp(columns, kMinColumns, kMaxColumns));
    retranslate();
}

void GridConfigRow::setRows(int rows)
{
    m_rows = rows;
    const QSignalBlocker quiet(m_rowsSlider);
    m_rowsSlider->setValue(std::clamp(rows, kMinRows, kMaxRows));
    retranslate();
}

bool GridConfigRow::isStacked() const
{
    // The layout's direction is the only record of the arrangement, so there is no flag to keep in
    // step.
    return m_lines->direction() == QBoxLayout::TopToBottom;
}

void GridConfigRow::retranslate()
{
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    m_language->markBuilt();
    const AppTheme theme = themeOf(this);
    m_columnsLabel->setText(texts.createColumnsLabel(QString::number(m_columns)));
    m_rowsLabel->setText(texts.createRowsLabel(QString::number(m_rows)));
    // Wide enough for the widest value, so that the slider keeps its width as the value moves.
    const std::pair<QLabel *, QString> widest[] = {
        {m_columnsLabel, texts.createColumnsLabel(QString::number(kMaxColumns))},
        {m_rowsLabel, texts.createRowsLabel(QString::number(kMaxRows))},
    };
    for (const auto &[label, text] : widest) {
        AppStyle::setTextStyle(label, theme.text.bodyMedium);
        // Measured after the text style is set, since the font decides the width. The text
        // measured holds 16 columns or 8 rows, not the current number.
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(text) + 1);
    }
    // The names include the current number, so they are renewed on every value change as well as
    // on a language change.
    m_columnsSlider->setAccessibleName(m_columnsLabel->text());
    m_rowsSlider->setAccessibleName(m_rowsLabel->text());
}

void GridConfigRow::followWindow()
{
    // LeftToRight also serves right-to-left languages, because QBoxLayout mirrors it by the
    // widget's layout direction.
    const QBoxLayout::Direction direction =
        ResponsiveContext::isPhone(this) ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    if (m_lines->direction() != direction)
        m_lines->setDirection(direction);
}

} // namespace kivoru
