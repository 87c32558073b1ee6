/*
 * Runs the tile editor page round one TileEditState, which the page owns and the widgets merely
 * show. A control's signal makes the next state and passes it to setState, which stores it and
 * brings the panels, the action box, the word field and the preview up to date. The widgets are
 * built at the first show and again when the phone or tablet layout or the language changes, and
 * the edits survive because they are in the state. Work that waits checks a guarded pointer and
 * m_closed before it touches the page again. Saving, deleting and cancelling meet in close, which
 * lets the page end once.
 */
#include "presentation/tile_edit/tile_edit_screen.h"

#include "data/providers/repository_providers.h"
#include "data/providers/service_providers.h"
#include "data/services/analytics_service.h"
#include "data/services/debug_log_service.h"
#include "domain/repositories/board_repository.h"
#include "platform/owned_task.h"
#include "presentation/home/home_tool_icons.h"
#include "presentation/router/router.h"
#include "presentation/theme/app_fonts.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/theme/responsive_context.h"
#include "presentation/tile_edit/appearance_panel.h"
#include "presentation/tile_edit/content_panel.h"
#include "presentation/tile_edit/picture_choice_section.h"
#include "presentation/tile_edit/tile_edit_save.h"
#include "presentation/tile_edit/tile_edit_section.h"
#include "presentation/tiles/word_tile.h"
#include "presentation/widgets/dialog_controls.h"
#include "presentation/widgets/page_app_bar.h"
#include "presentation/widgets/snack_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kivoru {

// Spans must be at least 1. A cell counts 160 with gaps of 8 between cells, and the width is then
// taken 1.4 times: one cell gives 224 by 160, two columns give (320 + 8) * 1.4 = 459.2 by 160. The
// result is scaled down to fit but never up.
QSizeF tilePreviewSize(int colSpan, int rowSpan, double maxWidth, double maxHeight)
{
    const double width = (colSpan * 160.0 + (colSpan - 1) * 8.0) * 1.4;
    const double height = rowSpan * 160.0 + (rowSpan - 1) * 8.0;
    if (width <= maxWidth && height <= maxHeight)
        return {width, height};
    // The smaller ratio fits both sides and keeps the proportions: 224 by 160 in a room of 200 by
    // 200 has ratios of about 0.89 and 1.25, so it becomes 200 by about 142.86.
    const double factor = std::min(maxWidth / width, maxHeight / height);
    return {width * factor, height * factor};
}

// Columns come first, so two columns and one row read 2×1. The empty text of a single cell is what
// makes refreshPreview hide the label.
QString tileSpanText(int colSpan, int rowSpan)
{
    // Both spans must be 1 for the empty text: one column and three rows still read 1×3.
    if (colSpan <= 1 && rowSpan <= 1)
        return {};
    return QString::number(colSpan) + QChar(0x00D7) + QString::number(rowSpan);
}

namespace {

constexpr int kTileAppBarHeight = 64;

// A box with rounded corners in the tile editor's box fill.
class ActionBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The fill is asked for at each paint, so no colour is stored that could fall behind the
    // theme.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(toQColor(TileEditSection::fill(this)));
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
    }
};

} // namespace

// Makes the frame only; the widgets wait for showEvent, when the width that chooses the layout is
// known. m_state is made from m_request, not from the moved-from parameter, and members are
// initialised in the order of their declaration, so m_request must be declared before m_state.
TileEditScreen::TileEditScreen(ProviderContainer &container, TileEditRequest request, QWidget *parent,
                               std::function<void(QWidget *, std::optional<TileEditResult>)> close,
                               std::optional<TileActionDialogs> dialogs)
    : QWidget(parent), m_container(container), m_request(std::move(request)),
      m_state(TileEditState::initial(m_request)), m_close(std::move(close)),
      m_dialogs(dialogs ? std::move(*dialogs) : programTileActionDialogs(container))
{
    // The router is looked up when the page closes, not now. A page outside a router is left as it
    // is, so such a caller has to give its own `close`.
    if (!m_close)
        m_close = [](QWidget *page, std::optional<TileEditResult> result) {
            if (Router *router = Router::of(page)) {
                if (result)
                    router->pop(*result);
                else
                    router->pop();
            }
        };
    setObjectName(QStringLiteral("TileEditScreen"));
    // A plain QWidget paints the palette's window colour only with this set.
    setAutoFillBackground(true);
    QPalette page = palette();
    page.setColor(QPalette::Window, toQColor(colors(this).background));
    setPalette(page);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The two hosts stay as long as the page does. rebuild swaps the one widget inside each, so
    // the outer layout never changes.
    m_barHost = new QWidget(this);
    auto *barLayout = new QVBoxLayout(m_barHost);
    barLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyHost = new QWidget(this);
    auto *bodyLayout = new QVBoxLayout(m_bodyHost);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_barHost);
    column->addWidget(m_bodyHost, 1);
    // The answer may come before the first build: setState then stores the name and skips the
    // widgets that are still null, and the build shows it.
    resolveNavigationBoard();
}

TileEditScreen::~TileEditScreen() = default;

ContentPanel *TileEditScreen::contentPanel() const
{
    return m_content;
}

// Null until the content panel has been built, so a caller has to check it as setState does.
QLineEdit *TileEditScreen::wordField() const
{
    return m_content ? m_content->wordEdit() : nullptr;
}

// The state may start with the id of a target board; this fetches the board so that its name can
// be shown.
void TileEditScreen::resolveNavigationBoard()
{
    if (!m_state.navigationBoardId)
        return;
    const std::shared_ptr<BoardRepository> boards = m_container.read(boardRepositoryProvider);
    if (!boards)
        return;
    QPointer<TileEditScreen> self(this);
    // Captures nothing on purpose: the lambda object is gone when this function returns, and its
    // captures with it, while the parameters are copied into the coroutine's frame and last
    // through the wait.
    auto lookUp = [](std::shared_ptr<BoardRepository> repository, QString id) -> QCoro::Task<BoardEntityPtr> {
        BoardEntityPtr found;
        try {
            // A failed read is logged and leaves `found` null, so the state is told of it through
            // the same call as an answer without a board.
            found = co_await repository->getBoardById(id);
        } catch (const std::exception &error) {
            DebugLogService::shared().log(QStringLiteral("[TileEdit] The target board could not be read"), error);
        }
        co_return found;
    };
    // Starts from the state as it is when the answer comes, so edits made during the wait are
    // kept.
    continueWith(lookUp(boards, *m_state.navigationBoardId), this, [self](const BoardEntityPtr &board) {
        if (self && !self->m_closed)
            self->setState(self->m_state.resolveNavigationBoardName(board));
    });
}

// The way by which changes reach the page. The parameter is a copy, so rebuild may pass m_state
// itself. The word field is written only where its text differs: QLineEdit::setText moves the
// cursor to the end, which would disturb typing in the middle of a word.
void TileEditScreen::setState(TileEditState state)
{
    m_state = std::move(state);
    // A keystroke changes the word alone: the panels are told only what changed for them.
    if (m_content)
        m_content->setInputs(ContentPanelInputs::of(m_state, bool(m_request.tile)));
    // The appearance panel is null before the first build. Its inputs are compared first, so that
    // typing a word does not make it refresh its controls.
    if (m_appearance) {
        const AppearancePanelInputs inputs =
            m_state.appearanceInputs(m_request.defaultTextScale, m_request.defaultImageScale);
        if (!(inputs == m_appearance->inputs()))
            m_appearance->setInputs(inputs);
    }
    if (m_action)
        m_action->showState(m_state);
    // A picked app's label may have filled the word.
    if (QLineEdit *word = wordField(); word && word->text() != m_state.word)
        word->setText(m_state.word);
    refreshPreview();
}

// Builds a whole tile from the state with the present time as its stamp. The tile is for show and
// is not the one a save hands back.
void TileEditScreen::refreshPreview()
{
    if (!m_preview)
        return;
    m_preview->setTile(buildTile(m_state, m_request, DateTime::now()));
    if (m_span) {
        const QString span = tileSpanText(m_state.colSpan, m_state.rowSpan);
        m_span->setText(span);
        m_span->setVisible(!span.isEmpty());
    }
}

// The order matters: m_phone comes first, as buildAppBar and the choice of the body read it, and
// the bar comes before the body, as buildPhone connects the tabs that buildAppBar makes.
void TileEditScreen::rebuild()
{
    m_built = true;
    m_phone = ResponsiveContext::isPhone(this);
    // Hidden at once, so that old and new never show together, but deleted later: a rebuild runs
    // inside an event handler, and the event may still concern the old widgets.
    if (m_bar) {
        m_bar->hide();
        m_bar->deleteLater();
    }
    if (m_body) {
        m_body->hide();
        m_body->deleteLater();
    }
    m_bar = buildAppBar();
    m_barHost->layout()->addWidget(m_bar);
    m_body = m_phone ? buildPhone() : buildTablet();
    m_bodyHost->layout()->addWidget(m_body);
    // The members now point to the new widgets. Passing the unchanged state fills in what the
    // builders leave open, such as the action section and the span label.
    setState(m_state);
}

// Depends on m_phone for the report button and the tabs, so rebuild must have set it. The bar is
// made for a new or an existing tile, which changes its title and the save button's text.
QWidget *TileEditScreen::buildAppBar()
{
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    const bool existing = m_request.tile != nullptr;
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new PageAppBar(nullptr, holder);
    bar->setFixedHeight(kTileAppBarHeight);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 4, 12, 5);
    m_save = namedButton(ButtonVariant::filled, QStringLiteral("tile-edit-save"),
                         existing ? texts.commonSave() : texts.multiAddAdd(), bar);
    m_save->setIcon(homeToolIcon(QStringLiteral("check"), toQColor(themeOf(this).filledButton.foreground), 20));
    m_save->setMinimumHeight(44);
    connect(m_save, &QPushButton::clicked, this, [this] { startOwned(save(), this); });
    m_title = new QLabel(existing ? texts.tileEditEditTitle() : texts.tileEditNewTitle(), bar);
    m_title->setObjectName(QStringLiteral("tile-edit-title"));
    m_title->setAlignment(Qt::AlignCenter);
    AppStyle::setTextStyle(m_title, themeOf(this).text.titleLarge);
    // The title stays in the middle: the save button's room is kept on the other side too.
    auto *balance = new QWidget(bar);
    balance->setFixedWidth(m_save->sizeHint().width());
    row->addWidget(m_save);
    row->addWidget(m_title, 1);
    if (m_phone && existing) {
        auto *report = new QToolButton(bar);
        report->setObjectName(QStringLiteral("tile-edit-report"));
        report->setAutoRaise(true);
        report->setIcon(homeToolIcon(QStringLiteral("bug_report"), toQColor(colors(this).textSecondary), 24));
        report->setToolTip(texts.tileEditReportProblem());
        report->setAccessibleName(texts.tileEditReportProblem());
        // Opens the problem report once it exists.
        m_report = report;
        // The report button already takes part of the room: with a save button 100 wide and a
        // report button 36 wide, the spacer gets 64. A report button wider than the save button
        // gives 0, as a fixed width cannot be negative.
        balance->setFixedWidth(std::max(0, m_save->sizeHint().width() - report->sizeHint().width()));
        row->addWidget(balance);
        row->addWidget(report);
    } else {
        // For an existing tile on a tablet, buildTablet runs after this and sets its own report
        // button.
        m_report = nullptr;
        row->addWidget(balance);
    }
    column->addWidget(bar);
    if (m_phone) {
        m_tabs = new QTabBar(holder);
        m_tabs->setObjectName(QStringLiteral("tile-edit-tabs"));
        m_tabs->addTab(texts.tileEditContentTab());
        m_tabs->addTab(texts.tileEditAppearanceTab());
        m_tabs->setExpanding(true);
        m_tabs->setDocumentMode(true);
        column->addWidget(m_tabs);
    } else {
        // The former tabs go with the old bar, so the pointer must not keep them.
        m_tabs = nullptr;
    }
    return holder;
}

// Replaces m_content, so from here on setState and wordField speak to the new panel. It has no
// parent until the body's layout takes it.
QWidget *TileEditScreen::buildContentPanel()
{
    m_content = new ContentPanel(m_container, m_state.word, ContentPanelInputs::of(m_state, bool(m_request.tile)));
    ContentPanel *panel = m_content;
    // Copies the state when the signal comes, not when it is connected, so a keystroke builds on
    // the latest edits.
    connect(panel, &ContentPanel::wordChanged, this, [this](const QString &text) {
        TileEditState next = m_state;
        next.word = text;
        setState(std::move(next));
    });
    // Changes other than typing go through handleContentChanged, which gives the whole next state,
    // since one change may touch several fields.
    connect(panel, &ContentPanel::changed, this,
            [this](const TileContentChange &change) { setState(m_state.handleContentChanged(change)); });
    return panel;
}

// Each signal is tied to one step of the state, and the page changes no field by itself. An empty
// optional is passed on as it is; what it means is up to the state's method.
QWidget *TileEditScreen::buildAppearancePanel()
{
    // Made by the same call as in setState, so right after a build the comparison there finds
    // equal inputs and does not set them twice.
    m_appearance =
        new AppearancePanel(m_state.appearanceInputs(m_request.defaultTextScale, m_request.defaultImageScale));
    m_appearance->setObjectName(QStringLiteral("tile-edit-appearance"));
    AppearancePanel *panel = m_appearance;
    connect(panel, &AppearancePanel::displayModeChanged, this,
            [this](std::optional<TileDisplayMode> mode) { setState(m_state.onDisplayModeChanged(mode)); });
    connect(panel, &AppearancePanel::shapeChanged, this,
            [this](TileShape shape) { setState(m_state.onShapeChanged(shape)); });
    connect(panel, &AppearancePanel::backgroundColorChanged, this,
            [this](std::optional<QString> color) { setState(m_state.onBackgroundColorChanged(std::move(color))); });
    connect(panel, &AppearancePanel::gradientSelected, this,
            [this](WordCategory gradient) { setState(m_state.onGradientSelected(gradient)); });
    connect(panel, &AppearancePanel::backgroundDefault, this, [this] { setState(m_state.onBackgroundDefault()); });
    connect(panel, &AppearancePanel::textColorChanged, this,
            [this](std::optional<QString> color) { setState(m_state.onTextColorChanged(std::move(color))); });
    connect(panel, &AppearancePanel::borderColorChanged, this,
            [this](std::optional<QString> color) { setState(m_state.onBorderColorChanged(std::move(color))); });
    connect(panel, &AppearancePanel::borderWidthChanged, this,
            [this](std::optional<double> width) { setState(m_state.onBorderWidthChanged(width)); });
    connect(panel, &AppearancePanel::textScaleChanged, this,
            [this](std::optional<double> scale) { setState(m_state.onTextScaleChanged(scale)); });
    connect(panel, &AppearancePanel::imageScaleChanged, this,
            [this](std::optional<double> scale) { setState(m_state.onImageScaleChanged(scale)); });
    return panel;
}

// The maxima are the room for the tile itself; the span label comes below it and is not counted.
QWidget *TileEditScreen::buildPreview(double maxWidth, double maxHeight)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("tile-edit-preview"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_preview = new WordTile(m_container, buildTile(m_state, m_request, DateTime::now()), box);
    m_preview->setEditMode(false);
    m_preview->setDefaultTextScale(m_request.defaultTextScale);
    m_preview->setDefaultImageScale(m_request.defaultImageScale);
    // A tile without its own display mode is previewed with picture and word.
    m_preview->setDefaultDisplayMode(TileDisplayMode::pictureAndWord);
    // The size is set here from the spans of the state and rounded to whole pixels: 200 by 142.86
    // becomes 200 by 143.
    const QSizeF size = tilePreviewSize(m_state.colSpan, m_state.rowSpan, maxWidth, maxHeight);
    m_preview->setFixedSize(
        QSize(static_cast<int>(std::lround(size.width())), static_cast<int>(std::lround(size.height()))));
    column->addWidget(m_preview, 0, Qt::AlignHCenter);
    // Left without text here; refreshPreview fills or hides it at the end of rebuild.
    m_span = new QLabel(box);
    m_span->setObjectName(QStringLiteral("tile-edit-span"));
    m_span->setAlignment(Qt::AlignCenter);
    QPalette ink = m_span->palette();
    ink.setColor(QPalette::WindowText, toQColor(colors(this).textSecondary));
    m_span->setPalette(ink);
    column->addWidget(m_span, 0, Qt::AlignHCenter);
    return box;
}

// A given width fixes the box, as in the tablet's centre column; without one the box takes what
// the phone's strip leaves beside the preview.
QWidget *TileEditScreen::_buildActionPicker(std::optional<double> width)
{
    auto *box = new ActionBox;
    box->setObjectName(QStringLiteral("tile-edit-action"));
    if (width)
        box->setFixedWidth(static_cast<int>(std::lround(*width)));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(16, 12, 16, 12);
    QPointer<TileEditScreen> self(this);
    // A dialog may answer after the page is gone, so these functions go through the guarded
    // pointer and not through `this`. Then `state` gives an empty state, `setState` does nothing
    // and `isOpen` is false.
    TileActionHost host{
        .state = [self] { return self ? self->m_state : TileEditState(); },
        .setState =
            [self](TileEditState next) {
                if (self && !self->m_closed)
                    self->setState(std::move(next));
            },
        .isOpen = [self] { return self && !self->m_closed; },
    };
    // m_dialogs is copied and not moved, because the next rebuild makes another section from it.
    m_action = new TileActionSection(std::move(host), m_dialogs, m_request.boardId, m_request.workspace, box);
    column->addWidget(m_action);
    return box;
}

// Lays out the three columns: content, then preview and action box with the buttons round them,
// then appearance.
QWidget *TileEditScreen::buildTablet()
{
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    const bool existing = m_request.tile != nullptr;
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("tile-edit-tablet"));
    auto *columns = new QHBoxLayout(body);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    // The stack of pages belongs to the phone layout; after a change to the tablet its old pointer
    // must not stay.
    m_pages = nullptr;

    QWidget *content = buildContentPanel();

    auto *centre = new QWidget;
    auto *middle = new QVBoxLayout(centre);
    middle->setContentsMargins(16, 16, 16, 12);
    middle->setSpacing(8);
    auto *actions = new QHBoxLayout;
    m_cancel = namedButton(ButtonVariant::outlined, QStringLiteral("tile-edit-cancel"), texts.commonCancel(), centre);
    m_cancel->setIcon(homeToolIcon(QStringLiteral("close"), toQColor(colors(this).primary), 20));
    connect(m_cancel, &QPushButton::clicked, this, &TileEditScreen::cancel);
    actions->addWidget(m_cancel);
    actions->addStretch(1);
    if (existing) {
        QPushButton *remove =
            namedButton(ButtonVariant::filled, QStringLiteral("tile-edit-delete"), texts.commonDelete(), centre);
        remove->setIcon(homeToolIcon(QStringLiteral("delete"), Qt::white, 20));
        // Overrides the filled variant's colour for this one button. HexArgb keeps the alpha
        // value, which the plain colour name would lose.
        remove->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; }")
                                  .arg(toQColor(colors(this).error).name(QColor::HexArgb)));
        connect(remove, &QPushButton::clicked, this, &TileEditScreen::deleteTile);
        actions->addWidget(remove);
        m_delete = remove;
    } else {
        // A new tile has nothing to delete, and a button from an earlier build must not be kept.
        m_delete = nullptr;
    }
    middle->addLayout(actions);

    auto *scroll = new QScrollArea(centre);
    // Lets the stage grow to the height of the view, which gives the stretches below something to
    // share out.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *stage = new QWidget;
    auto *stageColumn = new QVBoxLayout(stage);
    stageColumn->setContentsMargins(0, 0, 0, 0);
    stageColumn->setSpacing(0);
    // The free height goes 2 : 1 : 1 above the preview, between it and the box, and below.
    stageColumn->addStretch(2);
    QWidget *preview = buildPreview(kTabletPreviewWidth, kTabletPreviewHeight);
    stageColumn->addWidget(preview, 0, Qt::AlignHCenter);
    stageColumn->addStretch(1);
    stageColumn->addWidget(_buildActionPicker(kActionBoxWidth), 0, Qt::AlignHCenter);
    stageColumn->addStretch(1);
    // With the minimum height a low window scrolls and does not squeeze the tile and the action
    // box: a preview 160 high asks for 440.
    stage->setMinimumHeight(
        static_cast<int>(
            tilePreviewSize(m_state.colSpan, m_state.rowSpan, kTabletPreviewWidth, kTabletPreviewHeight).height()) +
        280);
    scroll->setWidget(stage);
    middle->addWidget(scroll, 1);
    if (existing) {
        QPushButton *report =
            namedButton(ButtonVariant::text, QStringLiteral("tile-edit-report"), texts.tileEditReportProblem(), centre);
        report->setIcon(homeToolIcon(QStringLiteral("bug_report"), toQColor(colors(this).primary), 20));
        // Opens the problem report once it exists.
        middle->addWidget(report, 0, Qt::AlignHCenter);
        m_report = report;
    }

    QWidget *appearance = buildAppearancePanel();
    // Three equal columns in reading order; the layout mirrors them right to left.
    for (QWidget *part : {content, centre, appearance}) {
        // Ignored takes the panels' own preferred widths out of the reckoning, so the equal
        // stretch factors alone decide. Otherwise a panel with wide contents would take more than
        // its third.
        part->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        columns->addWidget(part, 1);
    }
    return body;
}

// Puts the action box and the preview in a strip that stays in view, the two panels as pages below
// it, and the buttons at the bottom. Needs the tabs of buildAppBar.
QWidget *TileEditScreen::buildPhone()
{
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    const bool existing = m_request.tile != nullptr;
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("tile-edit-phone"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *strip = new QHBoxLayout;
    strip->setContentsMargins(12, 8, 12, 8);
    strip->setSpacing(12);
    strip->addWidget(_buildActionPicker(std::nullopt), 1);
    strip->addWidget(buildPreview(kPhonePreviewWidth, kPhonePreviewHeight));
    column->addLayout(strip);
    // Both panels live on while the other shows.
    m_pages = new QStackedWidget(body);
    // The order must match the tabs, since the tab's index is used as the page's index: 0 is the
    // content and 1 the appearance.
    m_pages->addWidget(buildContentPanel());
    m_pages->addWidget(buildAppearancePanel());
    column->addWidget(m_pages, 1);
    // A new tab bar and a new stack both begin at index 0, so they agree without a first signal.
    if (m_tabs)
        connect(m_tabs, &QTabBar::currentChanged, m_pages, &QStackedWidget::setCurrentIndex);
    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(12, 8, 12, 12);
    bottom->setSpacing(8);
    m_cancel = namedButton(ButtonVariant::outlined, QStringLiteral("tile-edit-cancel"), texts.commonCancel(), body);
    m_cancel->setIcon(homeToolIcon(QStringLiteral("close"), toQColor(colors(this).primary), 20));
    connect(m_cancel, &QPushButton::clicked, this, &TileEditScreen::cancel);
    bottom->addWidget(m_cancel, 1);
    if (existing) {
        // This button has an icon and no text, so its tooltip and its accessible name have to
        // carry the word.
        auto *remove = new QPushButton(body);
        remove->setObjectName(QStringLiteral("tile-edit-delete"));
        AppStyle::setButtonVariant(remove, ButtonVariant::filled);
        remove->setIcon(homeToolIcon(QStringLiteral("delete"), Qt::white, 22));
        remove->setToolTip(texts.commonDelete());
        remove->setAccessibleName(texts.commonDelete());
        remove->setFixedSize(56, 56);
        remove->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; padding: 0; }")
                                  .arg(toQColor(colors(this).error).name(QColor::HexArgb)));
        connect(remove, &QPushButton::clicked, this, &TileEditScreen::deleteTile);
        bottom->addWidget(remove);
        m_delete = remove;
    } else {
        m_delete = nullptr;
    }
    column->addLayout(bottom);
    return body;
}

// Two waits: the web picture first, then saveTileEdit. The page may be deleted during either, so
// after each one members are touched only once `self` has been checked.
QCoro::Task<> TileEditScreen::save()
{
    // A second click during a running save does nothing; otherwise one new tile could be built and
    // reported twice.
    if (m_saving || m_closed)
        co_return;
    m_saving = true;
    QPointer<TileEditScreen> self(this);
    // A web picture is saved only once the backend has kept it: until then Save waits, busy;
    // when keeping it failed for good, the old picture is back and the editor stays open.
    if (ContentPanel *panel = contentPanel(); panel && panel->pictureChoice()) {
        if (m_save)
            m_save->setEnabled(false);
        // Asks the picture section to finish keeping the picture; false means that it could not be
        // kept.
        QCoro::Task<bool> settling = panel->pictureChoice()->settleWebSave();
        const bool kept = co_await settling;
        // The pointer is tested before m_closed is read through it. m_saving may stay set, as a
        // closed page does not save again.
        if (!self || self->m_closed)
            co_return;
        // Read anew from the page: a rebuild during the wait may have put another button in place
        // of the one that was disabled.
        if (self->m_save)
            self->m_save->setEnabled(true);
        // Without this reset the editor would stay open with a Save that no longer does anything.
        if (!kept) {
            self->m_saving = false;
            co_return;
        }
    }
    // isOpen is asked by the save after its own waits, so it holds the guarded pointer by value
    // and does not rely on the page being there.
    TileEditSaveServices services =
        tileEditSaveServices(m_container, m_request.boardId, [self] { return self && !self->m_closed; });
    // The state is read after the picture has settled, so the kept picture goes in. It is passed
    // as a copy: an edit made while this save runs is not part of the tile.
    QCoro::Task<TileEditSaveOutcome> saving = saveTileEdit(m_state, m_request, std::move(services));
    const TileEditSaveOutcome outcome = co_await saving;
    if (!self || self->m_closed)
        co_return;
    // Lets a refused or failed save be tried again.
    self->m_saving = false;
    if (outcome.status == TileEditSaveStatus::saved && outcome.result) {
        // Closing may take the page away, so the coroutine ends right after it and touches no
        // member.
        self->close(TileEditResult(*outcome.result));
        co_return;
    }
    // An outcome without a message shows no bar.
    if (const std::optional<QString> message = tileEditSaveMessage(l10nOr(self, AppLanguage::he), outcome))
        SnackBar::showError(self, *message);
}

// Hands back the id without waiting for anything and without a question to the user.
void TileEditScreen::deleteTile()
{
    // close has its own guard, but deleteEditedTile reports before close is reached, so a second
    // click has to be stopped here to be counted once.
    if (m_closed || !m_request.tile)
        return;
    // The local shared pointer keeps the service alive while the plain pointer is in use.
    const std::shared_ptr<AnalyticsService> analytics = m_container.read(analyticsServiceProvider);
    close(deleteEditedTile(m_request, analytics.get()));
}

// Works during a running save as well: close sets m_closed, and the waiting save then finds the
// page closed and hands back nothing.
void TileEditScreen::cancel()
{
    close(cancelTileEdit());
}

// The first call wins and later ones do nothing, so the opener gets one answer even if Cancel is
// pressed while a save is finishing.
void TileEditScreen::close(std::optional<TileEditResult> result)
{
    if (m_closed)
        return;
    // Set before the call, so that whatever m_close sets off already finds the page closed.
    m_closed = true;
    m_close(this, std::move(result));
}

// A resize can come before the first show; m_built leaves that first build to showEvent.
void TileEditScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Across the 600 boundary the panels are built anew; the state stays.
    if (m_built && ResponsiveContext::isPhone(this) != m_phone)
        rebuild();
}

// Does the first build. A later show builds again only if the page has crossed between phone and
// tablet width in the meantime.
void TileEditScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_built || ResponsiveContext::isPhone(this) != m_phone)
        rebuild();
}

namespace {

// A task that is done at once without a result. The opener's lambda has no written return type, so
// both of its returns must give the same task type.
QCoro::Task<std::optional<TileEditResult>> noTileEdit()
{
    co_return std::nullopt;
}

} // namespace

// Gives the board editor a function that opens the page and waits for its result. The container is
// held as a plain pointer and must outlive the function.
std::function<QCoro::Task<std::optional<TileEditResult>>(TileEditRequest)> tileEditOpener(QWidget *context,
                                                                                          ProviderContainer *container)
{
    // The function may outlive the widget it was made for. The guarded pointer is then null, and
    // the caller gets no result, just as after a cancel.
    return [context = QPointer<QWidget>(context), container](TileEditRequest request) {
        Router *router = context ? Router::of(context) : nullptr;
        if (!router || !container)
            return noTileEdit();
        // The page gets no `close` of its own, so its default pops this router with a
        // TileEditResult, the type that pushPage is told to expect.
        return router->pushPage<TileEditResult>(new TileEditScreen(*container, std::move(request)),
                                                QStringLiteral("tileEdit"));
    };
}

// The texts are set while building, so a new language needs new widgets. Before the first show
// there are none, and the first build takes the language of that moment.
void TileEditScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (m_built && event->type() == QEvent::LanguageChange)
        rebuild();
}

} // namespace kivoru
