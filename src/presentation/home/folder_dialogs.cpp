#include "presentation/home/folder_dialogs.h"

#include "data/providers/repository_providers.h"
#include "data/providers/settings_providers.h"
#include "domain/repositories/board_repository.h"
#include "domain/script_detector.h"
#include "presentation/home/board_card.h"
#include "presentation/home/collection_color_choices.h"
#include "presentation/home/collection_geometry.h"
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

#include <algorithm>
#include <functional>
#include <memory>

namespace kivoru {

namespace {

// One candidate: check box, name over the holding folder's name, preview at the end. A tap
// anywhere on the row flips the check box.
class AddBoardsRow : public QWidget {
public:
    AddBoardsRow(const QString &boardId, QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("add-board-") + boardId);
        setCursor(Qt::PointingHandCursor);
        m_check = new QCheckBox(this);
        m_check->setObjectName(QStringLiteral("check"));
    }
    QCheckBox *check() const { return m_check; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_check->toggle();
    }

private:
    QCheckBox *m_check;
};

} // namespace

QCoro::Task<std::optional<FolderDetails>> showFolderDetails(QWidget *context, AppLanguage language,
                                                            BoardEntityPtr folder)
{
    const AppTheme theme = themeOf(context);
    const AppLocalizations &texts = l10nFor(language);
    auto barrier = std::make_shared<QPointer<DialogBarrier>>();
    auto color = std::make_shared<QString>(folder && folder->folderColor ? *folder->folderColor
                                                                         : collectionColors().front().hex);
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
    field->setMaxLength(kFolderNameMaxLength);
    field->setText(folder ? folder->name : QString());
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
    auto choices = std::make_shared<QPointer<CollectionColorChoices>>();
    // Picking a colour shows the choices anew with it marked.
    auto showChoices = std::make_shared<std::function<void()>>();
    *showChoices = [body, fields, choices, color, language, weak = std::weak_ptr(showChoices)] {
        int at = fields->count();
        if (*choices) {
            at = fields->indexOf(*choices);
            (*choices)->deleteLater();
            fields->removeWidget(*choices);
        }
        auto *shown = new CollectionColorChoices(*color, false, language, body);
        shown->setObjectName(QStringLiteral("folder-color"));
        QObject::connect(
            shown, &CollectionColorChoices::colorChosen, body,
            [color, weak](const std::optional<QString> &chosen) {
                if (!chosen)
                    return;
                *color = *chosen;
                if (auto again = weak.lock())
                    (*again)();
            },
            Qt::QueuedConnection);
        fields->insertWidget(at, shown);
        *choices = shown;
    };
    (*showChoices)();
    auto *scroll = new QScrollArea(content);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(body);
    scroll->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    column->addWidget(scroll);
    column->addSpacing(24);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch(1);
    QPushButton *cancel = namedButton(ButtonVariant::text, QStringLiteral("cancel"), texts.commonCancel(), content);
    QObject::connect(cancel, &QPushButton::clicked, content, [barrier] { finishDialog(barrier, QVariant()); });
    QPushButton *save = namedButton(ButtonVariant::filled, QStringLiteral("save"), texts.commonSave(), content);
    const auto answer = [barrier, field, color] {
        const QString name = field->text().trimmed();
        if (!name.isEmpty())
            finishDialog(barrier, QStringList{name, *color});
    };
    QObject::connect(save, &QPushButton::clicked, content, answer);
    QObject::connect(field, &QLineEdit::returnPressed, content, answer);
    const auto nameChanged = [save, counter, followScript](const QString &text) {
        followScript(text);
        save->setEnabled(!text.trimmed().isEmpty());
        counter->setText(QStringLiteral("%1/%2").arg(text.size()).arg(kFolderNameMaxLength));
    };
    nameChanged(field->text());
    QObject::connect(field, &QLineEdit::textChanged, content, nameChanged);
    actions->addWidget(cancel);
    actions->addWidget(save);
    column->addLayout(actions);
    *barrier =
        DialogBarrier::open(context, content, {.maxWidth = 460, .inset = 24, .radius = theme.dialog.cornerRadius});
    field->setFocus();
    const QVariant value = co_await dialogResult(barrier);
    if (!value.isValid())
        co_return std::nullopt;
    const QStringList pair = value.toStringList();
    co_return FolderDetails{.name = pair.value(0), .color = pair.value(1)};
}

std::vector<BoardEntityPtr> addBoardsCandidates(const BoardEntity &folder, const std::vector<BoardEntityPtr> &boards)
{
    std::vector<BoardEntityPtr> candidates;
    for (const BoardEntityPtr &board : boards) {
        if (board && !board->isFolder && !board->isLocked && board->folderId != folder.id)
            candidates.push_back(board);
    }
    return candidates;
}

AddBoardsToFolderDialog::AddBoardsToFolderDialog(ProviderContainer &container, BoardEntityPtr folder,
                                                 std::vector<BoardEntityPtr> boards, QWidget *parent)
    : QWidget(parent), m_folder(std::move(folder)), m_candidates(addBoardsCandidates(*m_folder, boards))
{
    setObjectName(QStringLiteral("add-boards-dialog"));
    const AppTheme theme = themeOf(parent);
    m_language = container.read(appLanguageProvider);
    const AppLocalizations &texts = l10nFor(m_language);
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
        connect(row->check(), &QCheckBox::toggled, this,
                [this, id = board->id](bool ticked) { setTicked(id, ticked); });
        rowsLayout->addWidget(row);
        m_rows[board->id] = row;
    }
    rowsLayout->addStretch(1);
    scroll->setWidget(rows);
    column->addWidget(scroll, 1);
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
    m_confirm = namedButton(ButtonVariant::filled, QStringLiteral("add"), QString(), this);
    m_confirm->setIcon(homeToolIcon(QStringLiteral("add"), toQColor(colors(parent).onPrimary), 20));
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        if (!m_selected.isEmpty())
            emit confirmed(m_selected);
    });
    actions->addWidget(cancel);
    actions->addWidget(m_confirm);
    column->addLayout(actions);
    applyQuery(QString());
    refreshConfirm();
}

AddBoardsToFolderDialog::~AddBoardsToFolderDialog() = default;

QStringList AddBoardsToFolderDialog::shownIds() const
{
    QStringList ids;
    for (const BoardEntityPtr &board : m_candidates) {
        if (!m_rows.at(board->id)->isHidden())
            ids << board->id;
    }
    return ids;
}

void AddBoardsToFolderDialog::setTicked(const QString &boardId, bool ticked)
{
    if (ticked && !m_selected.contains(boardId))
        m_selected << boardId;
    else if (!ticked)
        m_selected.removeAll(boardId);
    refreshConfirm();
}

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

void AddBoardsToFolderDialog::refreshConfirm()
{
    const AppLocalizations &texts = l10nFor(m_language);
    m_confirm->setText(texts.homeBoardSheetConfirm(texts.folderAddBoards(), QString::number(m_selected.size())));
    m_confirm->setEnabled(!m_selected.isEmpty());
}

QCoro::Task<> showAddBoardsToFolder(QWidget *context, ProviderContainer &container, BoardEntityPtr folder,
                                    std::vector<BoardEntityPtr> boards)
{
    if (!context || !folder)
        co_return;
    QPointer<QWidget> shownOver(context);
    std::shared_ptr<BoardRepository> repository = container.read(boardRepositoryProvider);
    const QString folderId = folder->id;
    auto barrier = std::make_shared<QPointer<DialogBarrier>>();
    auto *dialog = new AddBoardsToFolderDialog(container, std::move(folder), std::move(boards), context);
    QObject::connect(dialog, &AddBoardsToFolderDialog::cancelled, dialog,
                     [barrier] { finishDialog(barrier, QVariant()); });
    QObject::connect(dialog, &AddBoardsToFolderDialog::confirmed, dialog,
                     [barrier](const QStringList &ids) { finishDialog(barrier, ids); });
    const QWidget *window = context->window();
    dialog->setMaximumWidth(720);
    dialog->setFixedHeight(std::min(int(0.6 * window->height()), 600));
    *barrier = DialogBarrier::open(
        context, dialog, {.maxWidth = 720 + 2 * 24, .inset = 24, .radius = themeOf(context).dialog.cornerRadius});
    const QVariant value = co_await dialogResult(barrier);
    const QStringList ids = value.toStringList();
    if (ids.isEmpty() || !shownOver)
        co_return;
    QCoro::Task<> moving = repository->moveBoardsToFolder(std::vector<QString>(ids.begin(), ids.end()), folderId);
    co_await moving;
}

} // namespace kivoru
