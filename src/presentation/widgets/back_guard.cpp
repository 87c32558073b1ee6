/*
 * Turns Escape, the platform back key and the mouse's back button into either a signal to the
 * screen or an exit question. Both event handlers feed handleBack(), which emits backRequested or
 * goes on to confirmExit(). That path awaits the coroutine showExitQuestion(), then asks guided
 * mode for its current state before closing anything. m_confirming spans the wait for the answer,
 * so repeated back attempts do not stack questions.
 */
#include "presentation/widgets/back_guard.h"

#include "data/services/guided_mode_service.h"
#include "platform/owned_task.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/dialog_barrier.h"
#include "presentation/widgets/dialog_controls.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace kivoru {

// The coroutine runs at once up to its first wait, so `opened` is filled before the caller gets
// the task back and is not used after that.
QCoro::Task<bool> showExitQuestion(QWidget *context, QPointer<DialogBarrier> *opened)
{
    const AppTheme theme = themeOf(context);
    const AppLocalizations &texts = l10nOr(context, AppLanguage::en);
    // The buttons are wired before the dialog exists, so their handlers share this slot, which is
    // filled once the dialog opens. The slot empties itself when the dialog is destroyed, and a
    // click then does nothing.
    auto barrier = std::make_shared<QPointer<DialogBarrier>>();
    const auto close = [barrier](bool result) {
        if (*barrier)
            (*barrier)->finish(result);
    };
    auto *content = new QWidget(context);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *title = new QLabel(texts.exitAppQuestion(), content);
    title->setObjectName(QStringLiteral("exitTitle"));
    title->setWordWrap(true);
    AppStyle::setTextStyle(title, theme.dialogTitle);
    column->addWidget(title);
    column->addSpacing(24);
    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch(1);
    auto *cancel = variantButton(ButtonVariant::text, content);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setText(texts.commonCancel());
    QObject::connect(cancel, &QPushButton::clicked, content, [close] { close(false); });
    auto *exit = variantButton(ButtonVariant::filled, content);
    exit->setObjectName(QStringLiteral("exit"));
    exit->setText(texts.exitAppConfirm());
    QObject::connect(exit, &QPushButton::clicked, content, [close] { close(true); });
    actions->addWidget(cancel);
    actions->addWidget(exit);
    column->addLayout(actions);
    *barrier =
        DialogBarrier::open(context, content, {.maxWidth = 400, .inset = 24, .radius = theme.dialog.cornerRadius});
    if (opened)
        *opened = *barrier;
    QPointer<DialogBarrier> shown = *barrier;
    if (!shown)
        co_return false;
    QCoro::Task<QVariant> answer = shown->result();
    const QVariant result = co_await answer;
    // A dialog that ends without a value counts as "no", the same as Cancel.
    co_return result.isValid() && result.toBool();
}

BackIntercept::BackIntercept(QWidget *child, QWidget *parent) : QWidget(parent), m_child(child)
{
    setFocusPolicy(Qt::StrongFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child)
        layout->addWidget(child);
}

GuidedModeService &BackIntercept::guidedMode() const
{
    return m_guidedMode ? *m_guidedMode : GuidedModeService::instance();
}

void BackIntercept::handleBack()
{
    if (m_screenHandlesBack) {
        emit backRequested();
        return;
    }
    confirmExit();
}

void BackIntercept::confirmExit()
{
    // This first check reads the remembered state because it must answer at once; the later
    // isActive() call is awaited.
    if (guidedMode().lastKnownActive() || m_confirming)
        return;
    // Set before the call, because showExitQuestion() can finish without waiting when no dialog
    // opens, and the reset below must come after this.
    m_confirming = true;
    continueWith(showExitQuestion(this, &m_dialog), this, [this](bool leave) {
        m_confirming = false;
        m_dialog = nullptr;
        if (!leave)
            return;
        // Guided mode started while the question was open keeps the program open.
        continueWith(guidedMode().isActive(), this, [this](bool active) {
            if (active)
                return;
            if (m_closeApplication)
                m_closeApplication();
            else if (QWidget *top = window())
                top->close();
        });
    });
}

// Qt passes a key up from the focused child when that child ignores it, so a child that uses
// Escape itself keeps it from the guard. Accepting the event stops it from climbing further.
void BackIntercept::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        event->accept();
        handleBack();
        return;
    }
    QWidget::keyPressEvent(event);
}

void BackIntercept::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::BackButton) {
        event->accept();
        handleBack();
        return;
    }
    QWidget::mousePressEvent(event);
}

} // namespace kivoru
