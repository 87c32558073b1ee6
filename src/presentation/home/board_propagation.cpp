/*
 * Carries a sending of boards to patients from the choice to the result. runPropagation() opens a
 * progress dialog, awaits the sync service, then shows a snack bar and, when the outcome names
 * tiles in danglingNav, a warning listing them by board. PropagationProgressState links the two
 * sides: the service's callback sets its count and the dialog redraws on changed(). Finishing the
 * state closes the dialog, and the result is shown only after that. Windows and dialogs are held
 * through QPointer because they can disappear during an await.
 */
#include "presentation/home/board_propagation.h"

#include "data/providers/board_sync_providers.h"
#include "data/providers/repository_providers.h"
#include "data/providers/service_providers.h"
#include "data/providers/session_providers.h"
#include "data/services/analytics_service.h"
#include "data/services/debug_log_service.h"
#include "domain/repositories/board_repository.h"
#include "domain/services/board_sync_service.h"
#include "presentation/home/patient_multi_select_sheet.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/dialog_barrier.h"
#include "presentation/widgets/progress_ring.h"
#include "presentation/widgets/snack_bar.h"
#include "presentation/widgets/ui_clock.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace kivoru {

// Signals only a real change, so a count reported twice does not redraw the dialog.
void PropagationProgressState::setDone(int done)
{
    if (m_done == done)
        return;
    m_done = done;
    emit changed();
}

// Goes one way and signals once. changed() therefore stands for a new count or for the end, and
// listeners have to ask finished() to tell which.
void PropagationProgressState::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    emit changed();
}

// The state is not owned: whoever opens the dialog keeps it alive while the dialog uses it, as
// runPropagation() does with its shared pointer. A null state is allowed and leaves the text
// empty.
PropagationProgressDialog::PropagationProgressDialog(PropagationProgressState *state, AppLanguage language,
                                                     QWidget *parent)
    : QWidget(parent), m_state(state), m_closeTimer(new UiDelay(std::chrono::milliseconds(kCloseAfterMs), this)),
      m_language(language)
{
    setObjectName(QStringLiteral("propagation-progress"));
    const AppPalette &palette = colors(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *ring = new ProgressRing(44, 3, toQColor(palette.primary), this);
    layout->addWidget(ring, 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    m_text = new QLabel(this);
    m_text->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_text);
    m_close = new QPushButton(this);
    m_close->setFlat(true);
    AppStyle::setButtonVariant(m_close, ButtonVariant::text);
    m_close->hide();
    layout->addSpacing(12);
    layout->addWidget(m_close, 0, Qt::AlignHCenter);
    connect(m_close, &QPushButton::clicked, this, &PropagationProgressDialog::closeDialog);
    // The close button stays hidden until the delay has run out, so a quick sending ends without
    // it. Closing only removes the dialog; the sending goes on and its result is still shown.
    connect(m_closeTimer, &UiDelay::timeout, this, [this] {
        m_closeShown = true;
        m_close->setText(l10nFor(m_language).commonClose());
        m_close->show();
    });
    if (m_state)
        connect(m_state, &PropagationProgressState::changed, this, &PropagationProgressDialog::refresh);
    m_closeTimer->start();
    // Comes last because it needs m_text. It shows the starting count at once, and as the dialog
    // is not visible yet it cannot close it here.
    refresh();
}

PropagationProgressDialog::~PropagationProgressDialog() = default;

QString PropagationProgressDialog::progressText() const
{
    return m_text->text();
}

bool PropagationProgressDialog::isCloseShown() const
{
    return m_closeShown;
}

void PropagationProgressDialog::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A sending that ended before the first frame closes the dialog right after it.
    if (m_state && m_state->finished())
        QTimer::singleShot(0, this, &PropagationProgressDialog::closeDialog);
}

void PropagationProgressDialog::refresh()
{
    if (!m_state)
        return;
    m_text->setText(
        l10nFor(m_language).sharingProgress(QString::number(m_state->done()), QString::number(m_state->total())));
    // Closes only a dialog that is on screen; an end that comes earlier is picked up by
    // showEvent().
    if (m_state->finished() && isVisible())
        closeDialog();
}

void PropagationProgressDialog::closeDialog()
{
    if (DialogBarrier *barrier = DialogBarrier::of(this))
        barrier->finish(true);
}

// Picks one of three texts by the failures. With a total of 5, none failed reads as sent, 2 failed
// as partly sent with 3 and 2, and 5 failed as failed for all.
QString propagationResultText(int boardCount, int patientCount, const PropagationOutcome &outcome,
                              const AppLocalizations &texts)
{
    if (outcome.failed < 1)
        return texts.sharingSent(texts.sharingBoardCount(boardCount), texts.sharingPatientCount(patientCount));
    const int sentCount = outcome.total - outcome.failed;
    // Also covers a failure count above the total, which would otherwise put a negative number
    // into the text.
    if (sentCount <= 0)
        return texts.sharingFailedForAll(patientCount);
    return texts.sharingPartlySent(QString::number(sentCount), texts.sharingPatientCount(patientCount),
                                   QString::number(outcome.failed));
}

// Joins the labels into one line, each between gershayim, the Hebrew double quotation mark. For
// the board Food with the labels Home and a blank one, the line is Food: ״Home״, followed by the
// text for an unnamed tile. A label of spaces alone counts as blank; a missing or empty board name
// drops the prefix and the colon.
QString danglingNavLine(const std::optional<QString> &boardName, const std::vector<QString> &labels,
                        const AppLocalizations &texts)
{
    const QChar gershayim(0x05F4);
    QStringList words;
    for (const QString &label : labels) {
        if (label.trimmed().isEmpty())
            words << texts.sharingUnnamedTile();
        else
            words << gershayim + label + gershayim;
    }
    QString joined = words.join(QStringLiteral(", "));
    if (boardName && !boardName->isEmpty())
        return *boardName + QStringLiteral(": ") + joined;
    return joined;
}

// The outcome is taken by value so that it lives in the coroutine while boards are read one after
// another. The container is only referenced and has to outlive the task.
QCoro::Task<QStringList> danglingNavLines(ProviderContainer &container, PropagationOutcome outcome,
                                          AppLanguage language)
{
    std::shared_ptr<BoardRepository> boards;
    try {
        boards = container.read(boardRepositoryProvider);
    } catch (const std::exception &error) {
        // Without the repository every board is listed without its name.
        DebugLogService::shared().log(QStringLiteral("The boards of the link warning could not be read"), error);
    }
    QStringList lines;
    for (const auto &[boardId, labels] : outcome.danglingNav) {
        std::optional<QString> name;
        if (boards) {
            try {
                const BoardEntityPtr board = co_await boards->getBoardByIdAnyState(boardId);
                if (board)
                    name = board->name;
            } catch (const std::exception &error) {
                // A board that cannot be read is listed without its name.
                DebugLogService::shared().log(
                    QStringLiteral("Board %1 of the link warning could not be read").arg(boardId), error);
            }
        }
        // Outside the inner try, so a board that is missing or cannot be read still gets its line
        // and each entry of danglingNav is listed.
        lines << danglingNavLine(name, labels, l10nFor(language));
    }
    co_return lines;
}

QCoro::Task<> _showDanglingNavWarning(ProviderContainer &container, QWidget *root, PropagationOutcome outcome,
                                      AppLanguage language)
{
    // Reading the board names can take a while, and the window may be closed meanwhile; the
    // QPointer then turns null and no dialog is built.
    QPointer<QWidget> window(root);
    const QStringList lines = co_await danglingNavLines(container, std::move(outcome), language);
    if (!window)
        co_return;
    const AppPalette &palette = colors(window);
    const AppLocalizations &texts = l10nFor(language);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("dangling-nav-warning"));
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *title = new QLabel(texts.sharingDanglingTitle(), content);
    QFont titleFont = title->font();
    titleFont.setPixelSize(22);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    title->setWordWrap(true);
    layout->addWidget(title);
    layout->addSpacing(12);
    // Only the intro, the lines and the advice scroll. The title and the button sit outside, so
    // the button stays in reach however many boards are listed.
    auto *scroll = new QScrollArea(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(scroll);
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    auto *intro = new QLabel(texts.sharingDanglingIntro(), body);
    intro->setWordWrap(true);
    bodyLayout->addWidget(intro);
    bodyLayout->addSpacing(12);
    for (const QString &line : lines) {
        auto *entry = new QLabel(QStringLiteral("• ") + line, body);
        entry->setObjectName(QStringLiteral("dangling-line"));
        entry->setWordWrap(true);
        bodyLayout->addWidget(entry);
        bodyLayout->addSpacing(4);
    }
    bodyLayout->addSpacing(12);
    auto *fix = new QLabel(texts.sharingDanglingFix(), body);
    fix->setWordWrap(true);
    fix->setStyleSheet(QStringLiteral("color: %1; font-size: 16px;").arg(toQColor(palette.textSecondary).name()));
    bodyLayout->addWidget(fix);
    bodyLayout->addStretch(1);
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    auto *gotIt = new QPushButton(texts.commonGotIt(), content);
    AppStyle::setButtonVariant(gotIt, ButtonVariant::text);
    actions->addWidget(gotIt);
    layout->addLayout(actions);
    DialogBarrier *barrier = DialogBarrier::open(window, content);
    QObject::connect(gotIt, &QPushButton::clicked, barrier, [barrier] { barrier->finish(true); });
    // Holds the caller until the dialog is closed, so runPropagation() finishes only after the
    // warning is gone.
    co_await barrier->result();
}

// The same pattern as the board chooser: the ticked patients go through a shared list that
// outlasts the sheet, and a dismissal gives nullopt and not an empty list.
QCoro::Task<std::optional<std::vector<Patient>>> showPatientMultiSelectSheet(QWidget *context,
                                                                             ProviderContainer &container)
{
    if (!context)
        co_return std::nullopt;
    auto chosen = std::make_shared<std::vector<Patient>>();
    auto *sheet = new PatientMultiSelectSheet(container);
    QObject::connect(sheet, &PatientMultiSelectSheet::sendRequested, sheet,
                     [chosen](const std::vector<Patient> &ticked) { *chosen = ticked; });
    if (!co_await openSelectionSheet(context, sheet))
        co_return std::nullopt;
    co_return *chosen;
}

// Gives false when there is nothing to send, no context, or the sending threw. A finished sending
// gives true even if it failed for some or all patients, since those failures are counted in the
// outcome and told in the snack bar. Ids and patients are taken by value because the coroutine
// needs them across its awaits.
QCoro::Task<bool> runPropagation(QWidget *context, ProviderContainer &container, QStringList boardIds,
                                 std::vector<Patient> patients)
{
    if (boardIds.isEmpty() || patients.empty())
        co_return false;
    // The local-only mode does not exist yet, so every device and board may use the backend;
    // its check goes here once it does.
    if (!context)
        co_return false;
    // Language, counts and window are taken before the first await. Afterwards the caller's widget
    // may be gone, and it is not touched again.
    const AppLanguage language = appLanguageFromCode(scopeLanguageOf(context));
    const int boardCount = static_cast<int>(boardIds.size());
    const int patientCount = static_cast<int>(patients.size());
    // The window outlives the caller's screen: the result and the warning go there.
    QPointer<QWidget> window(context->window());

    // The total is the number of patients, so the progress counts patients and not boards.
    auto state = std::make_shared<PropagationProgressState>(patientCount);
    DialogBarrier::Options options;
    // A click outside must not end the dialog; it goes when the sending ends or through its own
    // delayed close button.
    options.dismissible = false;
    options.maxWidth = 360;
    QPointer<DialogBarrier> dialog =
        DialogBarrier::open(window, new PropagationProgressDialog(state.get(), language), options);

    std::vector<PropagationRecipient> recipients;
    recipients.reserve(patients.size());
    for (const Patient &patient : patients)
        recipients.push_back({patient.recipientEmail, patient.recipientId});
    // The callback holds the state weakly, so it neither keeps it alive nor touches it once it is
    // gone: a late report after this coroutine has ended does nothing.
    std::weak_ptr<PropagationProgressState> progress = state;
    PropagationProgress onProgress = [progress](int done, int) {
        if (auto alive = progress.lock())
            alive->setDone(done);
    };

    PropagationOutcome outcome;
    bool failed = false;
    try {
        const std::shared_ptr<BoardSyncService> sync = container.read(boardSyncServiceProvider);
        // A missing service is turned into an exception, so it takes the same way out as a failed
        // sending: log, close the dialog, show the message.
        if (!sync)
            throw std::runtime_error("no sync service");
        outcome = co_await sync->propagateBoards(boardIds, onProgress, std::move(recipients));
    } catch (const std::exception &) {
        // ApiException, OfflineException, a database error, or no sync service.
        DebugLogService::shared().log(QStringLiteral("Sending boards to patients failed"), std::current_exception());
        failed = true;
    }
    if (failed) {
        // Nothing was sent: the dialog goes and the user learns it, instead of waiting on a
        // dialog that never ends by itself.
        if (dialog)
            dialog->finish();
        if (window)
            SnackBar::show(window, l10nFor(language).sharingSendFailed());
        co_return false;
    }

    try {
        if (auto analytics = container.read(analyticsServiceProvider))
            analytics->boardsPropagated(boardCount, patientCount);
    } catch (const std::exception &error) {
        // Analytics never stands in the way of the result.
        DebugLogService::shared().log(QStringLiteral("The sending could not be counted"), error);
    }
    // Has to come before the await below: it is what makes the dialog close itself. In the other
    // order the coroutine would wait until the user pressed the close button.
    state->finish();
    if (dialog)
        co_await dialog->result();

    if (window)
        SnackBar::show(window, propagationResultText(boardCount, patientCount, outcome, l10nFor(language)));
    // The warning comes after the snack bar and only if the window is still there; a sending that
    // reached just some patients can lead to it too.
    if (!outcome.danglingNav.empty() && window)
        co_await _showDanglingNavWarning(container, window, outcome, language);
    co_return true;
}

} // namespace kivoru
