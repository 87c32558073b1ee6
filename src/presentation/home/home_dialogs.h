#pragma once

// The small dialogs of the home's board actions and developer tools, each drawn in the
// window of its context by DialogBarrier. Objects inside carry names tests look for.

#include "domain/enums.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace kivoru {

class AppLocalizations;

// The confirm button's fill of a question before deleting.
inline const QColor kDeleteConfirmColor(0xEF, 0x53, 0x50);

struct QuestionDialog {
    QString title;
    QString text;
    QString cancel;
    QString confirm;
    // The confirm button's fill; the theme's filled button when invalid.
    QColor confirmColor;
    // Shown red and large above the text (the reset's warning); none when empty.
    QString warning;
};

// true for the confirm button ("confirm"), false for "cancel", none when dismissed.
QCoro::Task<std::optional<bool>> askQuestion(QWidget *context, QuestionDialog dialog);

// A naming dialog: the title ("title"), a field ("name") preset with `current`, showing `hint`
// while empty and following the script of its text, "cancel" and "save" (Enter saves). The typed
// text on save, none otherwise.
QCoro::Task<std::optional<QString>> askName(QWidget *context, QString title, QString current, QString hint,
                                            const AppLocalizations &texts);
// The rename dialog of a board: askName with "Rename" and the board name's hint.
QCoro::Task<std::optional<QString>> askBoardName(QWidget *context, QString current, AppLanguage language);

// The developer password dialog: a masked field ("password"), "cancel" and "ok". `accepts`
// decides a typed text; a refused one shows "Wrong password" and keeps the dialog open.
// True once accepted; false when cancelled or dismissed.
QCoro::Task<bool> askDeveloperPassword(QWidget *context, std::function<bool(const QString &)> accepts,
                                       AppLanguage language);

} // namespace kivoru
