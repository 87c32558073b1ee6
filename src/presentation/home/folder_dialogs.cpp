/*
 * Opens the folder and board-border dialogs over a given widget and turns the user's answer into a
 * value for the awaiting caller. Most dialogs here build their content first, with buttons that
 * capture a shared pointer to the barrier, and only then fill that pointer from
 * DialogBarrier::open. A button ends the dialog through finishDialog with a QVariant, which
 * resumes the coroutine waiting on dialogResult; an invalid QVariant stands for a cancel. The
 * functions return the choice and leave storing it to the caller, except showAddBoardsToFolder,
 * which moves the ticked boards itself. Two plain filters decide which boards or folders can be
 * offered.
 */
#include "presentation/home/folder_dialogs.h"

#include "core/theme/argb.h"
#include "data/providers/repository_providers.h"
#include "data/providers/settings_providers.h"
#include "domain/repositories/board_repository.h"
#include "domain/script_detector.h"
#include "presentation/home/board_card.h"
#include "presentation/home/collection_color_choices.h"
#include "presentation/home/collection_geometry.h"
#include "presentation/home/home_dialogs.h"
#include "presentation/home/home_tool_icons.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/tiles/tile_picture_source.h"
#include "presentation/widgets/dialog_barrier.h"
#include "presentation/widgets/dialog_controls.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <memory>

namespace kivoru {

namespace {

// The collection colours at the end of `fields`, shown anew with each pick marked; `chosen`
// follows the picks ("No border", offered with `allowNone`, makes it none).
void addLiveColorChoices(QVBoxLayout *fields, std::shared_ptr<std::optional<QString>> chosen, bool allowNone,
                         AppLanguage language, const QString &name)
{
    // The widget that carries the layout is parent of the choices, context of their connections
    // and the object whose destruction ends the whole arrangement.
    QWidget *body = fields->parentWidget();
    auto choices = std::make_shared<QPointer<CollectionColorChoices>>();
    // The function is shared because a pick has to call it again from inside a slot. It captures
    // itself only weakly, since a strong capture would be a cycle that never frees; the strong
    // reference lives in the connection to the body's destroyed signal.
    auto showChoices = std::make_shared<std::function<void()>>();
    *showChoices = [body, fields, choices, chosen, allowNone, language, name, weak = std::weak_ptr(showChoices)] {
        // On the first run the choices go to the end of the layout. On later runs they take the
        // place of the old ones, whatever was added after them.
        int at = fields->count();
        if (*choices) {
            // The index must be read before the old widget leaves the layout, because indexOf
            // answers -1 afterwards. In the folder dialog six items precede the choices, so the
            // index is 6 on every run.
            at = fields->indexOf(*choices);
            (*choices)->deleteLater();
            // deleteLater only schedules the deletion, so the pointer is still valid here. Taking
            // the widget out of the layout now frees its position for the new one.
            fields->removeWidget(*choices);
        }
        // The current pick is passed at construction, so marking another colour means building a
        // new widget instead of updating the old one.
        auto *shown = new CollectionColorChoices(*chosen, allowNone, language, body);
        shown->setObjectName(name);
        // The connection is queued because the slot replaces the very widget that emits the
        // signal; the sender finishes its own event handling first. With the body as context, no
        // pick is delivered once the dialog's body is gone.
        QObject::connect(
            shown, &CollectionColorChoices::colorChosen, body,
            [chosen, allowNone, weak](const std::optional<QString> &picked) {
                // Where no colour is not an allowed answer, an empty pick is dropped and the
                // previous colour stays chosen and marked.
                if (!picked && !allowNone)
                    return;
                *chosen = picked;
                // The lock fails once the body has been destroyed and the last strong reference
                // went with it; then nothing is rebuilt.
                if (auto again = weak.lock())
                    (*again)();
            },
            Qt::QueuedConnection);
        fields->insertWidget(at, shown);
        *choices = shown;
    };
    (*showChoices)();
    // Kept while the dialog shows them.
    QObject::connect(body, &QObject::destroyed, [keep = showChoices] {});
}

// One candidate: check box, name over the holding folder's name, preview at the end. A tap
// anywhere on the row flips the check box.
class AddBoardsRow : public QWidget {
public:
    // Creates only the check box. The dialog's constructor lays out the row and adds the labels
    // and the preview.
    AddBoardsRow(const QString &boardId, QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("add-board-") + boardId);
        setCursor(Qt::PointingHandCursor);
        m_check = new QCheckBox(this);
        m_check->setObjectName(QStringLiteral("check"));
    }
    QCheckBox *check() const { return m_check; }

protected:
    // Flips the check box only when the left button is released inside the row, so dragging off
    // the row before letting go changes nothing. The toggle emits the same signal as a direct
    // click on the box, so the dialog needs one connection for both.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_check->toggle();
    }

private:
    QCheckBox *m_check;
};

// One answer of a simple dialog: its icon before its text over the whole width.
QToolButton *dialogOption(const QString &name, const QIcon &icon, const QString &text, const TextStyleSpec &style,
                          QWidget *parent)
{
    // The caller connects the click; the button is only styled here. The hover colour comes from
    // the parent's palette at creation time.
    auto *option = new QToolButton(parent);
    option->setObjectName(name);
    option->setIcon(icon);
    option->setText(text);
    option->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    option->setAutoRaise(true);
    option->setCursor(Qt::PointingHandCursor);
    option->setIconSize(QSize(24, 24));
    option->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    option->setMinimumHeight(48);
    AppStyle::setTextStyle(option, style);
    option->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 12px; padding: 0 12px; }"
                                         "QToolButton:hover { background: %1; }")
                              .arg(toQColor(colors(parent).divider).name()));
    return option;
}

// A folder's colour: its folderColor, else the palette's primary colour.
QColor folderColorOf(const BoardEntity &folder, const QWidget *context)
{
    const Argb primary = colors(context).primary;
    return toQColor(folder.folderColor ? colorFromHex(*folder.folderColor, primary) : primary);
}

} // namespace

// Edits the given folder's name and colour, or asks for those of a new folder when `folder` is
// null. Nothing is stored here: the answer is the pair to store, or none after a cancel. `context`
// is used only before the wait, so the widget may disappear while the dialog is open.
QCoro::Task<std::optional<FolderDetails>> showFolderDetails(QWidget *context, AppLanguage language,
                                                            BoardEntityPtr folder)
{
    const AppTheme theme = themeOf(context);
    const AppLocalizations &texts = l10nFor(language);
    // Created empty so that the button handlers can capture it before the dialog is opened; it is
    // filled by DialogBarrier::open further down.
    auto barrier = std::make_shared<QPointer<DialogBarrier>>();
    // Starts with the folder's own colour, or with the first collection colour for a new folder or
    // one without a colour, so a colour is chosen from the start.
    auto color = std::make_shared<std::optional<QString>>(
        folder && folder->folderColor ? *folder->folderColor : collectionColors().front().hex);
    auto *content = new QWidget(context);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QLabel *title =
        wrappedLabel(folder ? texts.folderDetailsTitle() : texts.folderCreateTitle(), theme.dialogTitle, content);
    title->setObjectName(QStringLiteral("title"));
    column->addWidget(title);
    column->addSpacing(16);

    auto *body = new QWidget(content);
    auto *fields = new QVBoxLayout(body);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(0);
    fields->addWidget(wrappedLabel(texts.folderNameLabel(), theme.text.bodySmall, body));
    auto *field = new QLineEdit(body);
    field->setObjectName(QStringLiteral("folder-name"));
    // Set before the text, so QLineEdit cuts a longer existing name to the limit. Saving then
    // answers the shortened name.
    field->setMaxLength(kFolderNameMaxLength);
    field->setText(folder ? folder->name : QString());
    // Text direction follows the script of what is typed, not the app language. It is applied to
    // the initial text here and again on each change.
    const auto followScript = [field](const QString &text) { field->setLayoutDirection(scriptDirectionOf(text)); };
    followScript(field->text());
    fields->addWidget(field);
    auto *counter = new QLabel(body);
    counter->setObjectName(QStringLiteral("counter"));
    counter->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    AppStyle::setTextStyle(counter, theme.text.bodySmall);
    fields->addWidget(counter);
    fields->addSpacing(12);
    fields->addWidget(wrappedLabel(texts.folderColorLabel(), theme.text.titleMedium, body));
    fields->addSpacing(8);
    addLiveColorChoices(fields, color, false, language, QStringLiteral("folder-color"));
    column->addWidget(contentScrollArea(body, content));
    column->addSpacing(24);

    QPushButton *save =
        addDialogActions(column, content, barrier, texts.commonCancel(), QStringLiteral("save"), texts.commonSave());
    // Shared by the save button and the Return key. The empty check is needed for Return, which
    // arrives even while the button is disabled. The list holds the trimmed name first and the
    // colour second, the order in which it is read back after the wait.
    const auto answer = [barrier, field, color] {
        const QString name = field->text().trimmed();
        if (!name.isEmpty())
            finishDialog(barrier, QStringList{name, color->value_or(collectionColors().front().hex)});
    };
    QObject::connect(save, &QPushButton::clicked, content, answer);
    QObject::connect(field, &QLineEdit::returnPressed, content, answer);
    // The counter measures the raw text, which is what the length limit applies to, while the
    // button looks at the trimmed text. Three spaces therefore count as 3 but leave saving
    // disabled.
    const auto nameChanged = [save, counter, followScript](const QString &text) {
        followScript(text);
        save->setEnabled(!text.trimmed().isEmpty());
        counter->setText(QStringLiteral("%1/%2").arg(text.size()).arg(kFolderNameMaxLength));
    };
    // Called by hand because the initial text was set before the signal was connected; without it
    // the counter would be blank and the button would not reflect an empty name.
    nameChanged(field->text());
    QObject::connect(field, &QLineEdit::textChanged, content, nameChanged);
    *barrier =
        DialogBarrier::open(context, content, {.maxWidth = 460, .inset = 24, .radius = theme.dialog.cornerRadius});
    field->setFocus();
    // Suspends until a button or the barrier ends the dialog. Only the returned value is used from
    // here on.
    const QVariant value = co_await dialogResult(barrier);
    if (!value.isValid())
        co_return std::nullopt;
    // value() yields an empty string for a missing entry instead of reading out of range.
    const QStringList pair = value.toStringList();
    co_return FolderDetails{.name = pair.value(0), .color = pair.value(1)};
}

// Keeps the order of `boards` and skips null entries, folders, locked boards and boards already in
// this folder. A board in no folder qualifies, because an unset folderId differs from any id. For
// folder "f1", a loose board and one in "f2" are offered, one in "f1" is not.
std::vector<BoardEntityPtr> addBoardsCandidates(const BoardEntity &folder, const std::vector<BoardEntityPtr> &boards)
{
    std::vector<BoardEntityPtr> candidates;
    for (const BoardEntityPtr &board : boards) {
        if (board && !board->isFolder && !board->isLocked && board->folderId != folder.id)
            candidates.push_back(board);
    }
    return candidates;
}

// The candidates are computed from *m_folder, so the folder must not be null and m_folder has to
// be declared before m_candidates in the class. `boards` is not moved away, because the folder
// names are looked up in it below.
AddBoardsToFolderDialog::AddBoardsToFolderDialog(ProviderContainer &container, BoardEntityPtr folder,
                                                 std::vector<BoardEntityPtr> boards, QWidget *parent)
    : QWidget(parent), m_folder(std::move(folder)), m_candidates(addBoardsCandidates(*m_folder, boards))
{
    setObjectName(QStringLiteral("add-boards-dialog"));
    const AppTheme theme = themeOf(parent);
    // Read once; the texts of an open dialog keep this language.
    m_language = container.read(appLanguageProvider);
    const AppLocalizations &texts = l10nFor(m_language);
    // One picture source serves the previews of all rows and is owned by the dialog.
    auto *pictures = new TilePictureSource(container, nullptr, this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QLabel *title =
        wrappedLabel(texts.folderAddBoards() + QStringLiteral(" · ") + m_folder->name, theme.dialogTitle, this);
    title->setObjectName(QStringLiteral("title"));
    column->addWidget(title);
    column->addSpacing(16);

    auto *search = new QLineEdit(this);
    search->setObjectName(QStringLiteral("search"));
    search->setPlaceholderText(texts.homeSearchBoardsHint());
    search->addAction(homeToolIcon(QStringLiteral("search"), toQColor(colors(parent).textSecondary), 20),
                      QLineEdit::LeadingPosition);
    connect(search, &QLineEdit::textChanged, this, &AddBoardsToFolderDialog::applyQuery);
    column->addWidget(search);
    column->addSpacing(12);

    // The folder that holds each board, by the folder's id.
    std::map<QString, QString> folderNames;
    // Names come from the full list, since the candidates contain no folders.
    for (const BoardEntityPtr &board : boards) {
        if (board && board->isFolder)
            folderNames[board->id] = board->name;
    }
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("list"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    m_list = scroll;
    auto *rows = new QWidget(scroll);
    auto *rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(4);
    // Rows are created once for all candidates; searching only hides and shows them, so ticks are
    // kept while the query changes.
    for (const BoardEntityPtr &board : m_candidates) {
        auto *row = new AddBoardsRow(board->id, rows);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(8, 6, 8, 6);
        line->setSpacing(12);
        line->addWidget(row->check());
        auto *words = new QVBoxLayout;
        words->setSpacing(2);
        QLabel *name = wrappedLabel(board->name, theme.text.bodyMedium, row);
        name->setObjectName(QStringLiteral("title"));
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        // A board without a folder, and one whose folder is not in the given list, both get the
        // "outside folders" text.
        const auto holder = board->folderId ? folderNames.find(*board->folderId) : folderNames.end();
        QLabel *where = wrappedLabel(holder != folderNames.end() ? holder->second : texts.folderOutsideFolders(),
                                     theme.text.bodySmall, row);
        where->setObjectName(QStringLiteral("subtitle"));
        where->setAttribute(Qt::WA_TransparentForMouseEvents);
        words->addWidget(name);
        words->addWidget(where);
        line->addLayout(words, 1);
        auto *preview = new BoardRowPreview(container, board, pictures, 64, row);
        // A tap on the picture flips the row like any other.
        preview->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(preview);
        // The id is captured by value, so the handler does not depend on the loop variable. Both
        // the box and a tap on the row end up here.
        connect(row->check(), &QCheckBox::toggled, this,
                [this, id = board->id](bool ticked) { setTicked(id, ticked); });
        rowsLayout->addWidget(row);
        // Every candidate needs an entry, because shownIds and applyQuery look rows up with at(),
        // which throws for an unknown id.
        m_rows[board->id] = row;
    }
    // Takes up the spare height, so a few rows stay together at the top.
    rowsLayout->addStretch(1);
    scroll->setWidget(rows);
    column->addWidget(scroll, 1);
    // Shares the space of the list: both have stretch 1, and applyQuery shows exactly one of them.
    m_empty = wrappedLabel(texts.folderNoMoreBoards(), theme.dialogContent, this);
    m_empty->setObjectName(QStringLiteral("empty"));
    m_empty->setAlignment(Qt::AlignCenter);
    column->addWidget(m_empty, 1);
    column->addSpacing(24);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch(1);
    QPushButton *cancel = namedButton(ButtonVariant::text, QStringLiteral("cancel"), texts.commonCancel(), this);
    connect(cancel, &QPushButton::clicked, this, &AddBoardsToFolderDialog::cancelled);
    // Created without a text; refreshConfirm fills in the label with the count.
    m_confirm = namedButton(ButtonVariant::filled, QStringLiteral("add"), QString(), this);
    m_confirm->setIcon(homeToolIcon(QStringLiteral("add"), toQColor(colors(parent).onPrimary), 20));
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        if (!m_selected.isEmpty())
            emit confirmed(m_selected);
    });
    actions->addWidget(cancel);
    actions->addWidget(m_confirm);
    column->addLayout(actions);
    // Brings the dialog into its first state: an empty query matches every name, so all rows show,
    // or the empty message when there are no candidates. refreshConfirm then sets the count to 0
    // and disables the button.
    applyQuery(QString());
    refreshConfirm();
}

AddBoardsToFolderDialog::~AddBoardsToFolderDialog() = default;

// Ids of the rows that pass the current search, in candidate order. isHidden() reads the row's own
// flag as set by applyQuery, so the answer is right even before the dialog is on screen, where
// isVisible() would be false.
QStringList AddBoardsToFolderDialog::shownIds() const
{
    QStringList ids;
    for (const BoardEntityPtr &board : m_candidates) {
        if (!m_rows.at(board->id)->isHidden())
            ids << board->id;
    }
    return ids;
}

// Keeps m_selected free of duplicates and in ticking order: ticking A and B, then unticking and
// ticking A again, gives B, A.
void AddBoardsToFolderDialog::setTicked(const QString &boardId, bool ticked)
{
    if (ticked && !m_selected.contains(boardId))
        m_selected << boardId;
    else if (!ticked)
        m_selected.removeAll(boardId);
    refreshConfirm();
}

// Matches the query anywhere in the board's name, ignoring case: "AN" finds both "Animals" and
// "Bananas". The holding folder's name is not searched and spaces in the query count. Hidden rows
// stay ticked, so they are still counted and confirmed.
void AddBoardsToFolderDialog::applyQuery(const QString &query)
{
    const QString wanted = query.toLower();
    bool any = false;
    for (const BoardEntityPtr &board : m_candidates) {
        const bool shown = board->name.toLower().contains(wanted);
        m_rows.at(board->id)->setHidden(!shown);
        any = any || shown;
    }
    m_list->setHidden(!any);
    m_empty->setHidden(any);
}

// Must run after each change of m_selected, as the button's count and its enabled state are both
// derived from it.
void AddBoardsToFolderDialog::refreshConfirm()
{
    const AppLocalizations &texts = l10nFor(m_language);
    m_confirm->setText(texts.homeBoardSheetConfirm(texts.folderAddBoards(), QString::number(m_selected.size())));
    m_confirm->setEnabled(!m_selected.isEmpty());
}

// Lets the user tick boards and moves them into `folder`. A null context or folder ends it at
// once, as does a cancel after the dialog.
QCoro::Task<> showAddBoardsToFolder(QWidget *context, ProviderContainer &container, BoardEntityPtr folder,
                                    std::vector<BoardEntityPtr> boards)
{
    if (!context || !folder)
        co_return;
    // The widget may be destroyed during the wait; this pointer turns null then, and nothing is
    // moved.
    QPointer<QWidget> shownOver(context);
    // Fetched before the wait, so the container is not touched after it and the repository stays
    // alive for the move.
    std::shared_ptr<BoardRepository> repository = container.read(boardRepositoryProvider);
    // Copied now because `folder` is moved into the dialog below.
    const QString folderId = folder->id;
    auto barrier = std::make_shared<QPointer<DialogBarrier>>();
    auto *dialog = new AddBoardsToFolderDialog(container, std::move(folder), std::move(boards), context);
    QObject::connect(dialog, &AddBoardsToFolderDialog::cancelled, dialog,
                     [barrier] { finishDialog(barrier, QVariant()); });
    QObject::connect(dialog, &AddBoardsToFolderDialog::confirmed, dialog,
                     [barrier](const QStringList &ids) { finishDialog(barrier, ids); });
    const QWidget *window = context->window();
    dialog->setMaximumWidth(720);
    // Takes 60 % of the window's height, at most 600: a window 800 high gives 480, one 1200 high
    // would give 720 and is held at 600. The barrier's width limit adds the 24 inset on both
    // sides, 768 in total, so the content can reach its full 720.
    dialog->setFixedHeight(std::min(int(0.6 * window->height()), 600));
    *barrier = DialogBarrier::open(
        context, dialog, {.maxWidth = 720 + 2 * 24, .inset = 24, .radius = themeOf(context).dialog.cornerRadius});
    const QVariant value = co_await dialogResult(barrier);
    const QStringList ids = value.toStringList();
    // A cancel's invalid value converts to an empty list, so this one test covers it too.
    if (ids.isEmpty() || !shownOver)
        co_return;
    QCoro::Task<> moving = repository->moveBoardsToFolder(std::vector<QString>(ids.begin(), ids.end()), folderId);
    co_await moving;
}

// Offers only folders that agree with the board in isTemplate, remoteRole and
// remoteCounterpartUserId; a template board, for instance, gets no folder that is not a template.
// The folder the board is already in is not left out.
std::vector<BoardEntityPtr> moveToFolderCandidates(const BoardEntity &board,
                                                   const std::vector<BoardEntityPtr> &allBoards)
{
    std::vector<BoardEntityPtr> folders;
    for (const BoardEntityPtr &candidate : allBoards) {
        if (candidate && candidate->isFolder && candidate->isTemplate == board.isTemplate &&
            candidate->remoteRole == board.remoteRole &&
            candidate->remoteCounterpartUserId == board.remoteCounterpartUserId)
            folders.push_back(candidate);
    }
    return folders;
}

// A single tap on an option ends the dialog; there is no save step. None means it was dismissed,
// while any text is an answer: the tapped folder's id or the one for "Outside folders". The move
// itself is left to the caller.
QCoro::Task<std::optional<QString>> showMoveToFolder(QWidget *context, AppLanguage language,
                                                     std::vector<BoardEntityPtr> folders)
{
    const AppTheme theme = themeOf(context);
    const AppLocalizations &texts = l10nFor(language);
    auto barrier = std::make_shared<QPointer<DialogBarrier>>();
    auto *content = new QWidget(context);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QLabel *title = wrappedLabel(texts.collectionMoveToFolder(), theme.dialogTitle, content);
    title->setObjectName(QStringLiteral("title"));
    column->addWidget(title);
    column->addSpacing(12);

    auto *options = new QWidget(content);
    options->setObjectName(QStringLiteral("options"));
    auto *rows = new QVBoxLayout(options);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // The outer lambda captures by reference, which is fine because it is called only before the
    // wait. The click handler outlives this block and therefore holds its barrier and answer by
    // value.
    const auto addOption = [&](const QString &name, const QIcon &icon, const QString &text, const QString &answer) {
        QToolButton *option = dialogOption(name, icon, text, theme.dialogContent, options);
        QObject::connect(option, &QToolButton::clicked, content, [barrier, answer] { finishDialog(barrier, answer); });
        rows->addWidget(option);
    };
    // An empty text (not an invalid value) answers "Outside folders".
    addOption(QStringLiteral("move-outside"),
              homeToolIcon(QStringLiteral("dashboard"), toQColor(colors(context).textSecondary), 24),
              texts.folderOutsideFolders(), QStringLiteral(""));
    for (const BoardEntityPtr &folder : folders) {
        if (!folder)
            continue;
        addOption(QStringLiteral("move-folder-") + folder->id,
                  homeToolIcon(QStringLiteral("folder"), folderColorOf(*folder, context), 24), folder->name,
                  folder->id);
    }
    column->addWidget(contentScrollArea(options, content));
    *barrier =
        DialogBarrier::open(context, content, {.maxWidth = 460, .inset = 24, .radius = theme.dialog.cornerRadius});
    const QVariant value = co_await dialogResult(barrier);
    // Tests validity, not emptiness, to keep a dismissed dialog apart from the "Outside folders"
    // answer.
    if (!value.isValid())
        co_return std::nullopt;
    co_return value.toString();
}

// Asks for a board's border colour, starting from `current`. None means the dialog was cancelled
// and the border should stay as it is; picks made before a cancel are dropped with the dialog.
QCoro::Task<std::optional<QString>> showBoardBorder(QWidget *context, AppLanguage language,
                                                    std::optional<QString> current)
{
    const AppTheme theme = themeOf(context);
    const AppLocalizations &texts = l10nFor(language);
    auto barrier = std::make_shared<QPointer<DialogBarrier>>();
    // The choice inside the dialog; none is "No border".
    auto chosen = std::make_shared<std::optional<QString>>(std::move(current));
    // An empty colour counts as no colour, so the dialog opens with the same choice for both.
    if (*chosen && (*chosen)->isEmpty())
        chosen->reset();
    auto *content = new QWidget(context);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QLabel *title = wrappedLabel(texts.collectionBoardBorder(), theme.dialogTitle, content);
    title->setObjectName(QStringLiteral("title"));
    column->addWidget(title);
    column->addSpacing(16);

    auto *body = new QWidget(content);
    auto *fields = new QVBoxLayout(body);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(0);
    // `chosen` is shared with the save handler, which reads it at the click and so sees the latest
    // pick. Passing true allows a pick without a colour.
    addLiveColorChoices(fields, chosen, true, language, QStringLiteral("border-color"));
    column->addWidget(body);
    column->addSpacing(24);

    QPushButton *save =
        addDialogActions(column, content, barrier, texts.commonCancel(), QStringLiteral("save"), texts.commonSave());
    // "No border" answers an empty text, which a cancel's invalid value is not.
    QObject::connect(save, &QPushButton::clicked, content,
                     [barrier, chosen] { finishDialog(barrier, chosen->value_or(QStringLiteral(""))); });
    *barrier =
        DialogBarrier::open(context, content, {.maxWidth = 460, .inset = 24, .radius = theme.dialog.cornerRadius});
    const QVariant value = co_await dialogResult(barrier);
    if (!value.isValid())
        co_return std::nullopt;
    co_return value.toString();
}

// Only asks; deleting is up to the caller.
QCoro::Task<bool> confirmDeleteFolder(QWidget *context, AppLanguage language)
{
    const AppLocalizations &texts = l10nFor(language);
    QuestionDialog question{.title = texts.collectionDeleteFolder(),
                            .text = texts.collectionDeleteFolderText(),
                            .cancel = texts.commonCancel(),
                            .confirm = texts.commonDelete(),
                            .confirmColor = kDeleteConfirmColor};
    QCoro::Task<std::optional<bool>> asking = askQuestion(context, std::move(question));
    const std::optional<bool> answer = co_await asking;
    // Only an explicit yes counts: an unanswered question gives an empty optional, which compares
    // unequal to true and so yields false.
    co_return answer == true;
}

} // namespace kivoru
