/*
 * Translates a board's tile words and name into a chosen language and stores the result through
 * the undo history. translate() takes a snapshot of the board, tiles and services into a
 * TranslationRun, opens a modal progress dialog and starts runBoardTranslation(). The coroutine
 * works only on that snapshot, so it does not touch the section while suspended. Its outcome comes
 * back to finish(), which unlocks the controls and shows a toast. m_translating allows one run at
 * a time for each section.
 */
#include "presentation/board_settings/translate_board_section.h"

#include "data/providers/repository_providers.h"
#include "data/providers/service_providers.h"
#include "data/providers/settings_providers.h"
#include "data/services/debug_log_service.h"
#include "domain/repositories/board_repository.h"
#include "domain/repositories/tile_repository.h"
#include "domain/services/board_translation_service.h"
#include "domain/services/undo_redo_service.h"
#include "platform/owned_task.h"
#include "presentation/board/board_providers.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/app_icons.h"
#include "presentation/widgets/app_toast.h"
#include "presentation/widgets/dialog_barrier.h"
#include "presentation/widgets/language_rebuild.h"
#include "presentation/widgets/progress_ring.h"
#include "presentation/widgets/settings_heading.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kivoru {

namespace {

// The order is the order of the entries in the list: build() fills it from here, the activated
// handler indexes into it, and translationLanguageIndex() must return matching positions.
constexpr AppLanguage kTranslationLanguages[] = {AppLanguage::he, AppLanguage::ar, AppLanguage::en};

// A language other than he and ar lands on index 2, so a language added to the array needs its own
// case here.
int translationLanguageIndex(AppLanguage language)
{
    return language == AppLanguage::he ? 0 : language == AppLanguage::ar ? 1 : 2;
}

// The modal progress of a translation: a ring over its message.
class TranslateProgressDialog : public QWidget {
public:
    explicit TranslateProgressDialog(const QString &message, QWidget *parent = nullptr) : QWidget(parent)
    {
        setObjectName(QStringLiteral("translateProgress"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(16);
        layout->addWidget(new ProgressRing(44, 3, toQColor(colors(this).primary), this), 0, Qt::AlignHCenter);
        auto *text = new QLabel(message, this);
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        layout->addWidget(text);
    }
};

// Everything a run needs, held by value or shared ownership, so that the run can go on after the
// section is destroyed.
struct TranslationRun {
    std::shared_ptr<BoardTranslationService> translation;
    std::shared_ptr<UndoRedoService> history;
    std::shared_ptr<TileRepository> tiles;
    std::shared_ptr<BoardRepository> boards;
    BoardEntity board;
    std::vector<TileEntityPtr> boardTiles;
    QString targetCode;
    // Becomes null by itself if the dialog is destroyed first, for example together with its
    // window; closeTranslationDialog() tests for that.
    QPointer<DialogBarrier> dialog;
};

// failed covers both a failed translation and a failed store; untranslated has a meaning only when
// failed is false.
struct TranslationOutcome {
    bool failed = false;
    int untranslated = 0;
};

void closeTranslationDialog(const QPointer<DialogBarrier> &dialog)
{
    if (dialog)
        dialog->finish();
}

// Translates and stores; never throws. The dialog closes once the service has answered,
// whether or not the section is still there.
QCoro::Task<TranslationOutcome> runBoardTranslation(TranslationRun run)
{
    // The inputs are built from the tiles as loaded at the click, and each carries its tile id, by
    // which the answers are matched again below.
    std::vector<TileTranslationInput> inputs;
    inputs.reserve(run.boardTiles.size());
    for (const TileEntityPtr &tile : run.boardTiles)
        inputs.push_back({.tileId = tile->id,
                          .word = tile->wordHebrew,
                          .categoryName = enumName(tile->wordCategory),
                          .kivoruId = tile->kivoruId,
                          .arasaacId = tile->arasaacId,
                          .imagePath = tile->imagePath});
    // Declared outside the try block because the storing step below still needs it.
    BoardTranslationResult result;
    try {
        // Thrown inside the try block so that a missing service takes the same path as a failed
        // call: dialog closed, error logged, failure returned.
        if (!run.translation)
            throw std::runtime_error("no translation service");
        result = co_await run.translation->translateBoard(run.board.name, run.targetCode, std::move(inputs));
    } catch (...) {
        closeTranslationDialog(run.dialog);
        DebugLogService::shared().log(QStringLiteral("[BoardTranslation] Translation failed"), std::current_exception(),
                                      QStringLiteral("warn"));
        co_return TranslationOutcome{.failed = true};
    }
    closeTranslationDialog(run.dialog);
    // An answer without content counts as a failure, so no history entry is requested for it.
    if (result.isEmpty())
        co_return TranslationOutcome{.failed = true};

    // A second try block, since the dialog is already closed by now and a failure here is logged
    // as a storing problem.
    try {
        if (!run.history || !run.tiles || !run.boards)
            throw std::runtime_error("no store");
        // The rows as stored now are the entry's before side and the base of each write.
        const std::vector<TileEntityPtr> stored = co_await run.tiles->getTilesForBoard(run.board.id);
        // The two lists stay parallel: before[i] and after[i] are the same tile, so an update is
        // either added to both or skipped.
        std::vector<TileEntity> before;
        std::vector<TileEntity> after;
        for (const TileTranslationUpdate &update : result.updates) {
            const auto known = std::find_if(run.boardTiles.begin(), run.boardTiles.end(),
                                            [&](const TileEntityPtr &tile) { return tile->id == update.tileId; });
            const auto row = std::find_if(stored.begin(), stored.end(),
                                          [&](const TileEntityPtr &tile) { return tile->id == update.tileId; });
            // An update is dropped when its id was not among the tiles sent, or when the tile has
            // been deleted while the service was working.
            if (known == run.boardTiles.end() || row == stored.end())
                continue;
            // The first update for a tile wins. With two updates for the same id, the second would
            // otherwise add another before and after pair for one row.
            if (std::any_of(after.begin(), after.end(), [&](const TileEntity &t) { return t.id == update.tileId; }))
                continue;
            before.push_back(**row);
            // Starting from the stored row keeps edits made to other fields during the
            // translation; only the word and its nikud text are replaced.
            TileEntity translated = **row;
            translated.wordHebrew = update.newWord;
            translated.nikudText = update.nikudText;
            after.push_back(std::move(translated));
        }
        std::optional<BoardEntity> boardBefore;
        std::optional<BoardEntity> boardAfter;
        // With a missing or blank name both board sides stay empty, and only tile changes are
        // passed on.
        if (result.translatedBoardName && !result.translatedBoardName->trimmed().isEmpty()) {
            // Read again for the same reason as the tiles: the copy in the run may be older than
            // what is stored. A board that no longer exists is left out.
            const BoardEntityPtr current = co_await run.boards->getBoardById(run.board.id);
            if (current) {
                boardBefore = *current;
                boardAfter = current->copyWith({.name = *result.translatedBoardName});
            }
        }
        // Tiles and board name go to the history in one call, with their before sides, rather than
        // as separate edits.
        co_await run.history->storeAiBulkEdit(run.board.id, std::move(before), std::move(after), std::move(boardBefore),
                                              std::move(boardAfter));
    } catch (...) {
        DebugLogService::shared().log(QStringLiteral("[BoardTranslation] Translation not stored"),
                                      std::current_exception(), QStringLiteral("warn"));
        co_return TranslationOutcome{.failed = true};
    }
    co_return TranslationOutcome{.untranslated = result.untranslatedCount};
}

} // namespace

TranslateBoardSection::TranslateBoardSection(ProviderContainer &container, QString boardId, QWidget *parent)
    : QWidget(parent), m_container(container), m_boardId(std::move(boardId))
{
    setObjectName(QStringLiteral("translateBoardSection"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Created before build(), which marks it as built. Unlike the subscriptions below, build()
    // needs no follow-up call, since it ends with showState().
    m_language = new LanguageRebuild(this, [this] { build(); });
    build();
    m_languageSub = m_container.listen(appLanguageProvider, [this](const auto &, const auto &) { showState(); });
    // Kept open so that a run finds the board and its tiles loaded.
    m_boardSub = m_container.listen(boardProvider(m_boardId), [](const auto &, const auto &) {});
    m_tilesSub = m_container.listen(boardTilesProvider(m_boardId), [](const auto &, const auto &) {});
}

// Keeps a copy as a fallback: translate() uses it only when the board provider has no board to
// give.
void TranslateBoardSection::showBoard(const BoardEntity &board)
{
    m_board = board;
}

// Until the user picks a language, the target follows the app language, also when that changes;
// after a pick, m_targetLanguage wins.
AppLanguage TranslateBoardSection::targetLanguage() const
{
    return m_targetLanguage.value_or(m_container.read(appLanguageProvider));
}

// Creates all widgets anew on a language change. The picked language and the running state live in
// members, so showState() can restore both on the new widgets.
void TranslateBoardSection::build()
{
    auto *column = static_cast<QVBoxLayout *>(layout());
    deleteLayoutItems(column);
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    m_language->markBuilt();
    m_heading = new SettingsHeading(texts.boardSettingsTranslateBoard(), texts.boardSettingsTranslateHelp(),
                                    themeOf(this).text.titleLarge, std::nullopt, this);
    column->addWidget(m_heading);
    column->addSpacing(8);

    auto *label = new QLabel(texts.boardSettingsTargetLanguage(), this);
    column->addWidget(label);
    column->addSpacing(4);
    m_list = new QComboBox(this);
    m_list->setObjectName(QStringLiteral("translationLanguage"));
    m_list->setAccessibleName(texts.boardSettingsTargetLanguage());
    // Every language by its own name, whatever the interface language.
    for (const AppLanguage language : kTranslationLanguages)
        m_list->addItem(l10nFor(language).languageName());
    label->setBuddy(m_list);
    column->addWidget(m_list);
    // activated is emitted for a user's choice only, not for setCurrentIndex(), so showState() can
    // move the selection without turning the app language into a fixed pick.
    connect(m_list, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < static_cast<int>(std::size(kTranslationLanguages)))
            m_targetLanguage = kTranslationLanguages[index];
    });
    column->addSpacing(12);

    m_button = new QPushButton(texts.boardSettingsTranslateBoard(), this);
    m_button->setObjectName(QStringLiteral("translateBoardButton"));
    AppStyle::setButtonVariant(m_button, ButtonVariant::outlined);
    m_button->setIcon(appIcon(AppIcon::translate, toQColor(colors(this).primary), 20));
    column->addWidget(m_button, 0, Qt::AlignLeading);
    connect(m_button, &QPushButton::clicked, this, [this] { translate(); });
    showState();
}

// Safe to repeat: it derives the selection and the enabled state from the members and changes
// neither of them.
void TranslateBoardSection::showState()
{
    m_list->setCurrentIndex(translationLanguageIndex(targetLanguage()));
    m_list->setEnabled(!m_translating);
    m_button->setEnabled(!m_translating);
}

void TranslateBoardSection::translate()
{
    if (m_translating)
        return;
    TranslationRun run;
    // A board still loading or failed gives null here; then the copy from showBoard() is used, and
    // with neither the method returns before anything is locked.
    const BoardEntityPtr live = m_container.read(boardProvider(m_boardId)).valueOr(nullptr);
    if (live)
        run.board = *live;
    else if (m_board)
        run.board = *m_board;
    else
        return;
    // Tiles that are not loaded give an empty list, and the run then sends the board name alone.
    run.boardTiles = m_container.read(boardTilesProvider(m_boardId)).valueOr({});
    run.targetCode = appLanguageCode(targetLanguage());
    run.translation = m_container.read(boardTranslationServiceProvider);
    run.history = m_container.read(undoRedoServiceProvider);
    run.tiles = m_container.read(tileRepositoryProvider);
    run.boards = m_container.read(boardRepositoryProvider);

    // Set before the run starts, because finish() is what clears it, and only after the early
    // returns, which would otherwise leave the controls disabled.
    m_translating = true;
    showState();
    DialogBarrier::Options options;
    options.dismissible = false;
    options.maxWidth = 360;
    // Opened over the whole window rather than this section, and stored in the run before the run
    // is moved into the coroutine, which closes it.
    run.dialog = DialogBarrier::open(
        window(), new TranslateProgressDialog(l10nOr(this, AppLanguage::he).boardSettingsTranslating()), options);
    continueWith(runBoardTranslation(std::move(run)), this,
                 [this](TranslationOutcome outcome) { finish(outcome.failed, outcome.untranslated); });
}

// Reached for failures too, since the coroutine turns its exceptions into an outcome. With 3
// untranslated words the toast is informational and names the 3; with 0 it reports success.
void TranslateBoardSection::finish(bool failed, int untranslated)
{
    m_translating = false;
    showState();
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    if (failed)
        AppToast::show(this, texts.boardSettingsTranslationFailed(), ToastType::error);
    else if (untranslated == 0)
        AppToast::show(this, texts.boardSettingsTranslated(), ToastType::success);
    else
        AppToast::show(this, texts.boardSettingsTranslatedPartly(QString::number(untranslated)), ToastType::info);
}

} // namespace kivoru
