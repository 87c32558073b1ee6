#pragma once

// The board screen's own texts in the three interface languages.

#include "domain/enums.h"

#include <QString>

class QWidget;

namespace kivoru {

enum class BoardScreenText {
    boardDeleted,
    considerUpdatingNavigation,
    back,
    boardLoadFailed,
    tilesLoadFailed,
    viewOnly,
    copyToMyBoards,
    copyFailed,
    noBoardsCopied,
    editLockedHelp,
    copyBoardTitle,
    cancel,
    copy,
};

QString boardScreenText(BoardScreenText text, AppLanguage language);
// "Board copied to your boards" for one, else the count's form.
QString boardsCopiedText(int count, AppLanguage language);
// The question of the copy confirmation, the name between the language's quotes.
QString copyBoardQuestion(const QString &boardName, AppLanguage language);
// The language of the widget's localisation scope (Hebrew outside every scope).
AppLanguage boardScreenLanguageOf(const QWidget *context);

} // namespace kivoru
