/*
 * Switches a developer mode on and off and offers its tools: exporting all boards, refreshing the
 * built-in ones, reading the debug log and resetting the database. A quick run of taps on the
 * title leads through DevTapCounter to the password prompt, or straight back out when the mode is
 * on. The mode itself lives in devModeProvider; the constructor's listener turns its changes into
 * a signal that shows or hides the button row. The tools that wait for an answer or a task resume
 * in a continuation and test the home widget again there. A reset closes the store, removes its
 * files and only then invalidates the provider.
 */
#include "presentation/home/developer_tools.h"

#include "data/database/app_database.h"
#include "data/providers/board_sync_providers.h"
#include "data/providers/database_providers.h"
#include "data/providers/repository_providers.h"
#include "data/providers/session_providers.h"
#include "data/providers/settings_providers.h"
#include "data/providers/vocabulary_providers.h"
#include "data/services/debug_log_service.h"
#include "domain/services/board_sync_service.h"
#include "domain/services/template_board_seeder.h"
#include "platform/app_directories.h"
#include "platform/owned_task.h"
#include "presentation/home/home_dialogs.h"
#include "presentation/home/home_providers.h"
#include "presentation/home/home_tool_icons.h"
#include "presentation/router/router.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/dialog_barrier.h"
#include "presentation/widgets/snack_bar.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

#include <chrono>

#ifndef KIVORU_DEV_MODE_PASSWORD
#define KIVORU_DEV_MODE_PASSWORD ""
#endif

namespace kivoru {

namespace {

// Only differences between two readings mean something. The steady clock is not moved by changes
// of the system time, so the gap between taps stays right.
qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

const QColor kResetRed(0xD3, 0x2F, 0x2F);

// Seeds the keyboard board again when it is incomplete and refreshes the built-in boards;
// false when either failed.
QCoro::Task<bool> refreshBuiltinBoards(std::shared_ptr<TemplateBoardSeeder> seeder,
                                       std::shared_ptr<BoardSyncService> sync)
{
    // Both steps share one try block, so a failed seeding also skips the refresh. A service that
    // is null is passed over and does not count as a failure. The shared pointers are parameters
    // by value, which keeps the services alive while the coroutine waits.
    try {
        if (seeder)
            co_await seeder->seedKeyboardIfMissing();
        if (sync)
            co_await sync->syncBuiltinBoards();
    } catch (const std::exception &) {
        // ApiException, OfflineException or a database error.
        DebugLogService::shared().log(QStringLiteral("Refreshing the built-in boards failed"),
                                      std::current_exception());
        co_return false;
    }
    co_return true;
}

} // namespace

QString developerModePassword()
{
    return QString::fromUtf8(KIVORU_DEV_MODE_PASSWORD);
}

// The comparison is exact, including upper and lower case. An empty password matches nothing, not
// even empty input.
bool developerPasswordMatches(const QString &typed, const QString &password)
{
    return !password.isEmpty() && typed == password;
}

// ---- Title taps ----

DevTapCounter::DevTapCounter(Clock clock) : m_clock(clock ? std::move(clock) : Clock(steadyMs)) {}

// Returns true on the tap that completes a run. The gap is measured from the previous tap and not
// from the first, so a run may take longer in total than kRunGapMs.
bool DevTapCounter::tap()
{
    const qint64 now = m_clock();
    // A pause of exactly kRunGapMs already ends the run; this tap then counts as the first of a
    // new one.
    if (m_count > 0 && now - m_lastTap >= kRunGapMs)
        m_count = 0;
    m_lastTap = now;
    if (++m_count < kTapsNeeded)
        return false;
    // Starting from zero again means that the next tap does not trigger at once; a whole new run
    // is needed.
    m_count = 0;
    return true;
}

// ---- Reset ----

DatabaseResetResult resetDatabaseFiles(AppDatabase &database, const QString &directory, const FileRemover &remove)
{
    // Comes first because an open connection could still write to the files, and Windows can
    // refuse to remove a file that is in use.
    database.close();
    DatabaseResetResult result;
    const QDir folder(directory);
    // SQLite keeps its write-ahead log and shared memory beside the main file; they belong to the
    // same database, so all three go together.
    for (const char *name : {"kivoru.sqlite", "kivoru.sqlite-wal", "kivoru.sqlite-shm"}) {
        const QString path = folder.filePath(QString::fromLatin1(name));
        // A missing file is neither removed nor failed, so the two companion files may well be
        // absent.
        if (!QFile::exists(path))
            continue;
        // A given remover takes the place of QFile::remove. A failure is noted and the loop goes
        // on, so one stubborn file does not keep the others.
        const bool gone = remove ? remove(path) : QFile::remove(path);
        (gone ? result.removed : result.failed).append(path);
    }
    return result;
}

// ---- Tools ----

DeveloperTools::DeveloperTools(ProviderContainer &container, QWidget *home, Options options)
    : QObject(home), m_container(container), m_home(home), m_options(std::move(options)), m_taps(m_options.clock)
{
    // Passes on each change that the provider reports, including changes made elsewhere, so
    // setDeveloperMode only writes the state and emits nothing itself.
    m_subscriptions.push_back(
        container.listen(devModeProvider, [this](const auto &, const bool &on) { Q_EMIT developerModeChanged(on); }));
}

AppLanguage DeveloperTools::language() const
{
    return m_container.read(appLanguageProvider);
}

bool DeveloperTools::developerMode() const
{
    return m_container.read(devModeProvider);
}

void DeveloperTools::setDeveloperMode(bool on)
{
    m_container.read(devModeProvider.notifier())->setState(on);
}

// Handles one tap; nothing happens until the counter reports a full run. The same run of taps
// works in both directions, but only switching on asks for the password.
void DeveloperTools::onTitleTapped()
{
    if (!m_taps.tap())
        return;
    if (developerMode()) {
        // Leaving the mode needs no password, and the prompt below is not reached.
        setDeveloperMode(false);
        if (m_home)
            SnackBar::show(m_home, l10nFor(language()).devModeOff(), std::chrono::milliseconds(2000));
        return;
    }
    // A build without a password has no way in; asking would only ever refuse.
    if (m_options.password.isEmpty() || m_prompting)
        return;
    promptPassword();
}

void DeveloperTools::promptPassword()
{
    if (!m_home || m_options.password.isEmpty())
        return;
    // Set before the dialog opens, so another run of taps cannot open a second one on top of it.
    m_prompting = true;
    // A copy, so the check in the dialog holds its own password and does not reach into this
    // object.
    const QString password = m_options.password;
    QCoro::Task<bool> asking = askDeveloperPassword(
        m_home, [password](const QString &typed) { return developerPasswordMatches(typed, password); }, language());
    continueWith(std::move(asking), this, [this](bool accepted) {
        // Cleared before the answer is looked at; otherwise a refused or cancelled prompt would
        // block every later one.
        m_prompting = false;
        if (!accepted || !m_home)
            return;
        setDeveloperMode(true);
        SnackBar::show(m_home, l10nFor(language()).devModeOn(), std::chrono::milliseconds(2000));
    });
}

// The repositories and the share object are locals of the coroutine, so they stay in place until
// the export has finished.
QCoro::Task<> DeveloperTools::exportAllBoards()
{
    auto boards = m_container.read(boardRepositoryProvider);
    auto tiles = m_container.read(tileRepositoryProvider);
    BoardShare share(language(), m_options.saveDialog);
    QCoro::Task<ShareOutcome> exporting = share.exportAllBoards(m_home, *boards, *tiles);
    co_await exporting;
}

// Tells the user only about success; a failure is logged by refreshBuiltinBoards and shows no
// message here. The texts are picked at the click, so the message keeps that language even if the
// setting changes while the task runs.
void DeveloperTools::seedBuiltinBoards()
{
    const AppLocalizations *texts = &l10nFor(language());
    QCoro::Task<bool> refreshing =
        refreshBuiltinBoards(m_container.read(templateBoardSeederProvider), m_container.read(boardSyncServiceProvider));
    continueWith(std::move(refreshing), this, [this, texts](bool refreshed) {
        if (refreshed && m_home)
            SnackBar::show(m_home, texts->devBuiltinBoardsUpdated());
    });
}

// Builds the log panel, fills it and opens it in a dialog barrier. The function returns while the
// panel is still open, so the lambdas for its buttons hold copies and guarded pointers and no
// references to locals.
void DeveloperTools::showLog()
{
    if (!m_home)
        return;
    // A pointer, so the lambdas below can hold it; the object lives as long as the program.
    const AppLocalizations *texts = &l10nFor(language());
    const AppPalette &p = colors(m_home);
    auto *content = new QWidget(m_home);
    content->setObjectName(QStringLiteral("debugLog"));
    content->setMinimumHeight(360);
    // At most 600 high with the panel's inset.
    content->setMaximumHeight(600 - 2 * 16);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *header = new QHBoxLayout;
    auto *title = new QLabel(content);
    title->setObjectName(QStringLiteral("title"));
    AppStyle::setTextStyle(title, {20, 700, {}});
    header->addWidget(title, 1);
    const auto iconButton = [content](const QString &name, const QString &icon, const QString &tip, const QColor &ink) {
        auto *button = new QToolButton(content);
        button->setObjectName(name);
        button->setAutoRaise(true);
        button->setIcon(homeToolIcon(icon, ink, 22));
        button->setToolTip(tip);
        return button;
    };
    const QColor ink = toQColor(p.textPrimary);
    QToolButton *copy = iconButton(QStringLiteral("copyAll"), QStringLiteral("content_copy"), texts->devCopyAll(), ink);
    QToolButton *clear = iconButton(QStringLiteral("clear"), QStringLiteral("delete"), texts->devClearLog(), ink);
    QToolButton *close = iconButton(QStringLiteral("close"), QStringLiteral("close"), texts->commonClose(), ink);
    header->addWidget(copy);
    header->addWidget(clear);
    header->addWidget(close);
    column->addLayout(header);
    auto *scroll = new QScrollArea(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    column->addWidget(scroll, 1);

    // Turned into text once, so that `fill` carries plain strings.
    const QString divider = toQColor(p.divider).name();
    const QString border = toQColor(p.border).name();
    // Reads the log and rebuilds the whole list. It captures by value because the clear button
    // calls it long after this function has returned; the labels and buttons it points to are
    // children of `content`, which is also the context of that connection. The panel shows the log
    // as it was at the last fill and does not follow new entries.
    const auto fill = [=] {
        const QList<DebugLogEntry> entries = DebugLogService::shared().entries();
        title->setText(texts->devLogTitle(entries.size()));
        // With an empty log there is nothing to copy or clear; after clearing, the refill turns
        // both buttons off.
        copy->setEnabled(!entries.isEmpty());
        clear->setEnabled(!entries.isEmpty());
        auto *list = new QWidget;
        auto *rows = new QVBoxLayout(list);
        rows->setSpacing(8);
        if (entries.isEmpty()) {
            auto *none = new QLabel(texts->devNoEntries(), list);
            none->setObjectName(QStringLiteral("noEntries"));
            none->setAlignment(Qt::AlignCenter);
            AppStyle::setTextStyle(none, {16, 400, p.textSecondary});
            rows->addWidget(none);
        }
        for (const DebugLogEntry &entry : entries) {
            auto *box = new QLabel(entry.formatted(), list);
            box->setWordWrap(true);
            box->setTextInteractionFlags(Qt::TextSelectableByMouse);
            box->setFont(QFont(QStringLiteral("monospace"), 12));
            // Entries of level "error" get a pale red box with a red border, the others the
            // theme's neutral colours.
            const bool error = entry.level == u"error";
            box->setStyleSheet(
                QStringLiteral("QLabel { padding: 8px; border-radius: 6px; background: %1; border: 1px solid %2; }")
                    .arg(error ? QStringLiteral("#FFEBEE") : divider,
                         error ? cssColor(AppFixedColors::destructive) : border));
            rows->addWidget(box);
        }
        // Takes up the spare height, so a few entries stay at the top and are not spread out.
        rows->addStretch(1);
        // The scroll area owns its widget and deletes the previous list here, so refilling does
        // not pile up old ones.
        scroll->setWidget(list);
    };
    fill();
    QPointer<QWidget> home = m_home;
    // Copies the log as it is at the click, which may hold more than the panel shows. The home
    // widget is guarded because only the message needs it.
    connect(copy, &QToolButton::clicked, content, [home, texts] {
        QApplication::clipboard()->setText(DebugLogService::shared().dumpAll());
        if (home)
            SnackBar::show(home, texts->devCopied(), std::chrono::milliseconds(1000));
    });
    connect(clear, &QToolButton::clicked, content, [fill] {
        DebugLogService::shared().clear();
        fill();
    });
    DialogBarrier *barrier = DialogBarrier::open(m_home, content, {.maxWidth = 720, .inset = 16, .radius = 16});
    // The barrier may already be gone when the click arrives, so it is held by a guarded pointer.
    QPointer<DialogBarrier> shown(barrier);
    connect(close, &QToolButton::clicked, content, [shown] {
        if (shown)
            shown->finish();
    });
}

// Only asks the question; the work is done by performReset after a clear yes.
void DeveloperTools::resetDatabase()
{
    if (!m_home)
        return;
    const AppLocalizations &texts = l10nFor(language());
    QuestionDialog dialog{.title = texts.devFullReset(),
                          .text = texts.devResetDetails(),
                          .cancel = texts.commonCancel(),
                          .confirm = texts.devResetConfirm(),
                          .confirmColor = kResetRed,
                          .warning = texts.devResetWarning()};
    continueWith(askQuestion(m_home, std::move(dialog)), this, [this](std::optional<bool> answer) {
        // The answer is optional: a dialog closed without a choice gives no value, which differs
        // from true just as a refusal does, so both leave the database alone.
        if (!m_home || answer != true)
            return;
        performReset();
    });
}

// Returns whether no file failed to go. The provider is invalidated in either case, because the
// store is closed by then and cannot serve its readers any longer.
bool DeveloperTools::performReset()
{
    const AppLocalizations &texts = l10nFor(language());
    // A directory from the options takes precedence over the app's own data directory.
    const QString directory = m_options.dataDirectory.isEmpty() ? appDataDirectory() : m_options.dataDirectory;
    std::shared_ptr<AppDatabase> database = m_container.read(databaseProvider);
    const DatabaseResetResult result = resetDatabaseFiles(*database, directory, m_options.removeFile);
    if (!result.ok()) {
        // The paths only; the store's contents never reach the log.
        DebugLogService::shared().log(QStringLiteral("Database reset: could not remove ") +
                                          result.failed.join(QStringLiteral(", ")),
                                      std::nullopt, std::nullopt, QStringLiteral("error"));
    }
    // The closed store goes with its dependents; the next reader opens a new one, after the
    // files are gone.
    m_container.invalidate(databaseProvider);
    // The message comes before the navigation. After go() only locals are used, so it does not
    // matter if the navigation replaces the home page and this object with it.
    QPointer<QWidget> home = m_home;
    if (home) {
        SnackBar::show(home, result.ok() ? texts.devResetDone() : texts.devResetFailed());
        if (Router *router = Router::of(home))
            router->go(QStringLiteral("/"));
    }
    return result.ok();
}

// Makes a row that follows the developer mode for as long as both objects exist. The texts are
// read once, in the language of this moment.
QWidget *DeveloperTools::createHeaderButtons(QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("developerButtons"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    const AppLocalizations &texts = l10nFor(language());
    struct Button {
        const char *name;
        QString text;
        const char *icon;
        QColor colour;
    };
    // The order here is the order on screen. The name serves both as the object name and as the
    // key by which the click handler picks its action.
    const Button buttons[] = {
        {"exportAll", texts.devExportAll(), "download", QColor(0x8E, 0x24, 0xAA)},
        {"builtinBoards", texts.devBuiltinBoards(), "dashboard", QColor(0x00, 0x96, 0x88)},
        {"log", texts.devLog(), "bug_report", QColor(0x60, 0x7D, 0x8B)},
        {"resetDatabase", texts.devResetDatabase(), "delete_forever", toQColor(AppFixedColors::destructive)},
    };
    for (const Button &spec : buttons) {
        auto *button = new QPushButton(spec.text, row);
        button->setObjectName(QString::fromLatin1(spec.name));
        AppStyle::setButtonVariant(button, ButtonVariant::text);
        button->setIcon(homeToolIcon(QString::fromLatin1(spec.icon), spec.colour, 20));
        button->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(spec.colour.name()));
        layout->addWidget(button);
        // Copied because the table is local and gone by the time of a click.
        const QString name = QString::fromLatin1(spec.name);
        connect(button, &QPushButton::clicked, this, [this, name] {
            // Every name not listed falls through to resetDatabase, so a new button needs its own
            // branch here.
            if (name == u"exportAll")
                startOwned(exportAllBoards(), this);
            else if (name == u"builtinBoards")
                seedBuiltinBoards();
            else if (name == u"log")
                showLog();
            else
                resetDatabase();
        });
    }
    // The signal only reports changes, so the first state has to be set by hand.
    row->setVisible(developerMode());
    connect(this, &DeveloperTools::developerModeChanged, row, &QWidget::setVisible);
    return row;
}

} // namespace kivoru
