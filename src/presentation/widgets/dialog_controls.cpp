/*
 * Builds the labels, buttons and scrolling body of dialogs, and carries answers to and from the
 * dialog through a handle. The dialog is looked up only when an answer is given or awaited; if it
 * is gone, finishing does nothing and waiting yields an invalid value at once. The scroll area
 * reports its content's full height, so a dialog grows with its content before anything scrolls.
 */
#include "presentation/widgets/dialog_controls.h"

#include <QHBoxLayout>
#include <QScrollArea>

#include <algorithm>

#include <QLabel>
#include <QPushButton>

namespace kivoru {

QLabel *centredLabel(const TextStyleSpec &style, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    AppStyle::setTextStyle(label, style);
    return label;
}

QLabel *wrappedLabel(const QString &text, const TextStyleSpec &style, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    AppStyle::setTextStyle(label, style);
    return label;
}

QPushButton *namedButton(ButtonVariant variant, const QString &name, const QString &text, QWidget *parent)
{
    QPushButton *result = variantButton(variant, parent);
    result->setObjectName(name);
    result->setText(text);
    return result;
}

namespace {

// Passes the content's height for a given width up to the enclosing layout, so
// DialogBarrier::relayout() can size the panel for wrapped text. A plain QScrollArea caps its size
// hint, which would make long content scroll too early.
class ContentScrollArea : public QScrollArea {
public:
    explicit ContentScrollArea(QWidget *parent) : QScrollArea(parent)
    {
        QSizePolicy policy = sizePolicy();
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        QWidget *content = widget();
        if (!content)
            return 0;
        return content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height();
    }
    QSize sizeHint() const override
    {
        QWidget *content = widget();
        if (!content)
            return QScrollArea::sizeHint();
        const int width = content->sizeHint().width();
        return {width, heightForWidth(width)};
    }
    // Lets the area shrink and scroll: content 400 high asks for at least 120, content 80 high for
    // its full 80.
    QSize minimumSizeHint() const override { return {0, std::min(sizeHint().height(), 120)}; }
};

} // namespace

QScrollArea *contentScrollArea(QWidget *content, QWidget *parent)
{
    auto *scroll = new ContentScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content takes the viewport's width, so text wraps instead of running off sideways, where
    // no scroll bar is shown.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    return scroll;
}

QPushButton *addDialogActions(QBoxLayout *column, QWidget *parent, const DialogHandle &dialog,
                              const QString &cancelText, const QString &confirmName, const QString &confirmText,
                              QVariant cancelled)
{
    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch(1);
    QPushButton *cancel = namedButton(ButtonVariant::text, QStringLiteral("cancel"), cancelText, parent);
    // The connection ends with parent, its context object. Escape gives an invalid value, so a
    // valid cancelled value lets the caller tell the two apart.
    QObject::connect(cancel, &QPushButton::clicked, parent, [dialog, cancelled] { finishDialog(dialog, cancelled); });
    QPushButton *confirm = namedButton(ButtonVariant::filled, confirmName, confirmText, parent);
    actions->addWidget(cancel);
    actions->addWidget(confirm);
    column->addLayout(actions);
    // Returned unconnected: the caller decides what confirming does.
    return confirm;
}

void finishDialog(const DialogHandle &dialog, QVariant value)
{
    if (*dialog)
        (*dialog)->finish(std::move(value));
}

QCoro::Task<QVariant> dialogResult(const DialogHandle &dialog)
{
    // Copied before the wait, so the caller's handle is not read again after this coroutine has
    // been suspended.
    QPointer<DialogBarrier> shown = *dialog;
    if (!shown)
        co_return QVariant();
    QCoro::Task<QVariant> answer = shown->result();
    const QVariant value = co_await answer;
    co_return value;
}

QPushButton *variantButton(ButtonVariant variant, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    AppStyle::setButtonVariant(button, variant);
    return button;
}

} // namespace kivoru
