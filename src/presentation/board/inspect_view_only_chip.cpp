/*
 * Shows the small rounded "view only" bar over a board and lets the person copy that board to
 * their own boards. A click goes through the injected confirmation, then through a request to the
 * API client, and ends in a snack bar with the number copied or a failure message. While the
 * request runs, one flag blocks further clicks and a spinner stands in for the button. A copy that
 * produced something also starts a board sync. Words and colours are read from the surrounding
 * scope again on show and on language or palette changes.
 */
#include "presentation/board/inspect_view_only_chip.h"

#include "core/json.h"
#include "core/theme/app_palette.h"
#include "data/providers/board_sync_providers.h"
#include "data/providers/service_providers.h"
#include "data/providers/session_providers.h"
#include "data/services/debug_log_service.h"
#include "domain/services/api_exceptions.h"
#include "domain/services/board_sync_service.h"
#include "domain/services/kivoru_api_client.h"
#include "platform/owned_task.h"
#include "presentation/theme/app_fonts.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/app_icons.h"
#include "presentation/widgets/progress_ring.h"
#include "presentation/widgets/snack_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

#include <algorithm>

namespace kivoru {

namespace {

// Draws two overlapping sheets as outlines without a fill, so the lines of both stay visible where
// they cross. The canvas is 40 by 40 while the button shows icons at 20 by 20, so the 3 pixel pen
// comes out about 1.5 wide.
QIcon copyIcon(const QColor &colour)
{
    QPixmap pixmap(40, 40);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 3));
    painter.drawRoundedRect(QRectF(13, 5, 20, 23), 3, 3);
    painter.drawRoundedRect(QRectF(6, 12, 20, 23), 3, 3);
    return QIcon(pixmap);
}

} // namespace

namespace {

// How a copy into the administrator's own boards ended: the number copied, none when it failed.
QCoro::Task<std::optional<int>> copyBoardToSelf(ProviderContainer &container, QString boardId)
{
    int copied = 0;
    try {
        // Held in a local so that the client stays alive while the request below is awaited.
        const std::shared_ptr<KivoruApiClient> client = container.read(kivoruApiClientProvider);
        std::vector<QString> ids{boardId};
        const std::vector<Json> result = co_await client->adminCopyBoardsToSelf(std::move(ids));
        // Counts the entries whose status is the text "copied". The type checks stand before the
        // read because the && chain stops at the first that fails, so an oddly shaped entry is
        // passed over and does not end the copy. One board answered with another status gives 0,
        // which is a result and differs from the nullopt of a failure.
        for (const Json &entry : result) {
            if (entry.is_object() && entry.contains("status") && entry["status"].is_string() &&
                entry["status"].get<std::string>() == "copied")
                ++copied;
        }
    } catch (const OfflineException &) {
        co_return std::nullopt; // offline, refused or answered wrongly: one message for all
    } catch (const ApiException &) {
        co_return std::nullopt;
    } catch (const MalformedAnswerError &) {
        co_return std::nullopt;
    } catch (const JsonReadError &) {
        co_return std::nullopt;
    } catch (const std::exception &) {
        // Anything else still ends the copy for the person, with the same message.
        DebugLogService::shared().log(QStringLiteral("Copy to own boards failed"), std::current_exception(),
                                      QStringLiteral("warn"));
        co_return std::nullopt;
    }
    // With nothing copied there is nothing new to fetch, so no sync starts. The service may also
    // be null, and the count is returned all the same.
    if (copied > 0) {
        if (const std::shared_ptr<BoardSyncService> sync = container.read(boardSyncServiceProvider)) {
            // Not awaited: the copied boards appear when the sync ends.
            sync->syncAll();
        }
    }
    co_return copied;
}

} // namespace

void InspectViewOnlyChip::copyToSelf()
{
    // Without a confirmation nothing is copied.
    if (_copying || !m_confirm)
        return;
    // A dismissed question (nullopt) and a "no" (false) both differ from true and end here. The
    // busy flag is tested again after the answer because it goes up only once an answer is in: two
    // clicks could open two questions, and the second "yes" must not start a second copy.
    continueWith(m_confirm(this, m_boardName), this, [this](std::optional<bool> answer) {
        if (answer != true || _copying)
            return;
        setCopying(true);
        // The id is passed by value, so a setBoard() during the request does not redirect the copy
        // that is already running.
        continueWith(copyBoardToSelf(m_container, m_boardId), this, [this](std::optional<int> copied) {
            setCopying(false);
            const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
            // This tests whether a number is present, not whether it is above zero: 0 takes the
            // "copied" text with 0, and nullopt takes the failure text.
            SnackBar::show(this, copied ? texts.boardsCopiedToMine(std::max(*copied, 0)) : texts.boardCopyFailed());
        });
    });
}

// Builds the row of icon, label, button and hidden spinner. The container is kept as a reference
// and must outlive the chip. retranslate() comes last because it writes to all four children.
InspectViewOnlyChip::InspectViewOnlyChip(ProviderContainer &container, QString boardId, QString boardName,
                                         std::function<QCoro::Task<std::optional<bool>>(QWidget *, QString)> confirm,
                                         QWidget *parent)
    : QWidget(parent), m_container(container), m_boardId(std::move(boardId)), m_boardName(std::move(boardName)),
      m_confirm(std::move(confirm))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 4, 4, 4);
    row->setSpacing(6);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(20, 20);
    row->addWidget(m_icon);
    m_label = new QLabel(this);
    m_label->setFont(appFont({14, 600, {}}));
    row->addWidget(m_label);
    auto *button = new QToolButton(this);
    button->setAutoRaise(true);
    button->setIconSize(QSize(20, 20));
    button->setCursor(Qt::PointingHandCursor);
    connect(button, &QToolButton::clicked, this, [this] { copyToSelf(); });
    m_copyButton = button;
    row->addWidget(button);
    // The light palette's colour is just a start value; retranslate() replaces it at the end of
    // this constructor. The fixed 36 pixel box is larger than the ring's 18.
    m_spinner = new ProgressRing(18, 2, toQColor(kLightPalette.primary), this);
    m_spinner->setFixedSize(36, 36);
    m_spinner->hide();
    row->addWidget(m_spinner);
    retranslate();
}

// Changes what the next copyToSelf() asks about and copies. Nothing shown on the chip depends on
// the id or name, so no repaint is needed.
void InspectViewOnlyChip::setBoard(QString boardId, QString boardName)
{
    m_boardId = std::move(boardId);
    m_boardName = std::move(boardName);
}

// Colours are set on the children and never on the chip's own palette: that would raise
// PaletteChange on the chip and lead back here through changeEvent().
void InspectViewOnlyChip::retranslate()
{
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    const AppPalette &palette = colors(this);
    m_label->setText(texts.boardViewOnly());
    QPalette labelPalette = m_label->palette();
    labelPalette.setColor(QPalette::WindowText, toQColor(palette.textPrimary));
    m_label->setPalette(labelPalette);
    m_icon->setPixmap(appIcon(AppIcon::visibility, toQColor(palette.textPrimary), 20).pixmap(20, 20));
    m_copyButton->setToolTip(texts.boardCopyToMyBoards());
    // The member is declared as a plain QWidget; the cast holds because the constructor puts a
    // QToolButton there. The same goes for the ProgressRing below.
    static_cast<QToolButton *>(m_copyButton)->setIcon(copyIcon(toQColor(palette.primary)));
    static_cast<ProgressRing *>(m_spinner)->setColor(toQColor(palette.primary));
    // The label's width changes with the language, so the chip is fitted to its content again.
    adjustSize();
}

void InspectViewOnlyChip::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange)
        retranslate();
}

void InspectViewOnlyChip::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Made before its screen was placed, it takes the words of the scope it shows in.
    retranslate();
}

void InspectViewOnlyChip::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = colors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Elevation 2: a faint shadow one pixel down.
    painter.setPen(Qt::NoPen);
    // The shadow leaves out the top pixel row and the surface the bottom one. On a chip 40 high
    // the shadow spans 1 to 40 and the surface 0 to 39, which leaves one row of shadow showing
    // below.
    painter.setBrush(QColor(0, 0, 0, 28));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0, 1, 0, 0), 20, 20);
    QColor surface = toQColor(palette.surface);
    surface.setAlphaF(0.92);
    painter.setBrush(surface);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0, 0, 0, -1), 20, 20);
}

// The flag and the two widgets change together, so the button is hidden exactly while copyToSelf()
// would refuse a click.
void InspectViewOnlyChip::setCopying(bool copying)
{
    _copying = copying;
    m_copyButton->setVisible(!copying);
    m_spinner->setVisible(copying);
}

} // namespace kivoru
