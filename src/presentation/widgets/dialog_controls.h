#pragma once

// Small builders shared by the dialogs: labels in a text style, buttons of the app's variants,
// and closing and awaiting a dialog through a handle that may outlive it.

#include "presentation/theme/app_style.h"
#include "presentation/widgets/dialog_barrier.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariant>

#include <memory>

class QBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QWidget;

namespace kivoru {

QLabel *centredLabel(const TextStyleSpec &style, QWidget *parent);
// A label with the text, wrapping its lines.
QLabel *wrappedLabel(const QString &text, const TextStyleSpec &style, QWidget *parent);
QPushButton *variantButton(ButtonVariant variant, QWidget *parent);
// A button of that variant with an object name (what tests find it by) and its text.
QPushButton *namedButton(ButtonVariant variant, const QString &name, const QString &text, QWidget *parent);

// A frameless, vertically scrolling area around `content` that asks for the content's whole
// height at its width, so a dialog shows it all unless the window is too short.
QScrollArea *contentScrollArea(QWidget *content, QWidget *parent);

// A dialog's barrier as its buttons hold it: it may be gone (its window closed) when they act.
using DialogHandle = std::shared_ptr<QPointer<DialogBarrier>>;
// Closes the dialog with `value`, when it is still open.
void finishDialog(const DialogHandle &dialog, QVariant value);
// Adds to `column` the dialog's action row at the end edge: a text button "cancel" that closes
// the dialog with `cancelled`, then a filled button named `confirmName`, which is returned for
// the caller to connect.
QPushButton *addDialogActions(QBoxLayout *column, QWidget *parent, const DialogHandle &dialog,
                              const QString &cancelText, const QString &confirmName, const QString &confirmText,
                              QVariant cancelled = {});
// The dialog's result; no result when it is already gone.
QCoro::Task<QVariant> dialogResult(const DialogHandle &dialog);

} // namespace kivoru
