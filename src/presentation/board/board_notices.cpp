/*
 * Turns the board model's notices into widgets over a given view: the toast picks its text from
 * the translations by the kind of notice, while the dialog shows the title, text and button label
 * that its notice brings along.
 */
#include "presentation/board/board_notices.h"

#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/app_toast.h"
#include "presentation/widgets/dialog_barrier.h"
#include "presentation/widgets/dialog_controls.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kivoru {

void showBoardNotice(QWidget *view, BoardNotice notice)
{
    const AppLocalizations &texts = l10nOr(view, AppLanguage::en);
    switch (notice) {
    case BoardNotice::linkedBoardMissing:
        AppToast::show(view, texts.boardLinkNotFound(), ToastType::error);
        break;
    case BoardNotice::noKeyboard:
        AppToast::show(view, texts.boardNoKeyboard(), ToastType::info);
        break;
    }
}

void showGuidedModeDialog(QWidget *view, const GuidedModeNotice &notice)
{
    // Made without a parent and handed to DialogBarrier::open() below once it is filled.
    auto *content = new QWidget();
    auto *layout = new QVBoxLayout(content);
    QLabel *title = centredLabel({20, 700, {}}, content);
    title->setText(notice.title);
    layout->addWidget(title);
    QLabel *text = centredLabel({16, 400, {}}, content);
    text->setText(notice.text);
    layout->addWidget(text);
    QPushButton *ok = variantButton(ButtonVariant::filled, content);
    ok->setText(notice.button);
    layout->addWidget(ok, 0, Qt::AlignCenter);
    DialogBarrier *barrier = DialogBarrier::open(view, content);
    // The barrier is also the connection's context object, so Qt drops the connection when the
    // barrier is destroyed and the lambda never runs with a dangling pointer.
    QObject::connect(ok, &QPushButton::clicked, barrier, [barrier] { barrier->finish(); });
}

} // namespace kivoru
