/*
 * Builds one column of setting rows for a board, fills them from the stored board and turns each
 * edit into a stored change. A control's signal or a row's reset request goes through write to
 * updateBoardWithUndo, which stores it through the undo service. The way back is showBoard, which
 * copies a board into the controls, labels and default marks. The rows must exist before showBoard
 * runs, so the constructor calls build first, and a later build replays the board kept in m_board.
 * The translation section is the one widget carried over from one build to the next.
 */
#include "presentation/board_settings/board_settings_form.h"

#include "data/providers/service_providers.h"
#include "data/providers/settings_providers.h"
#include "data/services/analytics_service.h"
#include "data/services/debug_log_service.h"
#include "domain/board_protection.h"
#include "domain/services/undo_redo_service.h"
#include "platform/owned_task.h"
#include "presentation/board_settings/default_board_section.h"
#include "presentation/board_settings/translate_board_section.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/app_toast.h"
#include "presentation/widgets/background_color_picker.h"
#include "presentation/widgets/board_name_field.h"
#include "presentation/widgets/help_bubble.h"
#include "presentation/widgets/language_rebuild.h"
#include "presentation/widgets/live_sliders.h"
#include "presentation/widgets/reading_line_choices.h"
#include "presentation/widgets/segmented_choice.h"
#include "presentation/widgets/settings_heading.h"
#include "presentation/widgets/settings_row.h"
#include "presentation/widgets/toggle_switch.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace kivoru {

namespace {

constexpr int kFormSectionGap = 28;
constexpr int kFormHeadingGap = 8;
constexpr int kTranslationSectionGap = 24;
constexpr int kVisibleColumnsSliderWidth = 200;
// The sliders get max minus min as their division count, one step per whole number: columns 1 to
// 16 give 15 divisions, rows 1 to 8 give 7.
constexpr int kColumnsMin = 1;
constexpr int kColumnsMax = 16;
constexpr int kRowsMin = 1;
constexpr int kRowsMax = 8;

} // namespace

// The id and the change are taken by value, so the coroutine owns them while it is suspended. The
// container is a reference and is used only before the co_await.
QCoro::Task<bool> updateBoardWithUndo(ProviderContainer &container, QString boardId, BoardSettingChange change)
{
    // Both are taken before the first suspension: the write is queued behind every earlier one.
    const std::shared_ptr<UndoRedoService> history = container.read(undoRedoServiceProvider);
    const std::shared_ptr<AnalyticsService> analytics = container.read(analyticsServiceProvider);
    // Without the undo service nothing can be stored, so this counts as a failure, though no log
    // entry is made. A null analytics service is tolerated further down and only skips the report.
    if (!history)
        co_return false;
    bool stored = false;
    try {
        // Only change.update is moved from; change.key stays intact for the log entry and the
        // analytics call below.
        stored = co_await history->storeBoardUpdate(boardId, std::move(change.update));
    } catch (...) {
        DebugLogService::shared().log(QStringLiteral("[BoardSettings] Setting not stored: ") + change.key,
                                      std::current_exception(), QStringLiteral("warn"));
        co_return false;
    }
    // The store can end without an exception and still give false, when there was nothing to
    // change. That is not reported to analytics, yet the result is true, so the caller shows no
    // error.
    if (stored && analytics)
        analytics->boardSettingsChanged(boardId, change.key);
    co_return true;
}

// The language helper is made before build, because build calls markBuilt on it. The contrast
// listener comes last, because applyThumbColors uses the switches that build creates.
BoardSettingsForm::BoardSettingsForm(ProviderContainer &container, QString boardId, QWidget *parent)
    : QWidget(parent), m_container(container), m_boardId(std::move(boardId))
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(16, 16, 16, 24);
    m_column->setSpacing(0);
    m_language = new LanguageRebuild(this, [this] { build(); });
    build();
    m_contrastSub =
        m_container.listen(highContrastModeProvider, [this](const auto &, const auto &) { applyThumbColors(); });
}

BoardSettingsForm::~BoardSettingsForm() = default;

// Makes all rows again in their display order, at first with placeholder values. Widget pointers
// taken from the getters before a rebuild must not be used after it, except the translation
// section's.
void BoardSettingsForm::build()
{
    // The translation section outlives the rebuild; only its slot is made again.
    if (m_translation)
        m_translation->setParent(nullptr);
    // Has to follow the detaching above: the old slot is in this column, and a widget deletes its
    // children when it is deleted, which would take the translation section along.
    deleteLayoutItems(m_column);
    // The old field went with its host. Clearing the pointer makes showBoard build a new field
    // instead of asking a deleted one for its last saved name.
    m_name = nullptr;
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    m_language->markBuilt();
    const AppTheme theme = themeOf(this);
    const auto plainHeading = [&](const QString &text) {
        auto *label = new QLabel(text, this);
        label->setWordWrap(true);
        AppStyle::setTextStyle(label, theme.text.titleLarge);
        m_column->addWidget(label);
        m_column->addSpacing(kFormHeadingGap);
    };
    const auto helpHeading = [&](const QString &text, const QString &help) {
        m_column->addWidget(new SettingsHeading(text, help, theme.text.titleLarge, std::nullopt, this));
        m_column->addSpacing(kFormHeadingGap);
    };
    const auto sectionGap = [&] { m_column->addSpacing(kFormSectionGap); };
    // Rows start with an empty label. Those that quote a value, such as the column count, get
    // their text in showBoard; those with a fixed text get it right after this call.
    const auto row = [&](QWidget *control, SettingsRowControl kind, bool resettable) {
        auto *made = new SettingsRow(QString(), control, kind, resettable, true, this);
        m_column->addWidget(made);
        return made;
    };

    // Name.
    plainHeading(texts.homeBoardNameHint());
    // An empty host holds the field's place in the column, so buildNameField can replace the field
    // later without looking up its position among the rows.
    m_nameHost = new QWidget(this);
    auto *nameLayout = new QVBoxLayout(m_nameHost);
    nameLayout->setContentsMargins(0, 0, 0, 0);
    m_column->addWidget(m_nameHost);
    sectionGap();

    // Grid.
    helpHeading(texts.boardSettingsGridHeading(), texts.boardSettingsGridHelp());
    m_columns = new LiveIntSlider(kSettingsResetColumns, kColumnsMin, kColumnsMax, kColumnsMax - kColumnsMin);
    m_columnsRow = row(m_columns, SettingsRowControl::other, true);
    connect(m_columns, &LiveIntSlider::changed, this, [this](int value) { write(columnsChange(value)); });
    connect(m_columnsRow, &SettingsRow::resetRequested, this, [this] { write(columnsReset()); });
    m_rows = new LiveIntSlider(kSettingsResetRows, kRowsMin, kRowsMax, kRowsMax - kRowsMin);
    m_rowsRow = row(m_rows, SettingsRowControl::other, true);
    connect(m_rows, &LiveIntSlider::changed, this, [this](int value) { write(rowsChange(value)); });
    connect(m_rowsRow, &SettingsRow::resetRequested, this, [this] { write(rowsChange(kSettingsResetRows)); });
    auto *visibleControl = new QWidget;
    auto *visibleLayout = new QHBoxLayout(visibleControl);
    visibleLayout->setContentsMargins(0, 0, 0, 0);
    visibleLayout->setSpacing(8);
    visibleLayout->addWidget(new HelpBubble(texts.boardSettingsVisibleColumnsHelp(), std::nullopt, 20, visibleControl));
    // Placeholder range of 2 to 8 with 6 divisions; showBoard sets the real limits, since they
    // depend on the board.
    m_visible = new LiveIntSlider(2, 2, 8, 6, visibleControl);
    m_visible->setFixedWidth(kVisibleColumnsSliderWidth);
    visibleLayout->addWidget(m_visible);
    m_visibleRow = row(visibleControl, SettingsRowControl::other, true);
    connect(m_visible, &LiveIntSlider::changed, this, [this](int value) { write(visibleColumnsChange(value)); });
    connect(m_visibleRow, &SettingsRow::resetRequested, this, [this] { write(visibleColumnsReset()); });
    sectionGap();

    // Sizes.
    helpHeading(texts.boardSettingsScaleHeading(), texts.boardSettingsScaleHelp());
    m_textScale = new LiveLogScaleSlider(kSettingsResetScale, kSettingsScaleMin, kSettingsScaleMax);
    m_textScaleRow = row(m_textScale, SettingsRowControl::other, true);
    connect(m_textScale, &LiveLogScaleSlider::changed, this, [this](double value) { write(textScaleChange(value)); });
    connect(m_textScaleRow, &SettingsRow::resetRequested, this,
            [this] { write(textScaleChange(kSettingsResetScale)); });
    m_imageScale = new LiveLogScaleSlider(kSettingsResetScale, kSettingsScaleMin, kSettingsScaleMax);
    m_imageScaleRow = row(m_imageScale, SettingsRowControl::other, true);
    connect(m_imageScale, &LiveLogScaleSlider::changed, this, [this](double value) { write(imageScaleChange(value)); });
    connect(m_imageScaleRow, &SettingsRow::resetRequested, this,
            [this] { write(imageScaleChange(kSettingsResetScale)); });
    sectionGap();

    // Background.
    plainHeading(texts.boardSettingsBackgroundHeading());
    // The picker goes straight into the column without a SettingsRow, so unlike the rows around
    // it, it has no reset request to connect.
    m_colors = new BackgroundColorPicker(QString(), this);
    m_column->addWidget(m_colors);
    connect(m_colors, &BackgroundColorPicker::selected, this,
            [this](const QString &color) { write(backgroundChange(color)); });
    m_keepBackground = new ToggleSwitch;
    m_keepBackgroundRow = row(m_keepBackground, SettingsRowControl::toggleSwitch, true);
    m_keepBackgroundRow->setLabel(texts.boardSettingsKeepBackground());
    connect(m_keepBackground, &ToggleSwitch::clicked, this, [this](bool on) { write(keepBackgroundChange(on)); });
    // The value written by a reset has to agree with the one showBoard passes to setDefault,
    // otherwise the row would not count as default after its own reset. Here that is false,
    // matching the negated flag there; for the reading line switch it is true.
    connect(m_keepBackgroundRow, &SettingsRow::resetRequested, this, [this] { write(keepBackgroundChange(false)); });
    sectionGap();

    // Reading line and display.
    helpHeading(texts.boardSettingsReadingLineHeading(), texts.boardSettingsReadingLineHelp());
    m_showReadingLine = new ToggleSwitch;
    m_showReadingLineRow = row(m_showReadingLine, SettingsRowControl::toggleSwitch, true);
    m_showReadingLineRow->setLabel(texts.boardSettingsShowReadingLine());
    connect(m_showReadingLine, &ToggleSwitch::clicked, this, [this](bool on) { write(showReadingLineChange(on)); });
    connect(m_showReadingLineRow, &SettingsRow::resetRequested, this, [this] { write(showReadingLineChange(true)); });
    // The labels, readingLinePositionAt and readingLinePositionIndex must keep the same order: a
    // tap turns an index into a position here, and showBoard turns the position back into an
    // index.
    m_position = new SegmentedChoice(readingLinePositionLabels(texts), 0);
    m_positionRow = row(m_position, SettingsRowControl::other, true);
    m_positionRow->setLabel(texts.boardSettingsReadingLinePosition());
    connect(m_position, &SegmentedChoice::chosen, this,
            [this](int index) { write(readingLinePositionChange(readingLinePositionAt(index))); });
    connect(m_positionRow, &SettingsRow::resetRequested, this,
            [this] { write(readingLinePositionChange(ReadingLinePosition::top)); });
    m_tileDisplay = new SegmentedChoice(displayModeLabels(texts), 0);
    m_tileDisplayRow = row(m_tileDisplay, SettingsRowControl::other, true);
    m_tileDisplayRow->setLabel(texts.boardSettingsTileDisplay());
    // Tile display and reading line display share the same labels and differ only in the enum
    // given to displayModeAt, so both enums need their values in the order of those labels.
    connect(m_tileDisplay, &SegmentedChoice::chosen, this,
            [this](int index) { write(tileDisplayChange(displayModeAt<TileDisplayMode>(index))); });
    connect(m_tileDisplayRow, &SettingsRow::resetRequested, this,
            [this] { write(tileDisplayChange(TileDisplayMode::pictureAndWord)); });
    m_readingLineDisplay = new SegmentedChoice(displayModeLabels(texts), 0);
    m_readingLineDisplayRow = row(m_readingLineDisplay, SettingsRowControl::other, true);
    m_readingLineDisplayRow->setLabel(texts.boardSettingsReadingLineDisplay());
    connect(m_readingLineDisplay, &SegmentedChoice::chosen, this,
            [this](int index) { write(readingLineDisplayChange(displayModeAt<ReadingLineDisplayMode>(index))); });
    connect(m_readingLineDisplayRow, &SettingsRow::resetRequested, this,
            [this] { write(readingLineDisplayChange(ReadingLineDisplayMode::pictureAndWord)); });
    sectionGap();

    // Opening board, then the translation's place.
    m_openingBoard = new DefaultBoardSection(m_container, m_boardId, this);
    m_column->addWidget(m_openingBoard);
    m_translationSlot = new QWidget(this);
    m_translationSlot->setObjectName(QStringLiteral("translationSlot"));
    // A layout constructed with a widget installs itself on it and is owned by it, so the pointer
    // is not kept; the next line fetches it through layout().
    new QVBoxLayout(m_translationSlot);
    m_translationSlot->layout()->setContentsMargins(0, kTranslationSectionGap, 0, 0);
    if (!m_translation)
        m_translation = new TranslateBoardSection(m_container, m_boardId, m_translationSlot);
    // On a rebuild the section has had no parent since the start of build; adding it to the slot's
    // layout gives it one again, and with it an owner.
    m_translationSlot->layout()->addWidget(m_translation);
    // Taking a widget out of its parent with setParent hides it, so it has to be shown again
    // explicitly after a rebuild.
    m_translation->show();
    // Hidden until showBoard knows whether this board's content may be edited.
    m_translationSlot->hide();
    m_column->addWidget(m_translationSlot);
    m_column->addStretch(1);
    // The switches are new after each build, so the colours for the current contrast mode are put
    // on them again.
    applyThumbColors();
    // Empty during the first build, when the rows keep their placeholders until showBoard is
    // called. After a language change this fills the new rows with the last board shown.
    if (m_board)
        showBoard(*m_board);
}

// Replaces the name field with one that starts from the given name. Deleting the old field also
// drops its connection and takes it out of the host's layout; on the first call the pointer is
// null and the delete does nothing.
void BoardSettingsForm::buildNameField(const QString &name)
{
    delete m_name;
    m_name = new BoardNameField(name, m_nameHost);
    m_name->setObjectName(QStringLiteral("boardNameField"));
    // The visible heading is a separate label, so the field carries the same text itself for
    // assistive technology.
    m_name->setAccessibleName(l10nOr(this, AppLanguage::he).homeBoardNameHint());
    m_nameHost->layout()->addWidget(m_name);
    connect(m_name, &BoardNameField::saved, this, [this](const QString &typed) { write(nameChange(typed)); });
}

// Needs the rows made by build. The name is compared with the field's last saved name and not with
// its current text, so an update caused by another setting does not throw away a name still being
// typed.
void BoardSettingsForm::showBoard(const BoardEntity &board)
{
    // When build or write replays the kept board, the argument is the value inside m_board itself.
    // The optional then assigns in place, so the reference stays valid for the rest of the method.
    m_board = board;
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    // A name changed elsewhere (an undo, the other host) replaces the field with a fresh one.
    if (!m_name || m_name->lastSaved() != board.name)
        buildNameField(board.name);

    m_columnsRow->setLabel(texts.boardSettingsColumns(QString::number(board.gridColumns)));
    m_columns->setValue(board.gridColumns);
    m_columnsRow->setDefault(board.gridColumns == kSettingsResetColumns);
    m_rowsRow->setLabel(texts.boardSettingsRows(QString::number(board.gridRows)));
    m_rows->setValue(board.gridRows);
    m_rowsRow->setDefault(board.gridRows == kSettingsResetRows);

    m_visibleRow->setVisible(showsVisibleColumns(board));
    // The label shows the count that is in effect, which is not always the stored one. If it
    // equals the grid's columns, for example 6 of 6, the whole width is visible and the
    // no-scrolling note is added.
    const int effective = effectiveVisibleColumns(board);
    QString visibleLabel = texts.boardSettingsVisibleColumns(QString::number(effective));
    if (effective == board.gridColumns)
        visibleLabel += texts.boardSettingsNoScrolling();
    m_visibleRow->setLabel(visibleLabel);
    // The namespace is needed: inside the class the plain name would find the getter
    // visibleColumnsSlider(), which takes no board.
    const VisibleColumnsSlider visible = kivoru::visibleColumnsSlider(board);
    // The range goes before the value, so the position is set against this board's limits and not
    // those of the board shown before.
    m_visible->setRange(visible.min, visible.max, visible.divisions);
    m_visible->setValue(visible.position);
    // Tests the stored number, not the effective one: with 0 stored the row counts as default
    // although its label shows a count.
    m_visibleRow->setDefault(board.visibleColumns == 0);

    m_textScaleRow->setLabel(texts.boardSettingsTextSize(scaleText(board.defaultTextScale)));
    // Only the slider is clamped. A stored scale beyond the limits puts it at its end, while the
    // label is still made from the real value.
    m_textScale->setValue(std::clamp(board.defaultTextScale, kSettingsScaleMin, kSettingsScaleMax));
    // Compared exactly, so a scale even slightly off the reset value counts as changed.
    m_textScaleRow->setDefault(board.defaultTextScale == kSettingsResetScale);
    m_imageScaleRow->setLabel(texts.boardSettingsImageSize(scaleText(board.defaultImageScale)));
    m_imageScale->setValue(std::clamp(board.defaultImageScale, kSettingsScaleMin, kSettingsScaleMax));
    m_imageScaleRow->setDefault(board.defaultImageScale == kSettingsResetScale);

    m_colors->setCurrentColor(board.backgroundColor);
    m_keepBackground->setChecked(board.keepBackgroundOnNavigation);
    m_keepBackgroundRow->setDefault(!board.keepBackgroundOnNavigation);
    m_showReadingLine->setChecked(board.showReadingLine);
    m_showReadingLineRow->setDefault(board.showReadingLine);
    m_position->setSelected(readingLinePositionIndex(board.readingLinePosition));
    m_positionRow->setDefault(board.readingLinePosition == ReadingLinePosition::top);
    m_tileDisplay->setSelected(displayModeIndex(board.tileDisplayMode));
    m_tileDisplayRow->setDefault(board.tileDisplayMode == TileDisplayMode::pictureAndWord);
    m_readingLineDisplay->setSelected(displayModeIndex(board.readingLineDisplayMode));
    m_readingLineDisplayRow->setDefault(board.readingLineDisplayMode == ReadingLineDisplayMode::pictureAndWord);

    // The section gets the board even when its slot is about to be hidden, so it is up to date
    // once the protection ends.
    m_translation->showBoard(board);
    m_translationSlot->setVisible(!isContentEditProtected(board));
}

// Starts the store and returns without waiting. On success no row is touched here, because the
// stored board arrives through showBoard.
void BoardSettingsForm::write(std::optional<BoardSettingChange> change)
{
    // An empty change ends here: no store, no undo entry and no toast.
    if (!change)
        return;
    continueWith(updateBoardWithUndo(m_container, m_boardId, std::move(*change)), this, [this](bool stored) {
        if (stored)
            return;
        // The rows show what is stored again (a switch flipped by the tap goes back).
        if (m_board)
            showBoard(*m_board);
        AppToast::show(this, l10nOr(this, AppLanguage::he).changeNotSaved(), ToastType::error);
    });
}

// Reads the mode itself instead of taking it from the listener, so build can call it too. The
// colour is optional, and an empty one is passed on to both switches as it is.
void BoardSettingsForm::applyThumbColors()
{
    const std::optional<Argb> thumb = boardSettingsThumbColor(m_container.read(highContrastModeProvider));
    m_keepBackground->setOnThumbColor(thumb);
    m_showReadingLine->setOnThumbColor(thumb);
}

} // namespace kivoru
