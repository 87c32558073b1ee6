/*
 * Wraps the shared settings pages in a drawer layout and decides what the close button does. The
 * constructor builds the pages first, then the header, hands the header over through setBar() and
 * styles it once. Texts, title font and icon are set in restyle() alone, which runs again on a
 * language or parent change and on show. A click on the button goes to close(), which may start a
 * push and then asks the surrounding drawer to dismiss itself.
 */
#include "presentation/board_settings/board_settings_panel.h"

#include "core/theme/app_palette.h"
#include "data/providers/board_sync_providers.h"
#include "data/providers/session_providers.h"
#include "domain/services/board_sync_service.h"
#include "platform/owned_task.h"
#include "presentation/home/home_tool_icons.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/end_side_panel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace kivoru {

namespace {

// The header: close button and title, with the divider line along its bottom.
class PanelHeader : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The line lies in the 8-pixel bottom margin of the header's layout, so it does not cross
        // the button or the title: at a height of 60 it fills row 59.
        painter.fillRect(QRect(0, height() - 1, width(), 1), toQColor(kLightPalette.divider));
    }
};

} // namespace

BoardSettingsPanel::BoardSettingsPanel(ProviderContainer &container, QString boardId, bool openingBoardOnly,
                                       QWidget *parent)
    : QWidget(parent), m_container(container), m_boardId(std::move(boardId)), m_openingBoardOnly(openingBoardOnly)
{
    setObjectName(QStringLiteral("BoardSettingsPanel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_pages = new BoardSettingsPages(m_container, m_boardId, m_openingBoardOnly, this);
    column->addWidget(m_pages);

    m_header = new PanelHeader;
    auto *bar = new QHBoxLayout(m_header);
    bar->setContentsMargins(8, 8, 16, 8);
    bar->setSpacing(8);
    m_close = new QToolButton(m_header);
    m_close->setObjectName(QStringLiteral("boardSettingsClose"));
    m_close->setAutoRaise(true);
    m_close->setIconSize(QSize(24, 24));
    m_close->setFixedSize(44, 44);
    m_close->setCursor(Qt::PointingHandCursor);
    m_title = new QLabel(m_header);
    m_title->setWordWrap(true);
    bar->addWidget(m_close);
    bar->addWidget(m_title, 1);
    m_pages->setBar(m_header);
    connect(m_close, &QToolButton::clicked, this, &BoardSettingsPanel::close);
    restyle();
}

BoardSettingsPanel::~BoardSettingsPanel() = default;

// Hides the non-virtual QWidget::close(): a call through a QWidget pointer runs Qt's version, with
// neither the push nor the search for the drawer.
void BoardSettingsPanel::close()
{
    if (!m_openingBoardOnly) {
        // The sync service pushes the board a little later; its outcome is not shown here.
        if (const std::shared_ptr<BoardSyncService> sync = m_container.read(boardSyncServiceProvider))
            startOwned(sync->pushBoard(m_boardId), this);
    }
    // The panel keeps no pointer to its drawer, so it climbs the parents to the nearest
    // EndSidePanel and stops there; with none above it, nothing is dismissed.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *drawer = qobject_cast<EndSidePanel *>(w)) {
            drawer->dismiss();
            break;
        }
    }
}

void BoardSettingsPanel::restyle()
{
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    const AppTheme theme = themeOf(this);
    m_title->setText(texts.homeMenuBoardSettings());
    AppStyle::setTextStyle(m_title, theme.text.titleLarge);
    m_close->setIcon(homeToolIcon(QStringLiteral("close"), toQColor(theme.colorScheme.onSurface), 24));
    m_close->setToolTip(texts.commonClose());
    m_close->setAccessibleName(texts.commonClose());
}

void BoardSettingsPanel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A new parent can bring another language or theme, so it is handled like a language change.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::ParentChange)
        restyle();
}

void BoardSettingsPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Made before it was put in its place: its texts follow its surroundings' language.
    restyle();
}

} // namespace kivoru
