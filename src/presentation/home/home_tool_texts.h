#pragma once

// The texts of the board card menus, the selection bar and the developer tools, in the three
// interface languages. Counted texts with plural rules come from AppLocalizations.

#include "domain/enums.h"

#include <QString>

namespace kivoru {

enum class HomeToolText {
    openBoard,
    rename,
    setOpeningBoard,
    removeOpeningBoard,
    openingBoardSet,
    openingBoardRemoved,
    duplicate,
    sendToPatients,
    exportJson,
    deleteAction,
    duplicateToMyBoards,
    duplicatedToYourBoards,
    boardSettings,
    deleteBoardTitle,
    cancel,
    boardName,
    save,
    copySuffix,
    selectBoards,
    selectAll,
    clearSelection,
    deleteBoardsTitle,
    developerMode,
    password,
    ok,
    wrongPassword,
    developerModeOn,
    developerModeOff,
    exportAll,
    builtinBoards,
    log,
    resetDatabase,
    builtinBoardsUpdated,
    fullReset,
    resetWarning,
    resetDetails,
    resetConfirm,
    resetDone,
    resetFailed,
    exportFailed,
    saveFailed,
    boardGone,
    actionFailed,
    saveExportTitle,
    logTitle,
    copyAll,
    clearLog,
    noEntries,
    copied,
    close,
    multiSelect,
    multiSelectTooltip,
};

QString homeToolText(HomeToolText text, AppLanguage language);
// "<n> selected" in the language.
QString selectedCountText(int count, AppLanguage language);
// The question of the single-board delete: Delete "<name>"?
QString deleteBoardQuestion(const QString &name, AppLanguage language);
// "Error log (<n>)".
QString logTitleText(int count, AppLanguage language);

} // namespace kivoru
