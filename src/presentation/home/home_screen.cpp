/*
 * Builds the root home screen and keeps it matched to its model. User input goes from the header,
 * banner, search and board sections to HomeScreenModel or to the tool objects; the model answers
 * with signals, and the slots here redraw the header, switch the back handling, open or close the
 * side panel, or navigate. Construction order matters: the tools come first, since the header, the
 * body and the selection bar take pointers to them, and the model's signals are connected once the
 * widgets exist. Texts are set separately from building, because the language can change and is
 * settled only when the screen shows. The scroll position lives in the model, so it outlasts this
 * widget and is put back after the first layout.
 */
#include "presentation/home/home_screen.h"

#include "presentation/widgets/help_bubble.h"

#include "data/providers/session_providers.h"
#include "data/providers/settings_providers.h"
#include "domain/board_protection.h"
#include "domain/services/board_sync_service.h"
#include "platform/owned_task.h"
#include "platform/url_launcher.h"
#include "presentation/board_settings/board_settings_panel.h"
#include "presentation/home/board_card.h"
#include "presentation/home/board_card_menus.h"
#include "presentation/home/board_propagation.h"
#include "presentation/home/board_search_bar.h"
#include "presentation/home/developer_tools.h"
#include "presentation/home/folder_dialogs.h"
#include "presentation/home/header_text_button.h"
#include "presentation/home/home_board_hooks.h"
#include "presentation/home/home_board_sections.h"
#include "presentation/home/home_header_icons.h"
#include "presentation/home/home_logic.h"
#include "presentation/home/home_providers.h"
#include "presentation/home/home_selection.h"
#include "presentation/home/lock_button.h"
#include "presentation/router/route_state.h"
#include "presentation/router/router.h"
#include "presentation/theme/app_fonts.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/tiles/tile_picture_source.h"
#include "presentation/widgets/app_icons.h"
#include "presentation/widgets/back_guard.h"
#include "presentation/widgets/dialog_barrier.h"
#include "presentation/widgets/end_side_panel.h"
#include "presentation/widgets/scaled_down_label.h"
#include "presentation/widgets/snack_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace kivoru {

namespace {

// The patient chooser for the board actions: the ticked patients, none when dismissed.
QCoro::Task<std::vector<Patient>> choosePatientsOver(QWidget *context, ProviderContainer *container)
{
    // A dismissed sheet yields an empty optional, which value_or turns into an empty list. Callers
    // therefore cannot tell dismissing from confirming with nobody ticked.
    QCoro::Task<std::optional<std::vector<Patient>>> sheet = showPatientMultiSelectSheet(context, *container);
    std::optional<std::vector<Patient>> chosen = co_await sheet;
    co_return chosen.value_or(std::vector<Patient>{});
}

// The ids and patients are taken by value so that the coroutine's frame owns them. References
// could dangle, because the caller may return while the propagation flow is still suspended.
QCoro::Task<bool> sendBoardsToPatients(QWidget *context, ProviderContainer *container, std::vector<QString> boardIds,
                                       std::vector<Patient> patients)
{
    QStringList ids(boardIds.begin(), boardIds.end());
    QCoro::Task<bool> sending = runPropagation(context, *container, std::move(ids), std::move(patients));
    const bool sent = co_await sending;
    co_return sent;
}

// Sending goes through the patient chooser and the propagation flow; exports through "Save as".
HomeBoardHooks homeBoardHooks(ProviderContainer &container)
{
    // The hooks outlive this function, so the lambdas capture a plain pointer, and the container
    // must outlive the hooks. The lambdas are not coroutines themselves: they pass the pointer as
    // an argument to one, whose frame keeps its own copy and does not depend on the lambda object
    // still existing.
    ProviderContainer *shared = &container;
    HomeBoardHooks hooks;
    hooks.choosePatients = [shared](QWidget *context) { return choosePatientsOver(context, shared); };
    hooks.propagate = [shared](QWidget *context, std::vector<QString> boardIds, std::vector<Patient> patients) {
        return sendBoardsToPatients(context, shared, std::move(boardIds), std::move(patients));
    };
    hooks.saveDialog = qtSaveFileDialog();
    return hooks;
}

} // namespace

// The initialiser list makes the model and the picture source before any widget, as buildBody()
// hands both to the board sections. The body of the constructor then runs from tools to widgets to
// connections to the first state.
HomeScreen::HomeScreen(ProviderContainer &container, QWidget *parent)
    : QWidget(parent), m_container(container), m_model(new HomeScreenModel(container, this)),
      m_pictures(new TilePictureSource(container, nullptr, this))
{
    setObjectName(QStringLiteral("HomeScreen"));
    // Must stay ahead of buildHeader(), which asks m_developer for its buttons, of buildBody(),
    // which connects to m_selection, and of the selection bar, which dereferences m_selection.
    buildTools();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *inner = new QWidget;
    auto *layout = new QVBoxLayout(inner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildHeader());
    // The thin line under the header bar.
    auto *line = new QWidget;
    line->setObjectName(QStringLiteral("home-header-line"));
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette linePalette = line->palette();
    linePalette.setColor(QPalette::Window, toQColor(colors(this).divider));
    line->setPalette(linePalette);
    layout->addWidget(line);
    // The only row with a stretch factor, so the body takes the spare height while the header,
    // line and selection bar keep theirs.
    layout->addWidget(buildBody(), 1);
    // Placed beside the scroll area and not inside it, so the bar stays at the bottom while the
    // boards scroll.
    m_selectionBar = new HomeSelectionBar(*m_selection, inner);
    layout->addWidget(m_selectionBar);
    m_back = new BackIntercept(inner, this);
    connect(m_back, &BackIntercept::backRequested, m_model, &HomeScreenModel::closeLastFolder);
    outer->addWidget(m_back);

    // Connected after all the widgets exist, since these slots write to them, and before the loads
    // below, so that a change those cause is not missed.
    connect(m_model, &HomeScreenModel::headerChanged, this, &HomeScreen::refreshHeader);
    connect(m_model, &HomeScreenModel::openFoldersChanged, this, &HomeScreen::updateBackHandler);
    connect(m_model, &HomeScreenModel::boardSettingsChanged, this, &HomeScreen::syncBoardSettingsPanel);
    connect(m_model, &HomeScreenModel::navigationRequested, this, &HomeScreen::go);
    // Signal to signal: the model's request leaves as the screen's own signal, which buildTools()
    // has already connected to showBoardMenu().
    connect(m_model, &HomeScreenModel::boardMenuRequested, this, &HomeScreen::boardCardMenuRequested);
    // A create button on a locked home: the mascot explains the lock at the lock button.
    connect(m_model, &HomeScreenModel::createLockedHintRequested, this, [this] {
        if (m_lock && m_lock->isVisible())
            showMascotHelp(m_lock, l10nOr(this, AppLanguage::he).homeCreateLockedHint());
    });

    // Every visit fetches the version and the broadcast anew; neither is awaited.
    m_model->loadAppVersion();
    m_model->refreshBroadcast();
    // Offsets are saved only after the stored one has been restored. Otherwise a change of the bar
    // during the first layout could overwrite the model's value, say 400 with 0, before
    // showEvent() had used it.
    connect(m_body->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (m_restoredScroll)
            m_model->setScrollOffset(static_cast<double>(value));
    });
    // The signals report changes only, so the current state is applied once by hand. The last call
    // opens the panel at once when the model already holds a board for it.
    retranslate();
    refreshHeader();
    updateBackHandler();
    syncBoardSettingsPanel(m_model->boardSettingsBoardId());
}

HomeScreen::~HomeScreen() = default;

// Answers from the model's state and not from the label on screen, whose visibility is decided
// separately for the current width. A version can thus be returned while the label is hidden.
std::optional<QString> HomeScreen::versionLabel() const
{
    return m_model->header().versionLabel;
}

// The QPointer turns null by itself when the panel is deleted, so no dangling pointer is handed
// out.
EndSidePanel *HomeScreen::boardSettingsPanel() const
{
    return m_boardSettingsPanel.data();
}

// With a panel open for board A, a call with A changes nothing, a call with B dismisses A's panel
// and opens a new one, and a call without a board only dismisses. An empty optional never compares
// equal to a QString, so it cannot be caught by the first return.
void HomeScreen::syncBoardSettingsPanel(const std::optional<QString> &boardId)
{
    if (m_boardSettingsPanel && boardId == m_boardSettingsPanelBoardId)
        return;
    if (m_boardSettingsPanel)
        m_boardSettingsPanel->dismiss();
    if (!boardId)
        return;
    m_boardSettingsPanelBoardId = *boardId;
    m_boardSettingsPanel = new EndSidePanel(this, new BoardSettingsPanel(m_container, *boardId, true, this));
    // The lambda carries the id this panel was opened for. The member may already name the next
    // board when a replaced panel reports its closing, and the model must hear which board was
    // closed.
    connect(m_boardSettingsPanel, &EndSidePanel::closed, m_model,
            [model = m_model, shown = *boardId] { model->boardSettingsClosed(shown); });
}

// The card menus and multi-select get the same hooks, so choosing patients, sending and saving run
// the same way from both.
void HomeScreen::buildTools()
{
    const HomeBoardHooks hooks = homeBoardHooks(m_container);
    m_actions = new BoardCardActions(m_container, hooks, this);
    m_selection = new HomeSelectionController(m_container, this, hooks, this);
    m_developer = new DeveloperTools(m_container, this);
    connect(this, &HomeScreen::boardCardMenuRequested, this, &HomeScreen::showBoardMenu);
    connect(this, &HomeScreen::headerTitleTapped, m_developer, &DeveloperTools::onTitleTapped);
}

void HomeScreen::showBoardMenu(const QString &boardId, QPoint globalPos)
{
    // Checked when the menu is about to open, so a locked home shows none, whoever emitted the
    // signal. m_sections is tested below because the connection is made before buildBody() creates
    // it.
    if (m_model->isLocked())
        return;
    // The card on screen holds the board as shown; without one the board is read anew.
    BoardCard *card = m_sections ? m_sections->cardFor(boardId) : nullptr;
    if (card && card->board()) {
        m_actions->showMenu(this, card->board(), globalPos, isBuiltinPackBoard(*card->board()));
        return;
    }
    m_actions->showMenuFor(this, boardId, globalPos);
}

// Creates the widgets without their texts and final visibility; retranslate() and refreshHeader()
// supply those. The returned widget has no parent until the caller adds it to a layout.
QWidget *HomeScreen::buildHeader()
{
    m_header = new QWidget;
    m_header->setObjectName(QStringLiteral("home-header"));
    auto *layout = new QHBoxLayout(m_header);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(8);

    m_titleArea = new QWidget(m_header);
    m_titleArea->setObjectName(QStringLiteral("home-title"));
    m_titleArea->setCursor(Qt::PointingHandCursor);
    // The title area is a plain widget without a click signal, so eventFilter() watches it and
    // turns a release into headerTitleTapped().
    m_titleArea->installEventFilter(this);
    auto *titleLayout = new QHBoxLayout(m_titleArea);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->setSpacing(12);
    m_title = new ScaledDownLabel(m_titleArea);
    // Both labels let the mouse through to m_titleArea, the one widget being watched. Without
    // this, a tap on the text would be aimed at the label.
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_version = new QLabel(m_titleArea);
    m_version->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Keeps the parts of the version in their written order when the rest of the screen runs right
    // to left.
    m_version->setLayoutDirection(Qt::LeftToRight);
    m_version->setFont(appFont(16, 500));
    m_version->hide();
    titleLayout->addWidget(m_title, 1, Qt::AlignBaseline);
    titleLayout->addWidget(m_version, 0, Qt::AlignBaseline);
    layout->addWidget(m_titleArea);
    // Takes the free width, which pushes everything added after it to the end edge of the header.
    layout->addStretch(1);
    // Shown only while developer mode is on.
    m_developerButtons = m_developer->createHeaderButtons(m_header);
    layout->addWidget(m_developerButtons);

    m_lock = new LockButton(m_container, m_header);
    layout->addWidget(m_lock);

    const auto toolButton = [this](const QString &name) {
        auto *button = new QToolButton(m_header);
        button->setObjectName(name);
        button->setAutoRaise(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setIconSize(QSize(42, 42));
        button->setFont(appFont(28, 600));
        return button;
    };
    m_broadcast = toolButton(QStringLiteral("home-broadcast"));
    m_broadcast->setToolButtonStyle(Qt::ToolButtonIconOnly);
    connect(m_broadcast, &QToolButton::clicked, this, &HomeScreen::showBroadcast);
    m_patients = new HeaderTextButton(m_header);
    m_patients->setObjectName(QStringLiteral("home-patients"));
    connect(m_patients, &QAbstractButton::clicked, this, [this] { go(QStringLiteral("/manage-patients")); });
    m_settings = new HeaderTextButton(m_header);
    m_settings->setObjectName(QStringLiteral("home-settings"));
    connect(m_settings, &QAbstractButton::clicked, this, [this] { go(QStringLiteral("/settings")); });
    layout->addWidget(m_broadcast);
    layout->addWidget(m_patients);
    layout->addWidget(m_settings);
    return m_header;
}

// Needs m_model, m_pictures and m_selection to exist already. The whole column, from banner to
// board sections, scrolls as one.
QWidget *HomeScreen::buildBody()
{
    m_body = new QScrollArea;
    m_body->setObjectName(QStringLiteral("home-body"));
    // The column follows the width of the viewport. As the horizontal bar is switched off, content
    // wider than that could not be reached by a scroll bar.
    m_body->setWidgetResizable(true);
    m_body->setFrameShape(QFrame::NoFrame);
    m_body->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 12, 16, 24);
    layout->setSpacing(0);

    m_updateBanner = new QFrame(column);
    m_updateBanner->setObjectName(QStringLiteral("home-update-banner"));
    const QColor primary = toQColor(colors(this).primary);
    // Makes a translucent form of the primary colour for the style sheet: with red 10, green 20
    // and blue 30, tint(0.3) gives "rgba(10, 20, 30, 0.3)". The banner uses a share of 0.08 for
    // its fill and 0.3 for its border.
    const auto tint = [primary](double share) {
        return QStringLiteral("rgba(%1, %2, %3, %4)")
            .arg(primary.red())
            .arg(primary.green())
            .arg(primary.blue())
            .arg(share);
    };
    // The selector names this one frame. QLabel is a QFrame too, so a rule without the object name
    // would also draw the border and fill around the labels inside the banner.
    m_updateBanner->setStyleSheet(
        QStringLiteral("QFrame#home-update-banner { background: %1; border: 1px solid %2; border-radius: 8px; }")
            .arg(tint(0.08), tint(0.3)));
    auto *banner = new QHBoxLayout(m_updateBanner);
    banner->setContentsMargins(12, 8, 12, 8);
    banner->setSpacing(8);
    auto *updateIcon = new QLabel(m_updateBanner);
    updateIcon->setPixmap(homeHeaderIcon(HomeHeaderIcon::update, primary, 28).pixmap(28, 28));
    m_updateText = new QLabel(m_updateBanner);
    AppStyle::setTextStyle(m_updateText, {16, 600, colors(this).textPrimary});
    m_updateButton = new QPushButton(m_updateBanner);
    m_updateButton->setObjectName(QStringLiteral("home-update"));
    AppStyle::setButtonVariant(m_updateButton, ButtonVariant::text);
    auto *dismiss = new QToolButton(m_updateBanner);
    dismiss->setObjectName(QStringLiteral("home-update-close"));
    dismiss->setAutoRaise(true);
    dismiss->setIcon(homeHeaderIcon(HomeHeaderIcon::close, toQColor(colors(this).textSecondary), 20));
    banner->addWidget(updateIcon);
    banner->addWidget(m_updateText, 1);
    banner->addWidget(m_updateButton);
    banner->addWidget(dismiss);
    connect(dismiss, &QToolButton::clicked, m_model, &HomeScreenModel::dismissUpdateBanner);
    // The address is read at the click, so it is the model's current one. Without an address or a
    // launcher the click does nothing.
    connect(m_updateButton, &QPushButton::clicked, this, [this] {
        const std::optional<QUrl> url = m_model->updateUrl();
        if (!url)
            return;
        if (auto launcher = UrlLauncher::instance())
            launcher->launchUrl(*url);
    });
    layout->addWidget(m_updateBanner);
    // This gap belongs to the layout and not to the banner, so it remains when the banner is
    // hidden: the heading then starts 24 below the top, 12 of margin and 12 of gap.
    layout->addSpacing(12);

    m_heading = new QLabel(column);
    m_heading->setObjectName(QStringLiteral("home-heading"));
    QFont headingFont = m_heading->font();
    headingFont.setPixelSize(36);
    headingFont.setWeight(QFont::Bold);
    m_heading->setFont(headingFont);
    layout->addWidget(m_heading);
    layout->addSpacing(12);

    m_search = new BoardSearchBar(m_model->container(), column);
    layout->addWidget(m_search);
    layout->addSpacing(16);

    m_sections = new HomeBoardSections(*m_model, m_pictures, column);
    connect(m_sections, &HomeBoardSections::boardTapped, m_model, &HomeScreenModel::tapBoard);
    connect(m_sections, &HomeBoardSections::boardMenuRequested, m_model, &HomeScreenModel::requestBoardMenu);
    // Taps and menu requests go to the model, while the multi-select switch goes straight to the
    // selection controller.
    connect(m_sections, &HomeBoardSections::multiSelectToggled, m_selection,
            &HomeSelectionController::toggleSelectionMode);
    layout->addWidget(m_sections);
    // Absorbs the leftover height, so a few boards stay at the top and are not spread over the
    // screen.
    layout->addStretch(1);
    m_body->setWidget(column);
    return m_body;
}

// Runs at construction, at each show and on a language change, so it must be safe to repeat.
// Before the screen has a localisation scope, the fallback language given to l10nOr() applies.
// Palette colours are written again here as well.
void HomeScreen::retranslate()
{
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    // The product name and its font follow the brand language, which is looked up separately from
    // the language of the other texts.
    m_title->setText(l10nFor(brandLanguageOf(this)).brandName());
    m_title->setFont(titleFont(brandLanguageOf(this), 40));
    QPalette titlePalette = m_title->palette();
    titlePalette.setColor(QPalette::WindowText, toQColor(colors(this).primary));
    m_title->setPalette(titlePalette);
    m_version->setStyleSheet(QStringLiteral("color: %1;").arg(toQColor(colors(this).textMuted).name()));
    m_heading->setText(texts.homeCommunicationBoards());
    m_updateText->setText(texts.homeUpdateAvailable());
    m_updateButton->setText(texts.homeUpdate());
    // The close button has no member and is found by its object name. The name must match the one
    // given in buildBody(), else the tooltip is silently left out.
    if (auto *dismiss = m_updateBanner->findChild<QToolButton *>(QStringLiteral("home-update-close")))
        dismiss->setToolTip(texts.commonClose());
    m_broadcast->setToolTip(texts.homeMessage());
    m_patients->setToolTip(texts.homePatients());
    m_settings->setToolTip(texts.homeSettings());
    // The labels of the Patients and Settings buttons are set there, together with their icons and
    // visibility.
    refreshHeader();
}

// Redraws the header and the banner's visibility from the model's state and the screen's width. It
// keeps nothing between calls, so it can run after any change of either.
void HomeScreen::refreshHeader()
{
    // An event that arrives before buildHeader() has made the buttons finds nothing to refresh.
    if (!m_patients)
        return;
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    const HomeHeader state = m_model->header();
    const HeaderControls controls = state.controlsAt(width());
    const QColor textColor = toQColor(colors(this).textPrimary);
    // The label is set even when only the icon is to show, so the text is already there when the
    // header grows wide again. Both buttons switch to icons together.
    const auto style = [&](HeaderTextButton *button, HomeHeaderIcon icon, const QString &label, bool shown) {
        button->setVisible(shown);
        button->setIcon(homeHeaderIcon(icon, textColor, HeaderTextButton::kIconSize));
        button->setText(label);
        button->setIconOnly(controls.iconOnly);
    };
    style(m_patients, HomeHeaderIcon::people, texts.homePatients(), controls.patients);
    style(m_settings, HomeHeaderIcon::gear, texts.homeSettings(), controls.settings);
    m_broadcast->setIcon(homeHeaderIcon(HomeHeaderIcon::megaphone, toQColor(colors(this).error), 42));
    // Taken from the state and not from the width-dependent controls, so a narrow header does not
    // by itself drop the broadcast button.
    m_broadcast->setVisible(state.broadcastShown);
    m_version->setVisible(controls.versionLabel);
    if (state.versionLabel)
        m_version->setText(*state.versionLabel);
    m_updateBanner->setVisible(state.updateBannerShown);
}

// isHidden() tells whether the button itself was hidden, whatever its parents do. isVisible()
// would be false for every button until the screen is on show. The three queries below work the
// same way.
bool HomeScreen::isPatientsShown() const
{
    return !m_patients->isHidden();
}

bool HomeScreen::isSettingsShown() const
{
    return !m_settings->isHidden();
}

bool HomeScreen::isBroadcastShown() const
{
    return !m_broadcast->isHidden();
}

bool HomeScreen::isUpdateBannerShown() const
{
    return !m_updateBanner->isHidden();
}

// Reads the message at the click and builds the dialog anew, so it shows the current text and
// language; without a message nothing opens.
void HomeScreen::showBroadcast()
{
    const std::optional<BroadcastMessage> message = m_model->shownBroadcast();
    if (!message)
        return;
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    const AppPalette &palette = colors(this);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("home-broadcast-message"));
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    auto *icon = new QLabel(content);
    icon->setPixmap(homeHeaderIcon(HomeHeaderIcon::megaphone, toQColor(palette.error), 28).pixmap(28, 28));
    auto *title = new QLabel(texts.homeMessage(), content);
    AppStyle::setTextStyle(title, {22, 600, palette.textPrimary});
    titleRow->addWidget(icon);
    titleRow->addWidget(title, 1);
    // The operator's text as it came, line breaks kept, never read as markup.
    auto *text = new QLabel(content);
    text->setObjectName(QStringLiteral("text"));
    // Rich text is used for the line height. Escaping makes a "<b>" in the message appear as those
    // three characters, and pre-wrap keeps its line breaks and runs of spaces. With a single arg()
    // call, a "%1" inside the message is not replaced either.
    text->setTextFormat(Qt::RichText);
    text->setText(QStringLiteral("<div style=\"line-height: 160%; white-space: pre-wrap;\">%1</div>")
                      .arg(message->text.toHtmlEscaped()));
    // Leading follows the layout direction: left in a left-to-right language, right in a
    // right-to-left one.
    text->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    AppStyle::setTextStyle(text, {18, 400, palette.textPrimary});
    auto *scroll = new QScrollArea(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMinimumWidth(280);
    scroll->setWidget(text);
    auto *close = new QPushButton(texts.commonClose(), content);
    close->setObjectName(QStringLiteral("close"));
    AppStyle::setButtonVariant(close, ButtonVariant::text);
    layout->addLayout(titleRow);
    layout->addSpacing(12);
    // The stretch lets only the message give way, so a long one scrolls while the title and the
    // close button stay in view.
    layout->addWidget(scroll, 1);
    layout->addSpacing(12);
    layout->addWidget(close, 0, Qt::AlignTrailing);
    DialogBarrier *barrier = DialogBarrier::open(this, content);
    // The barrier is also the context of the connection, so the captured pointer is not used after
    // the barrier is gone.
    connect(close, &QPushButton::clicked, barrier, [barrier] { barrier->finish(); });
}

// With a folder open, the interceptor hands back to the screen through backRequested, which closes
// the last folder. This has to run at every change of the open folders, or back would act on the
// earlier state.
void HomeScreen::updateBackHandler()
{
    // An open folder closes on back; else the exit question.
    m_back->setScreenHandlesBack(m_model->hasOpenFolder());
}

// Goes through the interceptor, so a back asked for in code meets the same decision between folder
// and exit question.
void HomeScreen::handleBack()
{
    m_back->handleBack();
}

// This and the next slots only pass on to the model. The screen holds no selection of its own that
// could drift from what the cards and the selection bar show.
void HomeScreen::enterSelectionMode()
{
    m_model->enterSelectionMode();
}

void HomeScreen::leaveSelectionMode()
{
    m_model->leaveSelectionMode();
}

void HomeScreen::setBoardSelected(const QString &boardId, bool selected)
{
    m_model->setBoardSelected(boardId, selected);
}

void HomeScreen::openBoard(const QString &boardId)
{
    m_model->openBoard(boardId);
}

// The router is looked up at each call; when the screen has none, the request is dropped.
void HomeScreen::go(const QString &location)
{
    if (Router *router = Router::of(this))
        router->go(location);
}

void HomeScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The router makes the screen before it places it in the window's localisation scope, and
    // placing it sends no language change: the texts follow the scope once it shows.
    retranslate();
    // Restored once only: at later shows the scroll bar still has its own position, which the
    // model has been following.
    if (m_restoredScroll)
        return;
    // The body knows its height only after the first layout pass.
    // The timer belongs to the screen: it does not fire once the screen is gone.
    QTimer::singleShot(0, this, [this] {
        // The flag is set after the value, so the bar's own change signal is not saved back. If
        // 400 was stored but the bar only reaches 300, the screen stands at 300 and the model
        // keeps 400 until the next scroll.
        m_body->verticalScrollBar()->setValue(static_cast<int>(m_model->scrollOffset()));
        m_restoredScroll = true;
    });
}

// Which header controls show, and whether as icons only, depends on the width, so each resize
// decides it again.
void HomeScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    refreshHeader();
}

void HomeScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

// Only a left-button release on the title area counts as a tap, but a release of another button
// there is consumed too. Everything else takes the default path.
bool HomeScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_titleArea && event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton)
            emit headerTitleTapped();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kivoru
