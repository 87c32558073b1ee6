/*
 * Builds the panel shown in place of boards that could not be loaded, with a message, the error
 * text in developer mode, and two ways out. Refresh invalidates the three board providers and
 * leaves the stored data alone. Reset asks first, then deletes the stored boards, tiles and undo
 * entries, and only after success does the same refresh and goes to the start route. Both steps of
 * the reset are asynchronous and continue in callbacks.
 */
#include "presentation/home/board_load_error.h"

#include "presentation/home/board_preview.h"

#include "core/unhandled_error.h"
#include "data/database/app_database.h"
#include "data/providers/database_providers.h"
#include "data/services/debug_log_service.h"
#include "platform/app_directories.h"
#include "platform/owned_task.h"
#include "presentation/home/home_dialogs.h"
#include "presentation/home/home_providers.h"
#include "presentation/home/home_tool_icons.h"
#include "presentation/router/router.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/snack_bar.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFontDatabase>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace kivoru {

namespace {

constexpr int kLoadErrorMascotSize = 64;
// The red of "Reset data" and of the developer box's edge.
constexpr Argb kResetRed = 0xFFEF5350;

// Empties the boards, tiles and undo steps in one transaction; false when the store refused.
QCoro::Task<bool> clearBoardData(std::shared_ptr<AppDatabase> database)
{
    try {
        QFuture<void> clearing = database->transaction([](DatabaseSession &session) {
            session.execute(QStringLiteral("DELETE FROM tiles"));
            session.execute(QStringLiteral("DELETE FROM boards"));
            session.execute(QStringLiteral("DELETE FROM undo_entries"));
        });
        // Awaiting the future rethrows what the transaction threw, so it has to stand inside the
        // try block. Without the await the result would be true before the deletes had finished.
        co_await clearing;
    } catch (const std::exception &) {
        // sqlite::Error or a closed database: the transaction left everything as it was.
        DebugLogService::shared().log(QStringLiteral("Resetting the board data failed"), std::current_exception());
        co_return false;
    }
    co_return true;
}

} // namespace

// Lays everything out in one centred column. The error is used only here, to fill the details
// label, and isn't kept in this constructor.
BoardLoadError::BoardLoadError(ProviderContainer &container, std::exception_ptr error, QWidget *parent)
    : QWidget(parent), m_container(container)
{
    setObjectName(QStringLiteral("board-load-error"));
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    const AppPalette &palette = colors(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);

    column->addSpacing(8);
    auto *mascot = new QLabel(this);
    mascot->setPixmap(QPixmap::fromImage(mascotImage(kLoadErrorMascotSize, devicePixelRatioF())));
    // setGraphicsEffect() gives the label ownership of the effect, so it needs no cleanup here.
    auto *faded = new QGraphicsOpacityEffect(mascot);
    faded->setOpacity(0.5);
    mascot->setGraphicsEffect(faded);
    column->addWidget(mascot, 0, Qt::AlignHCenter);
    column->addSpacing(4);

    m_title = new QLabel(texts.homeLoadErrorTitle(), this);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    AppStyle::setTextStyle(m_title, {16, 400, palette.textSecondary});
    column->addWidget(m_title);
    m_hint = new QLabel(texts.homeLoadErrorHint(), this);
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setWordWrap(true);
    AppStyle::setTextStyle(m_hint, {12, 400, palette.textSecondary});
    column->addWidget(m_hint);

    // Developer mode is read once while the panel is built; the details label is created only if
    // it is on at that moment.
    if (m_container.read(devModeProvider)) {
        m_details = new QLabel(errorText(error), this);
        m_details->setObjectName(QStringLiteral("board-load-error-details"));
        m_details->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_details->setWordWrap(true);
        // Fixed to left to right so that the error text keeps its order when the interface runs
        // right to left, as it does in Hebrew.
        m_details->setLayoutDirection(Qt::LeftToRight);
        m_details->setMaximumWidth(600);
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPixelSize(12);
        m_details->setFont(mono);
        // QColor::name() leaves out the alpha, so the edge colour enters the style sheet as
        // #ef5350.
        m_details->setStyleSheet(
            QStringLiteral("QLabel { padding: 12px; background: #FFEBEE; border: 1px solid %1; border-radius: 8px; }")
                .arg(toQColor(kResetRed).name()));
        column->addSpacing(4);
        column->addWidget(m_details, 0, Qt::AlignHCenter);
    }

    column->addSpacing(8);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    // This stretch and the equal one after the buttons share the spare width and keep the pair in
    // the middle.
    buttons->addStretch(1);
    m_refresh = new QPushButton(texts.homeLoadErrorRefresh(), this);
    m_refresh->setObjectName(QStringLiteral("board-load-error-refresh"));
    AppStyle::setButtonVariant(m_refresh, ButtonVariant::outlined);
    m_refresh->setIcon(homeToolIcon(QStringLiteral("refresh"), toQColor(palette.primary), 20));
    buttons->addWidget(m_refresh);
    m_reset = new QPushButton(texts.homeLoadErrorReset(), this);
    m_reset->setObjectName(QStringLiteral("board-load-error-reset"));
    AppStyle::setButtonVariant(m_reset, ButtonVariant::filled);
    m_reset->setIcon(homeToolIcon(QStringLiteral("delete"), Qt::white, 20));
    m_reset->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; color: white; }").arg(toQColor(kResetRed).name()));
    buttons->addWidget(m_reset);
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addSpacing(8);

    connect(m_refresh, &QPushButton::clicked, this, &BoardLoadError::refresh);
    connect(m_reset, &QPushButton::clicked, this, [this] { resetData(); });
}

// Serves the refresh button and the end of a reset. All three lists are invalidated together, so
// that none keeps a failed or outdated result beside the others. The panel itself isn't changed
// here.
void BoardLoadError::refresh()
{
    m_container.invalidate(userBoardsProvider);
    m_container.invalidate(templateBoardsProvider);
    m_container.invalidate(allBoardsProvider);
}

// Runs in two stages, question and deletion, each continued in a callback. The texts are captured
// as a plain pointer, so the localizations object has to outlive both waits.
void BoardLoadError::resetData()
{
    const AppLocalizations *texts = &l10nOr(this, AppLanguage::he);
    QuestionDialog question{.title = texts->homeLoadErrorReset(),
                            .text = texts->homeResetDataQuestion(),
                            .cancel = texts->commonCancel(),
                            .confirm = texts->homeResetDataConfirm(),
                            .confirmColor = toQColor(kResetRed)};
    continueWith(askQuestion(this, std::move(question)), this, [this, texts](std::optional<bool> answer) {
        // An empty answer and an explicit no both differ from true, so only a clear confirmation
        // goes on to the deletion.
        if (answer != true)
            return;
        continueWith(clearBoardData(m_container.read(databaseProvider)), this, [this, texts](bool done) {
            if (!done) {
                // After a failed deletion the user is told and the panel stays as it is;
                // refreshing or leaving would suggest that the reset had worked.
                SnackBar::show(window(), texts->changeNotSaved());
                return;
            }
            // Looked up before refresh(), since reloading the boards may lead to this panel being
            // replaced. Afterwards only the local pointer is used, and if there is no router, the
            // reset ends with the refresh.
            Router *router = Router::of(this);
            refresh();
            if (router)
                router->go(QStringLiteral("/"));
        });
    });
}

} // namespace kivoru
