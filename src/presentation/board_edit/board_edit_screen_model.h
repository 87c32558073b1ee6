#pragma once

// What the board editor shows and does, without any view: the board and its tiles followed
// through the provider container, the look and settings the grid needs, the editor's shared
// state (multi-select, selection count, batch panel, workspace save) and leaving the editor:
// outside a workspace a push is requested and the board page opens; inside one the workspace is
// synchronised first, and a failed sync asks the view for the "Save failed" dialog. The view
// connects to its signals and renders; tests use it with no widget at all. It also fills the
// dynamic row from the AI row generator and stores the row's switch and colour.

#include "core/theme/argb.h"
#include "domain/board_entity.h"
#include "domain/services/undo_redo_service.h"
#include "domain/tile_entity.h"
#include "domain/user_settings.h"
#include "platform/completion.h"
#include "platform/provider_container.h"
#include "presentation/board/board_providers.h"
#include "presentation/board_edit/batch_edit.h"
#include "presentation/board_edit/board_edit_look.h"
#include "presentation/navigation/route_arguments.h"
#include "presentation/tile_edit/multi_add_result.h"
#include "presentation/tiles/tile_renderable.h"
#include "presentation/widgets/app_toast.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kivoru {

class BoardEditScreenModel : public QObject {
    Q_OBJECT
public:
    // What the page shows for the board's record.
    enum class PageKind { loading, failed, notFound, editor };
    // What the grid area shows for the tile list.
    enum class TilesKind { loading, failed, ready };
    // The person's answer to the "Save failed" dialog.
    enum class SaveFailedAnswer { leave, retry, dismissed };

    BoardEditScreenModel(ProviderContainer &container, BoardEditScreenArguments arguments, QObject *parent = nullptr);
    ~BoardEditScreenModel() override;

    ProviderContainer &container() const { return m_container; }
    const BoardEditScreenArguments &arguments() const { return m_arguments; }
    const QString &boardId() const { return m_arguments.boardId; }
    // The board is edited inside a patient's workspace.
    bool isWorkspace() const { return m_arguments.workspace.has_value(); }

    // --- The board and its tiles -------------------------------------------------------------
    PageKind pageKind() const;
    // The failed board stream's error text (empty unless the page failed).
    QString boardErrorText() const;
    // The board's record while there is one, else null.
    BoardEntityPtr board() const;
    TilesKind tilesKind() const;
    // The failed tile stream's error text (empty unless the tiles failed).
    QString tilesErrorText() const;
    // The tile list, empty while it has no value.
    BoardTiles tiles() const;

    // --- Look and settings -------------------------------------------------------------------
    // Derived from the board (none without one) and the high-contrast switch.
    std::optional<BoardEditLook> look() const;
    bool highContrast() const;
    bool adultMode() const;
    TileStyle tileStyle() const;
    UserSettingsPtr settings() const;
    // The settings' tileSpacingScale and pictogramScale, 1.0 while the settings have no value.
    double tileSpacingScale() const;
    double pictogramScale() const;
    bool magnifierOn() const;
    DynamicRowState band() const;
    // What decides whether a tile lays out a picture.
    RenderablePictureInputs renderInputs() const;

    // --- The editor's shared state ------------------------------------------------------------
    bool multiSelect() const { return m_multiSelect; }
    int selectionCount() const { return m_selectionCount; }
    bool batchPanelOpen() const { return m_batchPanelOpen; }
    const QSet<QString> &batchChangedFields() const { return m_batchChangedFields; }
    const TileBatchValues &batchValues() const { return m_batchValues; }
    // A batch save runs.
    bool batchSaving() const { return m_batchSaving; }
    bool savingWorkspace() const { return m_savingWorkspace; }

    // --- Locations -----------------------------------------------------------------------------
    // "/manage-patients/<workspace>", with "?email=<counterpart e-mail>" when the board names a
    // non-empty one; both encoded. Empty outside a workspace.
    QString workspaceRoute() const;
    // "/board/<id>?workspace=<workspace>", the board as the patient sees it. Empty outside a
    // workspace.
    QString previewRoute() const;

    // --- What the person asks -----------------------------------------------------------------
    // The Save button and the back gesture: the workspace save inside a workspace, else
    // exitNormal.
    void leave();
    // Requests a push of the board without waiting for it and opens the board's page.
    void exitNormal();
    // Synchronises the workspace and returns to it; a failure asks for the "Save failed"
    // dialog. Does nothing while a save runs.
    void saveWorkspace();
    // Opens the board as the patient sees it (inside a workspace only).
    void openPreview();
    void toggleMagnifier();
    // The view's answer to saveFailedDialogRequested.
    void answerSaveFailed(SaveFailedAnswer answer);

    // The grid reports multi-select mode starting or ending, and the number of selected tiles.
    void onMultiSelectChanged(bool on);
    void onSelectionCountChanged(int count);
    // Leaves multi-select mode (the toolbar's cancel).
    void exitMultiSelect();

    // --- Batch edit ----------------------------------------------------------------------------
    // Opens the batch panel over the selection with no key changed, its values seeded from the
    // first grid tile (in grid order) that is selected; nothing while a save runs.
    void openBatchEditPanel(const std::vector<QString> &selectedIds);
    // A change made in the panel: `set` changes the values and `keys` become changed.
    void changeBatch(const QSet<QString> &keys, const std::function<void(TileBatchValues &)> &set);
    // Cancel: closes the panel; the selection stays.
    void cancelBatchEdit();
    // Save: writes every changed key to each selected tile still on the grid, with one
    // "moveTiles" entry, in one unit of work; then closes the panel and ends multi-select. No
    // change writes nothing. A failed store emits changeNotSaved and keeps the panel open.
    void saveBatchEdit(const std::vector<QString> &selectedIds);

    // --- Dragging ------------------------------------------------------------------------------
    // Stores tiles moved on the grid together with their one "moveTiles" entry; when that fails
    // nothing is stored and changeNotSaved is emitted.
    void moveTiles(std::vector<TileEntity> before, std::vector<TileEntity> after);
    // Writes the first-cell layout of the board's tiles in one transaction, without a history
    // entry. Nothing on a board protected from content edits.
    void storeFirstCellLayout(std::vector<TileEntity> tiles);
    // A two-finger swipe: undoes or redoes the board's history without waiting and reports it.
    void undoBySwipe();
    void redoBySwipe();

    // --- The dynamic row -----------------------------------------------------------------------
    // Fills the dynamic row with words the AI generator finds for the topic `prompt` (one per
    // board column) and says how it went with a toast. Refused while a generation runs; without
    // a generator only the "service unavailable" toast; nothing while the board is not loaded.
    // A failure keeps the row's tiles as they were.
    void generateDynamicRow(QString prompt);
    // Switches the board's dynamic row on or off with its one "updateBoard" entry, then shows or
    // hides the row (its tiles stay) and reports "dynamic_row_toggled". Refused while a
    // generation runs; a store that fails emits changeNotSaved and changes nothing else.
    void toggleDynamicRow();
    // Stores the row's background colour with its one "updateBoard" entry; nothing when the
    // board has that colour already. A store that fails emits changeNotSaved.
    void setDynamicRowColor(QString hex);
    // Empties the row (nothing stored, no entry); refused while a generation runs.
    void clearDynamicRow();

    // Lays the board's tiles out again with the board organizer: every tile it hands back is
    // written, with one "aiBulkEdit" entry, in one unit of work, then the success toast. An empty
    // board does nothing; an organized one asks for the help bubble (alreadyOrganized).
    void organizeBoard();
    // --- Adding many tiles -------------------------------------------------------------------
    // Stores what the multi-add flow handed back: the grid's new size, the deletions and the new
    // tiles in one unit of work with one "multiAdd" entry, reports "multi_add_completed" and
    // says how many tiles were added. A result without tiles and without deletions only says
    // that nothing was picked; a store that fails emits changeNotSaved and nothing else.
    void applyMultiAdd(MultiAddResult result);

    // A generation runs.
    bool generatingDynamicRow() const { return m_generatingDynamicRow; }
    // The running generation's progress line ("Creating: " and the latest word, in the
    // interface language); none before its first word and when no generation runs.
    std::optional<QString> dynamicRowProgress() const { return m_dynamicRowProgress; }

    // --- The edit history ----------------------------------------------------------------------
    // Whether the board's history can be undone or redone; both false until the history
    // reported its state.
    UndoRedoState undoRedoState() const;
    // The toolbar's undo and redo: runs the step, then reports "undo_triggered" or
    // "redo_triggered" whatever came of it. A step that throws is logged and emits
    // undoRedoFailed; a declined step (busy, nothing to do) says nothing.
    void undo();
    void redo();

    // Ends every listener and every pending answer; nothing is emitted afterwards. Run by the
    // destructor too.
    void dispose();

signals:
    // The board's record changed (value, failure, missing).
    void boardChanged();
    void tilesChanged();
    // Settings, look, band, magnifier or picture rules changed.
    void lookChanged();
    void savingChanged(bool saving);
    // multiSelect, selectionCount or the batch panel (open, values, changed keys) changed.
    void selectionChanged();
    // Requests for the view.
    void locationRequested(const QString &location);
    // Show the "Save failed" dialog, then call answerSaveFailed. Without a view connected the
    // dialog counts as dismissed.
    void saveFailedDialogRequested();
    // An editor change could not be stored: the view shows the stored state and says so.
    void changeNotSaved();
    // undoRedoState() changed.
    void undoRedoStateChanged();
    // An undo or redo failed; nothing of it was stored.
    void undoRedoFailed();
    // generatingDynamicRow() or dynamicRowProgress() changed.
    void dynamicRowGenerationChanged();
    // Show a toast with the message for `duration`.
    void toastRequested(QString message, ToastType type, std::chrono::milliseconds duration);
    // organizeBoard found the board organized already: the view shows the help bubble.
    void alreadyOrganized();

private:
    void listenToProviders();
    void waitForIdMap();
    void requestLocation(const QString &location);
    void onWorkspaceSynced(bool succeeded);
    void onSaveFailedAnswer(SaveFailedAnswer answer);
    void endMultiSelect();
    void runHistoryStep(bool redo);
    void onDynamicRowWord(const QString &word);
    void endDynamicRowGeneration();
    void requestToast(const QString &message, ToastType type,
                      std::chrono::milliseconds duration = AppToast::defaultDuration);

    struct PendingAnswer {
        Completion answered;
        SaveFailedAnswer answer = SaveFailedAnswer::dismissed;
    };
    static QCoro::Task<SaveFailedAnswer> answerOf(std::shared_ptr<PendingAnswer> pending);

    ProviderContainer &m_container;
    BoardEditScreenArguments m_arguments;
    std::vector<ProviderSubscription> m_subscriptions;
    std::shared_ptr<PendingAnswer> m_pendingAnswer;
    QString m_saveTarget;
    QSet<QString> m_batchChangedFields;
    int m_selectionCount = 0;
    bool m_multiSelect = false;
    bool m_batchPanelOpen = false;
    bool m_batchSaving = false;
    TileBatchValues m_batchValues;
    bool m_savingWorkspace = false;
    bool m_idMapReady = false;
    bool m_generatingDynamicRow = false;
    std::optional<QString> m_dynamicRowProgress;
    bool m_disposed = false;
};

} // namespace kivoru
