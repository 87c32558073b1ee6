#include "presentation/board/confirm_copy_board.h"

#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/dialog_barrier.h"
#include "presentation/widgets/dialog_controls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace kivoru {

QCoro::Task<std::optional<bool>> confirmCopyBoardToSelf(QWidget *context, QString boardName)
{
    if (!context)
        co_return std::nullopt;
    const AppLocalizations &texts = l10nOr(context, AppLanguage::he);
    const QString rtlMark = texts.localeName() == u"en" ? QString() : QStringLiteral("\u200F");
    auto *content = new QWidget();
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    QLabel *title = centredLabel({20, 700, {}}, content);
    title->setText(texts.boardCopyTitle());
    layout->addWidget(title);
    QLabel *question = centredLabel({16, 400, {}}, content);
    question->setText(texts.boardCopyQuestion(boardName));
    layout->addWidget(question);
    auto *buttons = new QHBoxLayout();
    buttons->setSpacing(12);
    QPushButton *cancel = variantButton(ButtonVariant::text, content);
    cancel->setText(texts.commonCancel() + rtlMark);
    QPushButton *copy = variantButton(ButtonVariant::filled, content);
    copy->setText(texts.boardCopyConfirm() + rtlMark);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(copy);
    layout->addLayout(buttons);

    QPointer<DialogBarrier> barrier = DialogBarrier::open(context, content);
    QObject::connect(cancel, &QPushButton::clicked, barrier, [barrier] { barrier->finish(false); });
    QObject::connect(copy, &QPushButton::clicked, barrier, [barrier] { barrier->finish(true); });
    QCoro::Task<QVariant> waiting = barrier->result();
    const QVariant result = co_await std::move(waiting);
    if (!result.isValid())
        co_return std::nullopt;
    co_return result.toBool();
}

} // namespace kivoru
