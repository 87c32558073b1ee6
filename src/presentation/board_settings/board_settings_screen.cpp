/*
 * Hosts the full settings form as a routed page and funnels both ways of going back into one exit.
 * The constructor nests the pages inside a back interceptor, gives them an app bar and connects
 * the bar's arrow and the interceptor to exitToEdit(). That method runs its body once per screen,
 * starting the push before it changes the location. restyle() sets everything that depends on
 * language, theme or direction, so it is repeated when one of the handled changes arrives and on
 * show.
 */
#include "presentation/board_settings/board_settings_screen.h"

#include "core/theme/app_palette.h"
#include "data/providers/board_sync_providers.h"
#include "data/providers/session_providers.h"
#include "domain/services/board_sync_service.h"
#include "platform/owned_task.h"
#include "presentation/board_settings/board_settings_pages.h"
#include "presentation/home/home_tool_icons.h"
#include "presentation/router/router.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/back_guard.h"
#include "presentation/widgets/page_app_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace kivoru {

namespace {

constexpr int kSettingsAppBarHeight = 56;

} // namespace

BoardSettingsScreen::BoardSettingsScreen(ProviderContainer &container, BoardSettingsScreenArguments arguments,
                                         BoardSettingsScreenHooks hooks, QWidget *parent)
    : QWidget(parent), m_container(container), m_arguments(std::move(arguments)), m_hooks(std::move(hooks))
{
    // An empty hook is filled in here, so exitToEdit() can call it without a check; where the
    // screen has no router, the default does nothing.
    if (!m_hooks.go)
        m_hooks.go = [](QWidget *screen, const QString &location) {
            if (Router *router = Router::of(screen))
                router->go(location);
        };
    setObjectName(QStringLiteral("BoardSettingsScreen"));
    setAutoFillBackground(true);
    auto *stage = new QVBoxLayout(this);
    stage->setContentsMargins(0, 0, 0, 0);
    m_pages = new BoardSettingsPages(m_container, m_arguments.boardId, false, this);
    m_guard = new BackIntercept(m_pages, this);
    m_guard->setScreenHandlesBack(true);
    stage->addWidget(m_guard);

    auto *bar = new PageAppBar(&kLightPalette);
    bar->setFixedHeight(kSettingsAppBarHeight);
    auto *barLayout = new QHBoxLayout(bar);
    // The bottom margin of 1 keeps the button and title off the bar's lowest pixel row, leaving
    // them 55 of its 56.
    barLayout->setContentsMargins(4, 0, 16, 1);
    barLayout->setSpacing(8);
    m_back = pageBackButton(QStringLiteral("boardSettingsBack"), bar);
    m_title = new QLabel(bar);
    barLayout->addWidget(m_back);
    barLayout->addWidget(m_title, 1);
    m_pages->setBar(bar);

    connect(m_back, &QToolButton::clicked, this, &BoardSettingsScreen::exitToEdit);
    connect(m_guard, &BackIntercept::backRequested, this, &BoardSettingsScreen::exitToEdit);
    restyle();
}

BoardSettingsScreen::~BoardSettingsScreen() = default;

void BoardSettingsScreen::exitToEdit()
{
    // The arrow and the back action can both fire before the screen is gone; the flag keeps that
    // to one push and one navigation.
    if (m_left)
        return;
    m_left = true;
    // The sync service pushes the board a little later; its outcome is not shown here.
    if (const std::shared_ptr<BoardSyncService> sync = m_container.read(boardSyncServiceProvider))
        startOwned(sync->pushBoard(m_arguments.boardId), this);
    // Comes last because replacing the location can take this screen away, and the push has to be
    // started by then.
    m_hooks.go(this, boardEditRoute(m_arguments.boardId));
}

void BoardSettingsScreen::restyle()
{
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    const AppTheme theme = themeOf(this);
    m_title->setText(texts.homeMenuBoardSettings());
    AppStyle::setTextStyle(m_title, theme.text.titleLarge);
    // The arrow depends on the reading direction, which is why changeEvent() also reacts to
    // LayoutDirectionChange.
    m_back->setIcon(pageBackArrowIcon(toQColor(theme.colorScheme.onSurface), layoutDirection() == Qt::RightToLeft));
    m_back->setToolTip(texts.commonBack());
    m_back->setAccessibleName(texts.commonBack());
    // Starts from the current palette so that only the Window role changes, the one
    // autoFillBackground paints with.
    QPalette page = palette();
    page.setColor(QPalette::Window, toQColor(kLightPalette.background));
    setPalette(page);
}

void BoardSettingsScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // PaletteChange must stay out of this list: restyle() sets the palette itself and could
    // re-enter.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LayoutDirectionChange ||
        event->type() == QEvent::ParentChange)
        restyle();
}

void BoardSettingsScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Made before it was put in its place: its texts follow its surroundings' language.
    restyle();
}

} // namespace kivoru
