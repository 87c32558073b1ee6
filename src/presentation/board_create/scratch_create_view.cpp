/*
 * Builds the form for a board made from scratch and ties each control to the BoardCreateState it
 * was given by reference. A control is filled from the state first and connected afterwards; its
 * handler writes the state, updates the control where needed and then emits stateChanged, so
 * listeners read the new value. A language change runs build again, which replaces all the
 * controls and relies on the state to restore them. Pressing the create button only emits
 * createRequested, leaving the owner to make the board.
 */
#include "presentation/board_create/scratch_create_view.h"

#include "presentation/board_create/board_create_state.h"
#include "presentation/board_create/grid_config_row.h"
#include "presentation/home/home_tool_icons.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/background_color_picker.h"
#include "presentation/widgets/board_name_field.h"
#include "presentation/widgets/dialog_controls.h"
#include "presentation/widgets/language_rebuild.h"
#include "presentation/widgets/reading_line_choices.h"
#include "presentation/widgets/section_fades.h"
#include "presentation/widgets/segmented_choice.h"
#include "presentation/widgets/settings_heading.h"
#include "presentation/widgets/settings_row.h"
#include "presentation/widgets/toggle_switch.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kivoru {

namespace {

constexpr int kScratchLabelGap = 8;
constexpr int kScratchHeadingGap = 8;
constexpr int kScratchSectionGap = 24;
constexpr int kScratchSwatchSide = 44;
constexpr int kScratchButtonIcon = 20;
constexpr int kScratchCreateHeight = 52;

QLabel *scratchHeading(const QString &text, const TextStyleSpec &style, QWidget *parent)
{
    QLabel *label = wrappedLabel(text, style, parent);
    label->setAccessibleName(text);
    return label;
}

} // namespace

// The layout and the LanguageRebuild must exist before build runs, because build empties the first
// and calls markBuilt on the second.
ScratchCreateView::ScratchCreateView(BoardCreateState &state, bool isTemplate, QWidget *parent)
    : QWidget(parent), m_state(state), m_isTemplate(isTemplate)
{
    setObjectName(QStringLiteral("scratchCreateView"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_language = new LanguageRebuild(this, [this] { build(); });
    build();
}

// Can run many times in the life of the view. Pointers taken from the accessors before a rebuild
// no longer belong to the current form, so fetch them again afterwards.
void ScratchCreateView::build()
{
    // Without this a second build would add another form below the first. The layout itself stays
    // and is filled again.
    deleteLayoutItems(m_column);
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    m_language->markBuilt();
    const AppTheme theme = themeOf(this);

    // Name.
    m_column->addWidget(scratchHeading(texts.homeBoardNameHint(), theme.text.titleMedium, this));
    m_column->addSpacing(kScratchLabelGap);
    // The field gets its text before textChanged is connected, so filling it does not count as an
    // edit.
    m_name = new BoardNameField(m_state.name, this);
    m_name->setObjectName(QStringLiteral("boardNameField"));
    // The placeholder never enters the state: a field left empty keeps the name empty, and
    // scratchBoard then uses its defaultName.
    m_name->setPlaceholderText(m_isTemplate ? texts.collectionNewTemplate() : texts.collectionNewBoard());
    m_name->setAccessibleName(texts.homeBoardNameHint());
    m_column->addWidget(m_name);
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString &text) {
        // Stored as typed, outer spaces included, so a rebuild shows the same text; scratchBoard
        // trims it later.
        m_state.name = text;
        emit stateChanged();
    });
    m_column->addSpacing(kScratchSectionGap);

    // Grid.
    m_column->addWidget(scratchHeading(texts.boardSettingsGridHeading(), theme.text.titleMedium, this));
    m_column->addSpacing(kScratchHeadingGap);
    m_grid = new GridConfigRow(m_state.gridColumns, m_state.gridRows, this);
    m_grid->setObjectName(QStringLiteral("gridConfigRow"));
    m_column->addWidget(m_grid);
    // The row does not take over a moved value by itself, so the handler hands it back. Dragging
    // from 6 to 9 stores 9, then setColumns(9) renews the label with the slider's signals blocked,
    // so the handler is not entered again.
    connect(m_grid, &GridConfigRow::columnsChanged, this, [this](int columns) {
        m_state.gridColumns = columns;
        m_grid->setColumns(columns);
        emit stateChanged();
    });
    connect(m_grid, &GridConfigRow::rowsChanged, this, [this](int rows) {
        m_state.gridRows = rows;
        m_grid->setRows(rows);
        emit stateChanged();
    });
    m_column->addSpacing(kScratchSectionGap);

    // Background.
    m_column->addWidget(scratchHeading(texts.boardSettingsBackgroundHeading(), theme.text.titleMedium, this));
    m_column->addSpacing(kScratchHeadingGap);
    m_colors = new BackgroundColorPicker(m_state.backgroundColor, this);
    m_colors->setObjectName(QStringLiteral("backgroundColorPicker"));
    m_colors->setSwatchSide(kScratchSwatchSide);
    m_colors->setLines(SwatchLines::singleLineWhenWide);
    m_column->addWidget(m_colors);
    // The same round trip as for the grid: store the colour, show it as current, then report.
    connect(m_colors, &BackgroundColorPicker::selected, this, [this](const QString &color) {
        m_state.backgroundColor = color;
        m_colors->setCurrentColor(color);
        emit stateChanged();
    });
    m_column->addSpacing(kScratchHeadingGap);

    // More settings: the reading line.
    m_more = namedButton(ButtonVariant::text, QStringLiteral("moreSettingsButton"), texts.createMoreSettings(), this);
    m_more->setIconSize(QSize(kScratchButtonIcon, kScratchButtonIcon));
    // The alignment keeps the button at its own width at the start edge, which is the right one in
    // a right-to-left layout; without it the column would stretch it.
    m_column->addWidget(m_more, 0, Qt::AlignLeading);
    connect(m_more, &QPushButton::clicked, this, &ScratchCreateView::toggleMoreSettings);
    // buildReadingLine returns a widget without a parent, which is handed to the SectionBody here.
    m_readingLine = new SectionBody(buildReadingLine(), this);
    m_readingLine->setObjectName(QStringLiteral("readingLineSection"));
    // Set directly, without a fade, so a rebuild brings an open section back at once.
    m_readingLine->setVisible(m_state.moreSettingsExpanded);
    m_column->addWidget(m_readingLine);
    showMoreSettingsButton();
    m_column->addSpacing(kScratchSectionGap);

    // Create.
    // The icon and the label stand together in the middle of the wide button, in the reading
    // direction (the style sheet would split them apart in a right-to-left layout).
    m_create = namedButton(ButtonVariant::filled, QStringLiteral("createBoardButton"), QString(), this);
    // The button's own text is empty because a child label draws it, so assistive tools need the
    // name set here.
    m_create->setAccessibleName(texts.createBoardButton());
    // The size hint of a push button comes from its own text and icon, not from a layout inside
    // it, so the height needs this lower bound.
    m_create->setMinimumHeight(kScratchCreateHeight);
    {
        const QColor ink = toQColor(theme.filledButton.foreground);
        auto *inside = new QHBoxLayout(m_create);
        inside->setContentsMargins(0, 0, 0, 0);
        inside->setSpacing(8);
        // Equal stretches before and after the pair keep the icon and label centred at any button
        // width.
        inside->addStretch(1);
        auto *icon = new QLabel(m_create);
        icon->setPixmap(homeToolIcon(QStringLiteral("add"), ink, kScratchButtonIcon).pixmap(kScratchButtonIcon));
        auto *label = new QLabel(texts.createBoardButton(), m_create);
        label->setObjectName(QStringLiteral("createBoardLabel"));
        // The window's style sheet colours labels; this one takes the button's ink.
        label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(ink.name(QColor::HexArgb)));
        for (QLabel *part : {icon, label}) {
            // Lets presses and hovering over the icon or label go to the button beneath.
            part->setAttribute(Qt::WA_TransparentForMouseEvents);
            inside->addWidget(part);
        }
        inside->addStretch(1);
    }
    m_create->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_column->addWidget(m_create);
    // No values travel with the signal; the state is already up to date because each edit was
    // written when it happened.
    connect(m_create, &QPushButton::clicked, this, &ScratchCreateView::createRequested);
    // Takes up spare height so that the form stays at the top of a tall view.
    m_column->addStretch(1);
    // Comes last because the switch it colours is made by buildReadingLine during this same build.
    applyThumbColor();
}

// Creates the section's content and sets m_showReadingLine, m_position and m_display on the way.
// It reads the texts and theme anew, so it follows each rebuild.
QWidget *ScratchCreateView::buildReadingLine()
{
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    const AppTheme theme = themeOf(this);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new SettingsHeading(texts.boardSettingsReadingLineHeading(), texts.boardSettingsReadingLineHelp(),
                                          theme.text.titleMedium, std::nullopt, content));
    column->addSpacing(kScratchHeadingGap);

    m_showReadingLine = new ToggleSwitch;
    m_showReadingLine->setObjectName(QStringLiteral("showReadingLineSwitch"));
    m_showReadingLine->setChecked(m_state.showReadingLine);
    m_showReadingLine->setAccessibleName(texts.boardSettingsShowReadingLine());
    column->addWidget(new SettingsRow(texts.boardSettingsShowReadingLine(), m_showReadingLine,
                                      SettingsRowControl::toggleSwitch, false, true, content));
    connect(m_showReadingLine, &ToggleSwitch::clicked, this, [this](bool on) {
        m_state.showReadingLine = on;
        emit stateChanged();
    });

    // The position and the display stay open to change while the line is off.
    m_position =
        new SegmentedChoice(readingLinePositionLabels(texts), readingLinePositionIndex(m_state.readingLinePosition));
    m_position->setObjectName(QStringLiteral("readingLinePositionChoice"));
    column->addWidget(new SettingsRow(texts.boardSettingsReadingLinePosition(), m_position, SettingsRowControl::other,
                                      false, true, content));
    connect(m_position, &SegmentedChoice::chosen, this, [this](int index) {
        // The control speaks in indexes and the state in enum values. The labels and the two
        // conversion functions must therefore agree on one order.
        m_state.readingLinePosition = readingLinePositionAt(index);
        // The selection is derived from the stored value, so the segment shown is the one the
        // state holds.
        m_position->setSelected(readingLinePositionIndex(m_state.readingLinePosition));
        emit stateChanged();
    });

    m_display = new SegmentedChoice(displayModeLabels(texts), displayModeIndex(m_state.readingLineDisplayMode));
    m_display->setObjectName(QStringLiteral("readingLineDisplayChoice"));
    column->addWidget(new SettingsRow(texts.boardSettingsReadingLineDisplay(), m_display, SettingsRowControl::other,
                                      false, true, content));
    connect(m_display, &SegmentedChoice::chosen, this, [this](int index) {
        // The template argument names the enum to return, here the reading line's own display
        // mode.
        m_state.readingLineDisplayMode = displayModeAt<ReadingLineDisplayMode>(index);
        m_display->setSelected(displayModeIndex(m_state.readingLineDisplayMode));
        emit stateChanged();
    });
    return content;
}

void ScratchCreateView::toggleMoreSettings()
{
    // Flipped first, because both the icon and the branch below read the new value.
    m_state.moreSettingsExpanded = !m_state.moreSettingsExpanded;
    showMoreSettingsButton();
    if (m_state.moreSettingsExpanded) {
        // Shown before the fade starts, since a hidden widget would not be painted during it.
        m_readingLine->show();
        m_readingLine->fadeIn();
    } else {
        // The callback runs on the section that started fading, not on whatever m_readingLine
        // points to by then. Hiding waits for the callback so that the fade out can be seen.
        SectionBody *section = m_readingLine;
        section->fadeOut([section] { section->hide(); });
    }
    // Opening or closing is reported like an edit because the flag lives in the state, though
    // scratchBoard does not read it.
    emit stateChanged();
}

void ScratchCreateView::showMoreSettingsButton()
{
    // The icon depends on both the open flag and the theme's primary colour, so it is set again
    // after a toggle, a build and a style change.
    const QString icon = m_state.moreSettingsExpanded ? QStringLiteral("expand_less") : QStringLiteral("tune");
    m_more->setIcon(homeToolIcon(icon, toQColor(colors(this).primary), kScratchButtonIcon));
}

void ScratchCreateView::applyThumbColor()
{
    // The switch is null until the first build, and changeEvent may call this at any time.
    if (m_showReadingLine)
        m_showReadingLine->setOnThumbColor(boardSettingsThumbColor(colors(this).isHighContrast));
}

void ScratchCreateView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Colours are looked up through this widget, so a new parent can change them just as a new
    // style can. Only the thumb and the icon are refreshed here, without rebuilding the form.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::ParentChange) {
        applyThumbColor();
        if (m_more)
            showMoreSettingsButton();
    }
}

} // namespace kivoru
