/*
 * Shows one or two create buttons and carries out the folder flow behind the first of them. A
 * click runs create(), which asks for the details, builds the entity with newCollectionFolder,
 * stores it, marks it as open under the collection's key and then offers boards to put into it.
 * The second button only emits a signal. The look of both depends on the window, so the widget
 * filters the events of its top-level window and calls refreshButtons when that window is resized,
 * when the widget is shown and when it gets another parent.
 */
#include "presentation/home/collection_create_button.h"

#include "core/uuid.h"
#include "data/providers/repository_providers.h"
#include "data/providers/settings_providers.h"
#include "domain/repositories/board_repository.h"
#include "platform/owned_task.h"
#include "presentation/home/collection_board_actions.h"
#include "presentation/home/home_logic.h"
#include "presentation/home/home_tool_icons.h"
#include "presentation/router/route_state.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/theme/responsive_context.h"
#include "presentation/widgets/dialog_controls.h"
#include "presentation/widgets/snack_bar.h"
#include "presentation/widgets/wrap_layout.h"

#include <QEvent>
#include <QPushButton>

#include <exception>
#include <memory>

namespace kivoru {

namespace {

// Keeps the full text on the button itself, because refreshButtons empties the visible text in the
// icon-only look and needs it back later.
constexpr char kTextProperty[] = "kivoruCreateText";
// Whether the button keeps its text on a phone held in landscape.
constexpr char kLandscapeLabelProperty[] = "kivoruCreateLandscapeLabel";
// Smallest width and height of a button that shows only its icon.
constexpr int kIconOnlySide = 40;

} // namespace

// Every value comes from the arguments or is fixed here, so the same id and time give the same
// folder. The role "managed" depends on recipientId alone; the email is stored as given and does
// not set a role. Both timestamps take the one `now`, so a new folder starts with equal creation
// and update times.
BoardEntity newCollectionFolder(const FolderDetails &answer, bool isTemplate, const std::optional<QString> &recipientId,
                                const std::optional<QString> &recipientEmail, const QString &id, const DateTime &now)
{
    return BoardEntity{
        .id = id,
        .name = answer.name,
        .description = std::nullopt,
        .gridColumns = 4,
        .gridRows = 4,
        .backgroundColor = QStringLiteral("#FAF8F5"),
        .keepBackgroundOnNavigation = false,
        .showReadingLine = true,
        .readingLinePosition = ReadingLinePosition::top,
        .readingLineDisplayMode = ReadingLineDisplayMode::pictureAndWord,
        .defaultTileShape = TileShape::rounded,
        .defaultTextScale = 1.0,
        .defaultImageScale = 1.0,
        .tileDisplayMode = TileDisplayMode::pictureAndWord,
        .visibleColumns = 0,
        .corePackColumns = 0,
        .dynamicRowEnabled = false,
        .dynamicRowColor = std::nullopt,
        .creationMethod = QStringLiteral("unknown"),
        .isTemplate = isTemplate,
        .isLocked = false,
        .sortOrder = 0,
        .isFolder = true,
        .folderId = std::nullopt,
        .folderColor = answer.color,
        .cardBorderColor = std::nullopt,
        .syncMode = BoardSyncMode::synced,
        .createdAt = now,
        .updatedAt = now,
        .deletedAt = std::nullopt,
        .lastSyncedAt = std::nullopt,
        .remoteRole = recipientId ? std::optional<QString>(QStringLiteral("managed")) : std::nullopt,
        .remoteCounterpartUserId = recipientId,
        .remoteCounterpartEmail = recipientEmail,
        .accountUserId = std::nullopt,
        .serverRevisionUs = std::nullopt,
    };
}

QString workspaceCreateLocation(const QString &patientId, const std::optional<QString> &email)
{
    QueryParameters query{{QStringLiteral("workspace"), patientId}};
    if (email)
        query.emplace_back(QStringLiteral("email"), *email);
    return locationWithQuery(QStringLiteral("/create"), query);
}

// The container is kept by reference and has to outlive the widget. The options are moved into
// m_options, so the body reads that member and not the emptied parameter.
CollectionCreateButton::CollectionCreateButton(ProviderContainer &container, Options options, QWidget *parent)
    : QWidget(parent), m_container(container), m_options(std::move(options))
{
    setObjectName(QStringLiteral("collection-create"));
    // The language is read once here; the button texts made from it stay the same for the widget's
    // life.
    const AppLocalizations &texts = l10nFor(m_container.read(appLanguageProvider));
    m_row = new WrapLayout(this, 8, 8);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setLinesAtEnd(true);
    // The last argument decides about a phone in landscape: the folder button gives up its text
    // there, while the board button below keeps it.
    m_folderButton = button(QStringLiteral("collection-create-folder"), QStringLiteral("create_new_folder"),
                            texts.folderCreateTitle(), false);
    connect(m_folderButton, &QPushButton::clicked, this, [this] { startOwned(create(), this); });
    if (m_options.offersNewBoard) {
        m_boardButton = button(QStringLiteral("collection-create-board"), QStringLiteral("dashboard"),
                               m_options.isTemplate ? texts.collectionNewTemplate() : texts.collectionNewBoard(), true);
        connect(m_boardButton, &QPushButton::clicked, this, &CollectionCreateButton::newBoardRequested);
    }
    // Gives a first look before the widget is shown; showEvent repeats this once the final window
    // is known.
    refreshButtons();
}

CollectionCreateButton::~CollectionCreateButton() = default;

// Takes effect for a create() whose details dialog is still open, because the list is copied only
// after the answer. A later call does not change the list of a run already under way.
void CollectionCreateButton::setBoards(std::vector<BoardEntityPtr> boards)
{
    m_options.boards = std::move(boards);
}

QPushButton *CollectionCreateButton::button(const QString &key, const QString &icon, const QString &text, bool labelled)
{
    QPushButton *made = namedButton(ButtonVariant::filled, key, text, this);
    made->setProperty(kTextProperty, text);
    made->setProperty(kLandscapeLabelProperty, labelled);
    made->setIcon(homeToolIcon(icon, toQColor(themeOf(this).filledButton.foreground), 24));
    made->setAccessibleName(text);
    m_row->addWidget(made);
    return made;
}

// Not a phone: both buttons show text. Phone held upright: both show only the icon. Phone in
// landscape: the board button shows text and the folder button its icon. Each branch sets the same
// five properties, so switching back and forth leaves nothing over from the other look.
void CollectionCreateButton::refreshButtons()
{
    const bool phone = ResponsiveContext::isPhone(this);
    const bool landscape = ResponsiveContext::isPhoneLandscape(this);
    for (QPushButton *shown : {m_folderButton, m_boardButton}) {
        // The board button is null when the host did not ask for it.
        if (!shown)
            continue;
        const QString text = shown->property(kTextProperty).toString();
        const bool labelled = !phone || (landscape && shown->property(kLandscapeLabelProperty).toBool());
        if (labelled) {
            shown->setText(text);
            shown->setToolTip(QString());
            // An empty style sheet removes the tight padding and corner radius of the icon-only
            // look.
            shown->setStyleSheet(QString());
            shown->setIconSize(QSize(20, 20));
            shown->setMinimumSize(0, 56);
        } else {
            // Only the icon: the text becomes the tooltip and what assistive technology reads.
            shown->setText(QString());
            shown->setToolTip(text);
            shown->setStyleSheet(QStringLiteral("QPushButton { padding: 0px; border-radius: 12px; }"));
            shown->setIconSize(QSize(24, 24));
            shown->setMinimumSize(kIconOnlySide, kIconOnlySide);
        }
        // Set for both looks, so the name stays the full text even when the visible text is empty.
        shown->setAccessibleName(text);
    }
    // The size hints have changed, so the layout must drop the sizes it has cached.
    m_row->invalidate();
}

// Moves the event filter to the current top-level window. A window resize need not resize this
// widget, so its own resize events would not be enough. Calling this again for the same window
// does nothing, which keeps the repeated calls cheap.
void CollectionCreateButton::followWindow()
{
    QWidget *current = window();
    if (current == m_watchedWindow)
        return;
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = current;
    if (current)
        current->installEventFilter(this);
}

// Only looks at the resize and hands the event on, so the window still handles it as usual.
bool CollectionCreateButton::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::Resize)
        refreshButtons();
    return QWidget::eventFilter(watched, event);
}

void CollectionCreateButton::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    followWindow();
    refreshButtons();
}

// ParentChange reaches only the widget whose own parent changes. When an ancestor moves to another
// window instead, showEvent catches up as the widget is shown again.
void CollectionCreateButton::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ParentChange) {
        followWindow();
        refreshButtons();
    }
}

QCoro::Task<> CollectionCreateButton::create()
{
    // The widget can be destroyed during each wait below, so `self` is tested after every co_await
    // before a member is used.
    QPointer<CollectionCreateButton> self(this);
    ProviderContainer &container = m_container;
    const AppLanguage language = container.read(appLanguageProvider);
    QCoro::Task<std::optional<FolderDetails>> asking = showFolderDetails(this, language);
    const std::optional<FolderDetails> answer = co_await asking;
    // Without an answer nothing is stored.
    if (!answer || !self)
        co_return;
    // The options are copied after the dialog and before the next wait, so the remaining steps use
    // one consistent state.
    const std::optional<QString> collectionKey = m_options.collectionKey;
    const std::vector<BoardEntityPtr> boards = m_options.boards;
    const auto folder = std::make_shared<const BoardEntity>(newCollectionFolder(
        *answer, m_options.isTemplate, m_options.recipientId, m_options.recipientEmail, newUuidV4(), DateTime::now()));
    std::exception_ptr failure;
    try {
        std::shared_ptr<BoardRepository> repository = container.read(boardRepositoryProvider);
        QCoro::Task<> storing = repository->createBoard(*folder);
        co_await storing;
        // With the widget gone the folder stays stored, but it is not opened and no signal is
        // sent.
        if (!self)
            co_return;
        emit self->changed();
        if (collectionKey) {
            auto open = container.read(openCollectionFoldersProvider.notifier());
            open->setState(withOpenFolder(open->state(), *collectionKey, folder->id));
        }
        // The dialog gets the entity built above, and the second signal follows whether or not
        // boards were added.
        QCoro::Task<> adding = showAddBoardsToFolder(self, container, folder, boards);
        co_await adding;
        if (self)
            emit self->changed();
    } catch (...) {
        // The exception is kept and reported below, once the block is left and only while the
        // widget exists.
        failure = std::current_exception();
    }
    if (failure && self)
        SnackBar::show(self, l10nFor(language).commonErrorDetail(collectionErrorText(failure)));
}

} // namespace kivoru
