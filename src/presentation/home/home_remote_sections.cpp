/*
 * Shows the boards received from other controllers, one collapsible section for each controller.
 * HomeRemoteSections listens to the providers involved, gathers their changes into one deferred
 * rebuild, and keeps, creates or deletes sections by controller id. A section does not listen here
 * itself: it reads label, lock, expansion and sync state from the container in refresh(), which
 * its constructor and setContent() call. Toggling, renaming and syncing therefore only start a
 * task on a notifier or service, and the widgets change when the resulting provider change comes
 * back through the rebuild.
 */
#include "presentation/home/home_remote_sections.h"

#include "presentation/home/home_dialogs.h"
#include "presentation/widgets/section_fades.h"

#include "data/providers/board_sync_providers.h"
#include "data/providers/session_providers.h"
#include "domain/script_detector.h"
#include "platform/owned_task.h"
#include "presentation/home/board_card.h"
#include "presentation/home/board_collection_view.h"
#include "presentation/home/home_logic.h"
#include "presentation/home/home_providers.h"
#include "presentation/home/remote_controller_label_notifier.h"
#include "presentation/home/section_expand_notifier.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/tiles/tile_picture_source.h"
#include "presentation/widgets/app_icons.h"
#include "presentation/widgets/dialog_barrier.h"
#include "presentation/widgets/dialog_controls.h"
#include "presentation/widgets/help_bubble.h"
#include "presentation/widgets/progress_ring.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace kivoru {

namespace {

const AppLocalizations &textsOf(const QWidget *widget)
{
    return l10nOr(widget, AppLanguage::he);
}

// Holds the service by value, so the coroutine frame keeps it alive until syncAll() has finished,
// and drops the report to give a task without a result.
QCoro::Task<> runFullSync(std::shared_ptr<BoardSyncService> service)
{
    QCoro::Task<SyncReport> running = service->syncAll();
    co_await running;
}

QToolButton *headerButton(const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    // The fixed size keeps the header steady when refresh() takes the refresh button's icon away
    // and shows the ring in its place.
    button->setFixedSize(40, 40);
    button->setIconSize(QSize(24, 24));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// Orders controller ids by their email, or by the id itself where no email is known. Lower-casing
// matters: "Bea" would otherwise come before "adam", as capitals sort before small letters. Equal
// keys keep the order in which they were received.
std::vector<QString> remoteSectionOrder(const ReceivedBoardsByController &received,
                                        const std::map<QString, QString> &emails)
{
    std::vector<std::pair<QString, QString>> keyed;
    keyed.reserve(received.size());
    for (const ControllerBoards &entry : received) {
        const auto email = emails.find(entry.controllerUserId);
        const QString sortText = email != emails.end() ? email->second : entry.controllerUserId;
        keyed.emplace_back(sortText.toLower(), entry.controllerUserId);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<QString> order;
    order.reserve(keyed.size());
    // Bound by non-const reference so that the ids can be moved out; `keyed` is not read
    // afterwards.
    for (auto &[sortText, id] : keyed)
        order.push_back(std::move(id));
    return order;
}

RemoteControllerSection::RemoteControllerSection(ProviderContainer &container, QString controllerUserId,
                                                 std::vector<BoardEntityPtr> boards, std::optional<QString> email,
                                                 TilePictureSource *pictures, QWidget *parent)
    : QWidget(parent), m_container(container), m_controllerUserId(std::move(controllerUserId)),
      m_boards(std::move(boards)), m_email(std::move(email)), m_pictures(pictures)
{
    setObjectName(QStringLiteral("remote-section"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(8, 12, 8, 4);
    row->setSpacing(0);
    m_toggleArea = new QWidget(header);
    m_toggleArea->setObjectName(QStringLiteral("toggle"));
    m_toggleArea->setCursor(Qt::PointingHandCursor);
    // A plain QWidget has no clicked signal, so its mouse releases are caught in eventFilter().
    m_toggleArea->installEventFilter(this);
    auto *toggleRow = new QHBoxLayout(m_toggleArea);
    toggleRow->setContentsMargins(0, 0, 0, 0);
    toggleRow->setSpacing(0);
    m_title = new QLabel(m_toggleArea);
    m_title->setObjectName(QStringLiteral("title"));
    AppStyle::setTextStyle(m_title, themeOf(this).text.headlineMedium);
    toggleRow->addWidget(m_title);
    toggleRow->addSpacing(8);
    // Made with an empty text as a placeholder; the refresh() at the end of the constructor swaps
    // in a bubble with the real help.
    m_help = new HelpBubble(QString(), std::nullopt, 20, m_toggleArea);
    toggleRow->addWidget(m_help);
    toggleRow->addSpacing(8);
    m_chevron = new SectionChevron(isExpanded(), m_toggleArea);
    toggleRow->addWidget(m_chevron);
    row->addWidget(m_toggleArea);
    row->addStretch(1);

    m_rename = headerButton(QStringLiteral("rename"), header);
    m_rename->setIcon(appIcon(AppIcon::edit, toQColor(colors(this).textSecondary)));
    connect(m_rename, &QToolButton::clicked, this, &RemoteControllerSection::openRenameDialog);
    row->addWidget(m_rename);

    m_refresh = headerButton(QStringLiteral("refresh"), header);
    auto *ringBox = new QHBoxLayout(m_refresh);
    ringBox->setContentsMargins(0, 0, 0, 0);
    m_ring = new ProgressRing(20, 2, toQColor(themeOf(this).progressColor), m_refresh);
    m_ring->setObjectName(QStringLiteral("sync-ring"));
    ringBox->addWidget(m_ring, 0, Qt::AlignCenter);
    m_ring->hide();
    connect(m_refresh, &QToolButton::clicked, this, &RemoteControllerSection::startSync);
    row->addWidget(m_refresh);
    column->addWidget(header);

    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("body"));
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 16, 0, 0);
    m_bodyLayout->setSpacing(0);
    column->addWidget(m_body);

    // Must stay last: refresh() uses the title, help, chevron, buttons, ring and body without
    // checking that they exist.
    refresh();
}

RemoteControllerSection::~RemoteControllerSection() = default;

// Refreshes even if boards and email are the same as before, because changes of label, lock,
// expansion, sync state and language also reach the section by this route.
void RemoteControllerSection::setContent(std::vector<BoardEntityPtr> boards, std::optional<QString> email)
{
    m_boards = std::move(boards);
    m_email = std::move(email);
    refresh();
}

// The prefix sets this key apart from plain ids in the shared expand state: controller "u1"
// becomes "remote:u1". isExpanded() and the toggle must use the same key, or a click would not
// change what is shown.
QString RemoteControllerSection::_sectionKey() const
{
    return QStringLiteral("remote:") + m_controllerUserId;
}

// Takes the first board that carries a non-empty email. It is the fallback for title and help when
// the owner passed no email.
std::optional<QString> RemoteControllerSection::_emailFromBoards() const
{
    for (const BoardEntityPtr &board : m_boards) {
        if (board && board->remoteCounterpartEmail && !board->remoteCounterpartEmail->isEmpty())
            return board->remoteCounterpartEmail;
    }
    return std::nullopt;
}

QString RemoteControllerSection::_defaultTitle() const
{
    const QString email = m_email.value_or(_emailFromBoards().value_or(QString()));
    if (email.isEmpty())
        return textsOf(this).homeReceivedBoards();
    // Only the part before the "@" goes into the title: with the sign at index 3, left(3) keeps
    // the first three characters. A text without the sign is used whole; the help bubble shows the
    // full email.
    const qsizetype at = email.indexOf(u'@');
    return textsOf(this).homeReceivedBoardsFrom(at < 0 ? email : email.left(at));
}

QString RemoteControllerSection::_helpText() const
{
    const QString email = m_email.value_or(_emailFromBoards().value_or(QString()));
    if (email.isEmpty())
        return textsOf(this).homeReceivedHelpShared();
    return textsOf(this).homeReceivedHelpFrom(email);
}

std::optional<QString> RemoteControllerSection::customTitle() const
{
    const RemoteControllerLabelNotifier::Labels labels = m_container.read(remoteControllerLabelProvider);
    const auto found = labels.find(m_controllerUserId);
    // An empty stored label counts as none, so the default title appears instead of a blank
    // header.
    if (found == labels.end() || found->second.isEmpty())
        return std::nullopt;
    return found->second;
}

QString RemoteControllerSection::title() const
{
    return customTitle().value_or(_defaultTitle());
}

bool RemoteControllerSection::isExpanded() const
{
    const std::shared_ptr<SectionExpandNotifier> expand = m_container.read(sectionExpandProvider.notifier());
    // Without a notifier the section counts as expanded, so its boards stay reachable.
    return !expand || expand->isExpanded(_sectionKey());
}

BoardCollectionView *RemoteControllerSection::collection() const
{
    // isVisibleTo() asks whether the body would show if the section did, so the answer holds
    // before the window is on screen. A collapsed section gives null although the view may still
    // exist.
    return m_body->isVisibleTo(this) ? m_collection.data() : nullptr;
}

QLabel *RemoteControllerSection::emptyText() const
{
    return m_body->isVisibleTo(this) ? m_empty.data() : nullptr;
}

void RemoteControllerSection::refresh()
{
    const AppLocalizations &texts = textsOf(this);
    m_title->setText(title());
    const QString help = _helpText();
    // An unchanged text keeps the present bubble, so an unrelated refresh does not replace it.
    if (m_help->helpText() != help) {
        // The bubble's text is fixed when it is made.
        auto *replacement = new HelpBubble(help, std::nullopt, 20, m_toggleArea);
        // replaceWidget() returns the old layout item, which now belongs to the caller, hence the
        // delete. The old bubble itself is a separate object and goes through deleteLater(), once
        // control is back in the event loop.
        delete m_toggleArea->layout()->replaceWidget(m_help, replacement);
        m_help->deleteLater();
        m_help = replacement;
    }
    const bool expanded = isExpanded();
    m_chevron->setExpanded(expanded);

    m_rename->setVisible(!m_container.read(homeLockProvider));
    m_rename->setToolTip(texts.homeRenameCategory());
    m_refresh->setToolTip(texts.homeLoadErrorRefresh());
    // The status is not kept per controller, so every section shows the ring and disables its
    // button while a sync runs.
    const bool syncing = m_container.read(syncStatusProvider) == SyncStatus::syncing;
    m_refresh->setEnabled(!syncing);
    m_refresh->setIcon(syncing ? QIcon() : appIcon(AppIcon::refresh, toQColor(colors(this).textSecondary)));
    m_ring->setVisible(syncing);

    m_body->setVisible(expanded);
    // A collapsed body is left as it was. Nothing is lost, as m_boards already holds the new list
    // and expanding leads to another refresh.
    if (expanded)
        updateBody();
}

// Shows either the empty text or the collection, never both, and deletes the one not needed.
// Neither pointer is reset after a delete, yet both are tested for null later, so the members must
// clear themselves when their widget dies, as QPointer does.
void RemoteControllerSection::updateBody()
{
    if (m_boards.empty()) {
        if (m_collection) {
            delete m_collection;
        }
        if (!m_empty) {
            m_empty = new QLabel(m_body);
            m_empty->setObjectName(QStringLiteral("empty"));
            AppStyle::setTextStyle(m_empty, themeOf(this).text.bodyLarge);
            m_empty->setStyleSheet(
                QStringLiteral("QLabel { color: %1; }").arg(toQColor(colors(this).textSecondary).name()));
            m_empty->setContentsMargins(16, 0, 16, 16);
            m_bodyLayout->addWidget(m_empty);
        }
        m_empty->setText(textsOf(this).homeReceivedNoBoards());
        return;
    }
    if (m_empty)
        delete m_empty;
    // Sorts a copy, leaving m_boards in the order in which it was delivered.
    std::vector<BoardEntityPtr> sorted = m_boards;
    sortByOrder(sorted);
    // The controller's id is the counterpart of every board of the section.
    const QString counterpart = sorted.front()->remoteCounterpartUserId.value_or(m_controllerUserId);
    const QString key =
        homeCollectionKey(m_container.read(activeAccountIdProvider), QStringLiteral("received:") + counterpart);
    // With the same key the view stays and gets a new list only if the sorted one differs, so a
    // refresh for a lock or label change leaves it alone. The key contains the account id, so
    // another account gets a new view.
    if (m_collection && key == m_collectionKey) {
        if (m_collection->boards() != sorted)
            m_collection->setBoards(std::move(sorted));
        return;
    }
    // On the first build this is null, and deleting null does nothing.
    delete m_collection;
    m_collectionKey = key;
    BoardCollectionConfig config;
    // The second parameter, the card actions, is ignored: received boards are neither editable nor
    // reorderable here. Taps and menu requests are passed on as the section's own signals.
    config.itemBuilder = [this](const BoardEntityPtr &board, const std::optional<CollectionBoardActions> &) {
        BoardCard *card = BoardCard::received(m_container, board, m_pictures);
        connect(card, &BoardCard::tapped, this, &RemoteControllerSection::boardTapped);
        connect(card, &BoardCard::menuRequested, this, &RemoteControllerSection::boardMenuRequested);
        return static_cast<QWidget *>(card);
    };
    config.editable = false;
    config.reorderable = false;
    config.isTemplate = false;
    config.cardsDrawBorder = true;
    config.showCreateButton = true;
    config.collectionKey = key;
    config.pictures = m_pictures;
    m_collection = new BoardCollectionView(m_container, std::move(sorted), std::move(config), m_body);
    m_collection->setObjectName(QStringLiteral("received-boards"));
    m_bodyLayout->addWidget(m_collection);
}

bool RemoteControllerSection::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_toggleArea && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // A press dragged off the area and released outside does not toggle, nor does another
        // button; such events go on to the base class.
        if (mouse->button() == Qt::LeftButton && m_toggleArea->rect().contains(mouse->position().toPoint())) {
            if (const std::shared_ptr<SectionExpandNotifier> expand =
                    m_container.read(sectionExpandProvider.notifier()))
                startOwned(expand->toggle(_sectionKey()), this);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Checks the status although the button is disabled during a sync: widgets are refreshed only
// after a deferred rebuild, so a click can arrive while the button still looks enabled.
void RemoteControllerSection::startSync()
{
    // The sync shows its progress through its status; nobody waits for its report.
    if (m_container.read(syncStatusProvider) == SyncStatus::syncing)
        return;
    startOwned(runFullSync(m_container.read(boardSyncServiceProvider)), this);
}

void RemoteControllerSection::openRenameDialog()
{
    // Passes the custom title only, not the default one. Otherwise confirming the dialog untouched
    // would store the generated title as a label, and it would no longer follow the email or the
    // language.
    startOwned(_showRenameDialog(customTitle().value_or(QString())), this);
}

QCoro::Task<> RemoteControllerSection::_showRenameDialog(QString currentTitle)
{
    const AppLocalizations &texts = textsOf(this);
    const std::shared_ptr<RemoteControllerLabelNotifier> labels =
        m_container.read(remoteControllerLabelProvider.notifier());
    // Copied, like `labels` above, before the dialog is awaited, so the steps after the wait use
    // only the coroutine's own values and no member of the section.
    const QString controllerUserId = m_controllerUserId;
    QCoro::Task<std::optional<QString>> asking =
        askName(this, texts.homeRenameCategory(), std::move(currentTitle), texts.homeCategoryName(), texts);
    const std::optional<QString> typed = co_await asking;
    // No value means the dialog gave no name, and the label stays as it is. That differs from a
    // blank name, which removes it.
    if (!typed || !labels)
        co_return;
    // "  Anna " is stored as "Anna"; a text of blanks trims to nothing and clears the label, which
    // brings the default title back.
    const QString saved = typed->trimmed();
    QCoro::Task<> writing =
        saved.isEmpty() ? labels->clearLabel(controllerUserId) : labels->setLabel(controllerUserId, saved);
    co_await writing;
}

HomeRemoteSections::HomeRemoteSections(ProviderContainer &container, TilePictureSource *pictures, QWidget *parent)
    : QWidget(parent), m_container(container), m_pictures(pictures), m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("home-remote-sections"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // Ignores the old and new values, since the rebuild reads every provider afresh. One handler
    // can therefore serve all subscriptions.
    const auto changed = [this](const auto &, const auto &) { scheduleRebuild(); };
    m_subscriptions.push_back(container.listen(receivedBoardsByControllerProvider, changed));
    m_subscriptions.push_back(container.listen(receivedControllerEmailsProvider, changed));
    m_subscriptions.push_back(container.listen(remoteControllerLabelProvider, changed));
    m_subscriptions.push_back(container.listen(sectionExpandProvider, changed));
    m_subscriptions.push_back(container.listen(homeLockProvider, changed));
    m_subscriptions.push_back(container.listen(syncStatusProvider, changed));
    m_subscriptions.push_back(container.listen(activeAccountIdProvider, changed));
    // The first build runs directly, so the sections exist once the constructor returns.
    rebuildNow();
}

HomeRemoteSections::~HomeRemoteSections() = default;

// Gives null when no section has this id. The null test skips sections whose widget has already
// been destroyed.
RemoteControllerSection *HomeRemoteSections::sectionFor(const QString &controllerUserId) const
{
    for (const QPointer<RemoteControllerSection> &section : m_sections)
        if (section && section->controllerUserId() == controllerUserId)
            return section;
    return nullptr;
}

// Merges a burst of changes into one rebuild: if status, boards and emails change in one turn, the
// first call starts the timer and the others return early. The delay also keeps a rebuild, which
// may delete sections, out of the event handler of the section that caused the change.
void HomeRemoteSections::scheduleRebuild()
{
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    QTimer::singleShot(0, this, [this] {
        // If rebuildNow() ran in the meantime it cleared the flag, and the timer has nothing left
        // to do.
        if (m_rebuildPending)
            rebuildNow();
    });
}

void HomeRemoteSections::rebuildNow()
{
    m_rebuildPending = false;
    // A failed or loading stream shows no section.
    const ReceivedBoardsByController received =
        m_container.read(receivedBoardsByControllerProvider).value().value_or(ReceivedBoardsByController{});
    const std::map<QString, QString> emails = m_container.read(receivedControllerEmailsProvider);

    std::vector<QPointer<RemoteControllerSection>> previous = std::move(m_sections);
    // A moved-from vector has no guaranteed content, so it is emptied before new entries are
    // added.
    m_sections.clear();
    // Deletes only the layout items, spacers included; the section widgets stay alive as children
    // and are added again in the new order.
    while (QLayoutItem *item = m_layout->takeAt(0))
        delete item;
    for (const QString &id : remoteSectionOrder(received, emails)) {
        const auto entry = std::find_if(received.begin(), received.end(),
                                        [&id](const ControllerBoards &e) { return e.controllerUserId == id; });
        const auto email = emails.find(id);
        std::optional<QString> knownEmail =
            email != emails.end() ? std::optional<QString>(email->second) : std::nullopt;
        // Reusing a section keeps its widget and its collection view. With previous sections u1
        // and u2 and boards from u2 and u3, u2 is reused and taken out of `previous`, u3 is
        // created, and u1 is left over for the loop at the end.
        const auto kept = std::find_if(previous.begin(), previous.end(), [&id](const auto &section) {
            return section && section->controllerUserId() == id;
        });
        RemoteControllerSection *section = nullptr;
        if (kept != previous.end()) {
            section = *kept;
            previous.erase(kept);
            section->setContent(entry->boards, std::move(knownEmail));
        } else {
            section =
                new RemoteControllerSection(m_container, id, entry->boards, std::move(knownEmail), m_pictures, this);
            connect(section, &RemoteControllerSection::boardTapped, this, &HomeRemoteSections::boardTapped);
            connect(section, &RemoteControllerSection::boardMenuRequested, this,
                    &HomeRemoteSections::boardMenuRequested);
        }
        m_layout->addWidget(section);
        m_layout->addSpacing(24);
        m_sections.emplace_back(section);
    }
    // What remains here has no received boards entry any more. Deleting a pointer that has already
    // become null is harmless.
    for (const QPointer<RemoteControllerSection> &gone : previous)
        delete gone.data();
}

void HomeRemoteSections::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The sections set their texts in refresh(), so a rebuild is enough to show them in the new
    // language.
    if (event->type() == QEvent::LanguageChange)
        scheduleRebuild();
}

} // namespace kivoru
