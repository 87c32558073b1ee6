/*
 * Shows one board for editing: a loading page, a plain page for a failed or missing board, or the
 * editor with its bar, toolbar, grid and batch panel. The screen model holds the state; its change
 * signals are gathered into one posted event, and the build that follows reads the model afresh
 * and pushes input structs down to the widgets. Requests go the other way, from bar, toolbar and
 * grid into the model, which asks for navigation, dialogs and toasts by signal. Once destruction
 * has begun, builds, navigation and toolbar commands are ignored.
 */
#include "presentation/board_edit/board_edit_screen.h"

#include "core/theme/app_palette.h"
#include "domain/board_language.h"
#include "platform/owned_task.h"
#include "presentation/board_edit/batch_edit_panel.h"
#include "presentation/board_edit/board_edit_app_bar.h"
#include "presentation/board_edit/board_edit_grid_area.h"
#include "presentation/board_edit/tile_selection_model.h"
#include "presentation/board_settings/board_settings_panel.h"
#include "presentation/home/home_dialogs.h"
#include "presentation/router/router.h"
#include "presentation/theme/app_fonts.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/theme/responsive_context.h"
#include "presentation/tile_edit/interim_multi_add_page.h"
#include "presentation/tiles/tile_grid_layout.h"
#include "presentation/tiles/tile_picture_source.h"
#include "presentation/widgets/app_toast.h"
#include "presentation/widgets/back_guard.h"
#include "presentation/widgets/end_side_panel.h"
#include "presentation/widgets/help_bubble.h"
#include "presentation/widgets/progress_ring.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <utility>

namespace kivoru {

namespace {

// Registered at run time so that the number cannot collide with Qt's own events or another
// registered type.
const QEvent::Type kBoardEditBuildEvent = QEvent::Type(QEvent::registerEventType());

} // namespace

// Maps the dialog's three outcomes: confirming gives retry, the cancel button gives leave, and
// closing it without a choice gives dismissed. All texts are read before the await, so nothing
// after it touches the context widget, which may have changed while the dialog was open.
QCoro::Task<BoardEditScreenModel::SaveFailedAnswer> askSaveFailed(QWidget *context)
{
    using Answer = BoardEditScreenModel::SaveFailedAnswer;
    const AppLocalizations &texts = l10nOr(context, AppLanguage::he);
    QuestionDialog dialog;
    dialog.title = texts.boardEditSaveFailedTitle();
    dialog.text = texts.boardEditSaveFailedText();
    dialog.cancel = texts.boardEditLeaveWithoutSyncing();
    dialog.confirm = texts.commonRetry();
    const std::optional<bool> retry = co_await askQuestion(context, std::move(dialog));
    if (!retry)
        co_return Answer::dismissed;
    co_return *retry ? Answer::retry : Answer::leave;
}

BoardEditScreen::BoardEditScreen(ProviderContainer &container, BoardEditScreenArguments arguments,
                                 BoardEditScreenHooks hooks, QWidget *parent)
    : QWidget(parent), m_container(container), m_hooks(std::move(hooks))
{
    m_model = new BoardEditScreenModel(m_container, std::move(arguments), this);
    // Each hook gets its default only when the caller left it empty, so a caller can replace
    // navigation, the dialog or the multi-add page one by one.
    if (!m_hooks.go)
        m_hooks.go = [](QWidget *screen, const QString &location) {
            if (Router *router = Router::of(screen))
                router->go(location);
        };
    if (!m_hooks.askSaveFailed)
        m_hooks.askSaveFailed = [](QWidget *screen) { return askSaveFailed(screen); };
    if (!m_hooks.openMultiAdd)
        m_hooks.openMultiAdd = interimMultiAddOpener();

    setObjectName(QStringLiteral("BoardEditScreen"));
    // Qt no longer clears the background before painting, which holds only as long as paintEvent
    // covers the whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The pages come first because the picture source, the connections and the first build all
    // reach into widgets made here.
    makePages();
    m_pictures = new TilePictureSource(m_container, nullptr, this);
    // The predicate reads m_renderInputs when it is called, not when it is set, so a later build
    // only has to refresh that member and need not install the predicate again.
    m_gridArea->grid()->setPictureSource(
        m_pictures, [this](const TileEntity &tile) { return hasRenderableImage(tile, m_renderInputs); });
    connectModel();
    build();
}

BoardEditScreen::~BoardEditScreen()
{
    // Set before anything is shut down, so that a signal raised by dismissing the drawer or
    // disposing the model finds handlers that return at once instead of building or navigating on
    // a half-destroyed screen.
    m_disposing = true;
    if (m_drawer)
        m_drawer->dismiss();
    // Done here rather than left to the model's own deletion as a child, which happens only after
    // this class's members are gone.
    m_model->dispose();
}

void BoardEditScreen::makePages()
{
    auto *stage = new QVBoxLayout(this);
    stage->setContentsMargins(0, 0, 0, 0);
    auto *host = new QWidget(this);
    stage->addWidget(host);
    m_pages = new QStackedLayout(host);

    m_loadingPage = new QWidget(host);
    auto *loadingLayout = new QVBoxLayout(m_loadingPage);
    loadingLayout->addWidget(new ProgressRing(40, 4, toQColor(kLightPalette.primary), m_loadingPage), 0,
                             Qt::AlignCenter);
    m_pages->addWidget(m_loadingPage);

    // The failed and the missing board share one plain page with a centred text.
    m_plainPage = new QWidget(host);
    auto *plainLayout = new QVBoxLayout(m_plainPage);
    plainLayout->setContentsMargins(24, 24, 24, 24);
    m_plainText = new QLabel(m_plainPage);
    m_plainText->setObjectName(QStringLiteral("boardEditPlainText"));
    m_plainText->setAlignment(Qt::AlignCenter);
    m_plainText->setWordWrap(true);
    m_plainText->setFont(appFont(20, 400));
    plainLayout->addWidget(m_plainText);
    m_pages->addWidget(m_plainPage);

    // The editor: the bar over the body; back leaves as Save does.
    m_editorPage = new QWidget();
    auto *editorLayout = new QVBoxLayout(m_editorPage);
    editorLayout->setContentsMargins(0, 0, 0, 0);
    editorLayout->setSpacing(0);
    m_appBar = new BoardEditAppBar(m_editorPage);
    editorLayout->addWidget(m_appBar);
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);
    editorLayout->addLayout(m_body, 1);
    m_toolbar = new EditToolbar(m_editorPage);
    m_gridArea = new BoardEditGridArea(m_editorPage);
    m_body->addWidget(m_gridArea, 1);
    // Gives the toolbar its first place; until this call it has a parent but sits in no layout.
    // The grid area must already be in the body, since the position is counted relative to it.
    placeToolbar(true);
    m_guard = new BackIntercept(m_editorPage, host);
    m_guard->setScreenHandlesBack(true);
    // The guard around the editor is the stacked page, not m_editorPage itself, so a check for the
    // current page has to compare with m_guard.
    m_pages->addWidget(m_guard);
    m_pages->setCurrentWidget(m_loadingPage);
}

void BoardEditScreen::connectModel()
{
    BoardEditScreenModel *model = m_model;
    // These signals carry no detail to the screen: whichever fires, the whole page is read again
    // from the model, and several in a row cost one build.
    for (auto changed : {&BoardEditScreenModel::boardChanged, &BoardEditScreenModel::tilesChanged,
                         &BoardEditScreenModel::lookChanged, &BoardEditScreenModel::selectionChanged})
        connect(model, changed, this, &BoardEditScreen::scheduleBuild);
    connect(model, &BoardEditScreenModel::savingChanged, this, &BoardEditScreen::scheduleBuild);
    connect(model, &BoardEditScreenModel::locationRequested, this, [this](const QString &location) {
        if (!m_disposing)
            m_hooks.go(this, location);
    });
    // The answer arrives later, when the dialog closes, and goes straight back to the model; the
    // screen itself decides nothing about retrying or leaving.
    connect(model, &BoardEditScreenModel::saveFailedDialogRequested, this, [this] {
        continueWith(m_hooks.askSaveFailed(this), this,
                     [this](BoardEditScreenModel::SaveFailedAnswer answer) { m_model->answerSaveFailed(answer); });
    });

    connect(m_guard, &BackIntercept::backRequested, model, &BoardEditScreenModel::leave);
    connect(m_appBar, &BoardEditAppBar::saveRequested, model, &BoardEditScreenModel::leave);
    connect(m_appBar, &BoardEditAppBar::magnifierToggleRequested, model, &BoardEditScreenModel::toggleMagnifier);
    connect(m_toolbar, &EditToolbar::commandTriggered, this, &BoardEditScreen::runToolbarCommand);
    connect(model, &BoardEditScreenModel::undoRedoStateChanged, this, &BoardEditScreen::scheduleBuild);
    connect(model, &BoardEditScreenModel::dynamicRowGenerationChanged, this, &BoardEditScreen::scheduleBuild);
    connect(model, &BoardEditScreenModel::toastRequested, this,
            [this](const QString &message, ToastType type, std::chrono::milliseconds duration) {
                if (!m_disposing)
                    AppToast::show(this, message, type, duration);
            });
    connect(model, &BoardEditScreenModel::alreadyOrganized, this, [this] {
        // The bubble needs a visible anchor, so nothing is shown when the toolbar has no organize
        // button or has it hidden.
        if (QWidget *button = m_toolbar->button(EditToolbarCommand::organize); button && button->isVisible())
            showMascotHelp(button, l10nOr(this, AppLanguage::he).boardAlreadyOrganized());
    });
    connect(model, &BoardEditScreenModel::undoRedoFailed, this,
            [this] { AppToast::show(this, l10nOr(this, AppLanguage::he).changeNotSaved(), ToastType::error); });
    // The grid reports its selection; it opens the tile editor itself and stores through the
    // container's services.
    EditTileGrid *grid = m_gridArea->grid();
    grid->setServices(&m_container);
    connect(grid, &EditTileGrid::multiSelectChanged, model, &BoardEditScreenModel::onMultiSelectChanged);
    connect(grid, &EditTileGrid::selectionCountChanged, model, &BoardEditScreenModel::onSelectionCountChanged);
    // Dragging: drops and the first-cell layout are stored by the model; a failed store shows
    // the stored places again with a toast. Two-finger swipes undo and redo.
    connect(grid, &EditTileGrid::moveRequested, model,
            [model](const QString &, const std::vector<TileEntity> &before, const std::vector<TileEntity> &after) {
                model->moveTiles(before, after);
            });
    connect(grid, &EditTileGrid::firstCellLayoutRequested, model,
            [model](const QString &, const std::vector<TileEntity> &tiles) { model->storeFirstCellLayout(tiles); });
    connect(grid, &EditTileGrid::undoRequested, model, &BoardEditScreenModel::undoBySwipe);
    // The dynamic-row band asks the model to generate, clear and recolour the row.
    connect(grid, &EditTileGrid::dynamicRowGenerateRequested, model, &BoardEditScreenModel::generateDynamicRow);
    connect(grid, &EditTileGrid::dynamicRowClearRequested, model, &BoardEditScreenModel::clearDynamicRow);
    connect(grid, &EditTileGrid::dynamicRowColorChosen, model, &BoardEditScreenModel::setDynamicRowColor);
    connect(grid, &EditTileGrid::redoRequested, model, &BoardEditScreenModel::redoBySwipe);
    connect(model, &BoardEditScreenModel::changeNotSaved, this, [this] {
        // The grid still shows the tiles where they were dropped, so it is put back to the stored
        // places before the toast says that the change was not kept.
        m_gridArea->grid()->showStoredPlaces();
        AppToast::show(this, l10nOr(this, AppLanguage::he).changeNotSaved(), ToastType::error);
    });
}

EndSidePanel *BoardEditScreen::drawer() const
{
    return m_drawer.data();
}

void BoardEditScreen::openDrawer()
{
    // A request while a drawer is still set is dropped, so repeated presses cannot stack two
    // settings panels.
    if (m_drawer || m_disposing)
        return;
    m_drawer = new EndSidePanel(this, new BoardSettingsPanel(m_container, m_model->boardId(), false, this));
}

// Queues a build instead of running it. The flag lets one event stand for all changes until it is
// handled: tilesChanged followed by selectionChanged posts once. Low priority lets other posted
// events go first, so their changes are gathered into the same build.
void BoardEditScreen::scheduleBuild()
{
    if (m_buildPending || m_disposing)
        return;
    m_buildPending = true;
    QCoreApplication::postEvent(this, new QEvent(kBoardEditBuildEvent), Qt::LowEventPriority);
}

bool BoardEditScreen::event(QEvent *event)
{
    if (event->type() == kBoardEditBuildEvent) {
        // The flag may already be down if buildNow ran after the event was posted; the event is
        // then swallowed without a second build.
        if (m_buildPending)
            build();
        return true;
    }
    return QWidget::event(event);
}

// Builds at once for a caller that cannot wait for the event loop; a build already queued is
// thereby used up.
void BoardEditScreen::buildNow()
{
    build();
}

void BoardEditScreen::build()
{
    // Lowered before the work, not after it, so that a change signalled during the build, such as
    // the grid reporting a new selection, can queue another one instead of being lost.
    m_buildPending = false;
    if (m_disposing)
        return;
    const PageKind kind = m_model->pageKind();
    if (kind == PageKind::editor)
        buildEditor();
    else
        showPlainPage(kind);
    // Both branches may have changed m_pageColor, which only paintEvent puts on the screen.
    update();
}

// Gives a null string while the loading page or the editor is in front, even though the label may
// still hold an earlier text.
QString BoardEditScreen::plainPageText() const
{
    return m_pages->currentWidget() == m_plainPage ? m_plainText->text() : QString();
}

void BoardEditScreen::showPlainPage(PageKind kind)
{
    m_pageKind = kind;
    const AppPalette &palette = m_model->highContrast() ? AppPalette::highContrast : AppPalette::light;
    m_pageColor = palette.background;
    // The ring needs no text, so the label is left as it was.
    if (kind == PageKind::loading) {
        m_pages->setCurrentWidget(m_loadingPage);
        return;
    }
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    // Whatever is neither loading nor failed is shown here as a board that was not found.
    m_plainText->setText(kind == PageKind::failed ? texts.commonErrorDetail(m_model->boardErrorText())
                                                  : texts.boardSettingsNotFound());
    QPalette labelPalette = m_plainText->palette();
    labelPalette.setColor(QPalette::WindowText, toQColor(palette.textPrimary));
    m_plainText->setPalette(labelPalette);
    m_pages->setCurrentWidget(m_plainPage);
}

// Call only when the model's page kind is editor: the board and the look are dereferenced without
// a check, and build makes sure of the kind first.
void BoardEditScreen::buildEditor()
{
    const BoardEntityPtr board = m_model->board();
    const BoardEditLook look = *m_model->look();
    const bool phone = ResponsiveContext::isPhone(this);
    m_pageKind = PageKind::editor;
    m_pageColor = look.background;
    // Refreshed before the grid receives its tiles, because the picture predicate set in the
    // constructor reads this member.
    m_renderInputs = m_model->renderInputs();

    BoardEditAppBarInputs bar;
    bar.title = board->name;
    bar.background = look.background;
    bar.foreground = look.foreground;
    bar.stripeColor = look.stripeColor;
    bar.stripes = look.stripes;
    bar.isProtected = look.isProtected;
    // The saving state is shown only for a workspace; elsewhere the bar stays as it is even if the
    // model reports a save.
    bar.saving = m_model->isWorkspace() && m_model->savingWorkspace();
    bar.magnifierOn = m_model->magnifierOn();
    bar.phone = phone;
    bar.phoneLandscape = ResponsiveContext::isPhoneLandscape(this);
    m_appBar->setInputs(bar);

    // The toolbar takes the reading line's place on the board screen.
    placeToolbar(board->readingLinePosition == ReadingLinePosition::top);
    buildGridArea(*board, look, phone);
    // After the grid, whose selection now knows the current tiles.
    const UndoRedoState history = m_model->undoRedoState();
    EditToolbarInputs toolbar;
    toolbar.boardBackground = look.background;
    toolbar.readingLineDisplayMode = board->readingLineDisplayMode;
    toolbar.canUndo = history.canUndo;
    toolbar.canRedo = history.canRedo;
    toolbar.multiSelect = m_model->multiSelect();
    toolbar.selectionCount = m_model->selectionCount();
    // Asked of the grid's own selection, which knows the tiles, while the count and the mode above
    // come from the model.
    toolbar.allSelected = m_gridArea->grid()->selection()->allSelected();
    toolbar.dynamicRowEnabled = board->dynamicRowEnabled;
    toolbar.isProtected = look.isProtected;
    toolbar.preview = m_model->isWorkspace();
    toolbar.phone = phone;
    toolbar.highContrast = m_model->highContrast();
    m_toolbar->setInputs(toolbar);

    if (m_pages->currentWidget() != m_guard)
        m_pages->setCurrentWidget(m_guard);
}

// Returns early when the side is unchanged, so a build does not disturb the layout. Once the
// toolbar is taken out, the grid area is alone at index 0; inserting at 0 therefore puts the
// toolbar above it and at 1 below. The toolbar gets no stretch, so the grid keeps the spare
// height.
void BoardEditScreen::placeToolbar(bool onTop)
{
    if (m_toolbarOnTop == onTop)
        return;
    m_toolbarOnTop = onTop;
    m_body->removeWidget(m_toolbar);
    m_body->insertWidget(onTop ? 0 : 1, m_toolbar);
}

void BoardEditScreen::runToolbarCommand(EditToolbarCommand command)
{
    if (m_disposing)
        return;
    TileSelectionModel *selection = m_gridArea->grid()->selection();
    switch (command) {
    case EditToolbarCommand::undo:
        m_model->undo();
        return;
    case EditToolbarCommand::redo:
        m_model->redo();
        return;
    case EditToolbarCommand::boardSettings:
        openDrawer();
        return;
    case EditToolbarCommand::preview:
        m_model->openPreview();
        return;
    case EditToolbarCommand::cancelSelection:
        // The mode is held both by the model and by the grid's selection, so both have to be told.
        // The model goes first, so that a report from the grid finds it already out of the mode.
        m_model->exitMultiSelect();
        selection->exitMultiSelect();
        return;
    case EditToolbarCommand::toggleSelectAll:
        // Deselecting every tile also ends multi-select: the grid reports 0 and then off.
        if (selection->allSelected())
            selection->deselectAllTiles();
        else
            selection->selectAllTiles();
        return;
    case EditToolbarCommand::deleteSelection:
        selection->deleteSelectedTiles();
        return;
    case EditToolbarCommand::dynamicRow:
        m_model->toggleDynamicRow();
        return;
    case EditToolbarCommand::organize:
        m_model->organizeBoard();
        return;
    case EditToolbarCommand::batchEdit:
        // With nothing selected the panel would have no tiles to act on, so the command does
        // nothing.
        if (m_model->selectionCount() >= 1)
            m_model->openBatchEditPanel(selection->multiSelection());
        return;
    case EditToolbarCommand::multiAdd:
        openMultiAdd();
        return;
    case EditToolbarCommand::aiAssistant:
    case EditToolbarCommand::print:
        // Interim: these commands' services and panels are later steps of the editor.
        showUnavailable();
        return;
    }
}

void BoardEditScreen::showUnavailable()
{
    AppToast::show(this, l10nOr(this, AppLanguage::he).serviceUnavailableNow(), ToastType::error);
}

void BoardEditScreen::openMultiAdd()
{
    const BoardEntityPtr board = m_model->board();
    if (!board)
        return;
    // A snapshot of the board as it is now; the tiles can change while the page is open without
    // altering what it was given. The column count is the effective one, so the page works with
    // the same width as the grid.
    MultiAddRequest request{.boardId = board->id,
                            .gridColumns = board->gridColumns,
                            .gridRows = board->gridRows,
                            .visibleColumns = effectiveVisibleColumns(board->visibleColumns, board->gridColumns),
                            .tiles = m_model->tiles()};
    continueWith(m_hooks.openMultiAdd(this, std::move(request)), this, [this](std::optional<MultiAddResult> result) {
        // No result means there is nothing to add. The second check is needed because the answer
        // may come after the screen has begun to go away.
        if (result && !m_disposing)
            m_model->applyMultiAdd(std::move(*result));
    });
}

// Sets up the slot before looking at the tiles, so the batch panel follows the model even while
// the tiles load or have failed. The side is set first, then the content, and the slot opens last,
// since it reveals content laid out at its full size.
void BoardEditScreen::buildGridArea(const BoardEntity &board, const BoardEditLook &look, bool phone)
{
    // The window's size counts, not this widget's. A phone window of 400 by 700 opens the slot 350
    // high; turned to 700 by 400 it opens 315 wide.
    const QSize screen = window()->size();
    const bool phonePortrait = ResponsiveContext::isPhonePortrait(this);
    m_gridArea->setSlotBelow(phonePortrait);
    const bool batchOpen = m_model->batchPanelOpen();
    if (batchOpen)
        showBatchPanel(board, phonePortrait);
    m_gridArea->setSlotOpen(batchOpen, batchPanelSlotExtent(phone, phonePortrait, screen.width(), screen.height()));

    switch (m_model->tilesKind()) {
    case BoardEditScreenModel::TilesKind::loading:
        m_gridArea->showLoading();
        return;
    case BoardEditScreenModel::TilesKind::failed:
        m_gridArea->showError(l10nOr(this, AppLanguage::he).commonErrorDetail(m_model->tilesErrorText()),
                              look.foreground);
        return;
    case BoardEditScreenModel::TilesKind::ready:
        break;
    }

    const bool highContrast = m_model->highContrast();
    // Held in a local so that the raw pointer handed to the paint style below stays valid during
    // the call.
    const UserSettingsPtr settings = m_model->settings();
    EditTileGridInputs in;
    in.tiles = m_model->tiles();
    in.gridColumns = board.gridColumns;
    in.gridRows = board.gridRows;
    in.visibleColumns = look.visibleColumns;
    in.editable = !look.isProtected;
    in.boardId = board.id;
    in.workspace = m_model->arguments().workspace;
    in.corePackColumns = board.corePackColumns;
    in.dynamicRowEnabled = board.dynamicRowEnabled;
    in.dynamicRowColor = board.dynamicRowColor;
    in.generatingDynamicRow = m_model->generatingDynamicRow();
    in.dynamicRowProgress = m_model->dynamicRowProgress();
    in.bandTiles = m_model->band().tiles;
    in.backgroundColor = look.background;
    in.defaultTextScale = board.defaultTextScale;
    in.defaultImageScale = board.defaultImageScale;
    in.tileDisplayMode = board.tileDisplayMode;
    in.multiSelectMode = m_model->multiSelect();
    // The preview is filled only while the panel is open; otherwise it keeps its default and the
    // tiles show their own values. The ids are copied into a set, so a later change of selection
    // does not reach this preview until the next build.
    if (batchOpen) {
        const std::vector<QString> &selected = m_gridArea->grid()->selection()->multiSelection();
        in.batchPreview = TileBatchPreview{.tileIds = QSet<QString>(selected.begin(), selected.end()),
                                           .fields = m_model->batchChangedFields(),
                                           .values = m_model->batchValues()};
    }
    // Magnifying takes effect on phones only. The bar receives the plain switch state, so the two
    // can differ on a wider screen.
    in.magnified = m_model->magnifierOn() && phone;
    TilePaintStyle paintStyle = TilePaintStyle::fromSettings(settings.get(), this);
    // The style starts from the user's settings; the model's values are written over it afterwards
    // and therefore win.
    paintStyle.highContrast = highContrast;
    paintStyle.adultMode = m_model->adultMode();
    paintStyle.tileStyle = m_model->tileStyle();
    paintStyle.pictogramScale = m_model->pictogramScale();
    in.look = paintStyle;
    in.tileSpacingScale = m_model->tileSpacingScale();
    in.divider = (highContrast ? AppPalette::highContrast : AppPalette::light).divider;

    // Gathered before the inputs are moved away below, after which in.tiles can no longer be
    // relied on. The grid's direction thus comes from the tiles' words, not from the app's
    // language.
    QStringList words;
    for (const TileEntityPtr &tile : in.tiles)
        words.append(tile->wordHebrew);
    m_gridArea->showGrid(std::move(in), boardDirectionOf(words));
}

void BoardEditScreen::showBatchPanel(const BoardEntity &board, bool phonePortrait)
{
    // Made on the first opening and kept for later ones, so the connections are made once and a
    // second opening does not save twice.
    if (!m_batchPanel) {
        // Made inside the slot so that it starts with the page's language and direction.
        m_batchPanel = new BatchEditPanel(m_model, m_gridArea->batchSlot());
        connect(m_batchPanel, &BatchEditPanel::cancelRequested, m_model, &BoardEditScreenModel::cancelBatchEdit);
        // The selection is read when Save is pressed, so it covers the tiles selected then, not
        // those selected when the panel was made.
        connect(m_batchPanel, &BatchEditPanel::saveRequested, this,
                [this] { m_model->saveBatchEdit(m_gridArea->grid()->selection()->multiSelection()); });
        m_gridArea->setSlotContent(m_batchPanel);
    }
    // Repeated at each build while the panel is open, since rotation, the edited values and the
    // contrast mode can all change under it.
    m_batchPanel->setBelowGrid(phonePortrait);
    m_batchPanel->showValues(m_model->batchValues(), board.defaultTextScale, board.defaultImageScale,
                             m_model->highContrast() ? AppPalette::highContrast : AppPalette::light);
}

void BoardEditScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), toQColor(m_pageColor));
}

// The slot's extent is computed from the window's size as well, so a resize matters even when the
// screen class stays the same.
void BoardEditScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The screen class may have changed with the window.
    scheduleBuild();
}

// Texts and the grid's surroundings are filled in by the build, so a new language or direction
// needs another one. Going through the queue also merges a language change with the direction
// change that often comes along with it.
void BoardEditScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange ||
        event->type() == QEvent::LayoutDirectionChange)
        scheduleBuild();
}

} // namespace kivoru
