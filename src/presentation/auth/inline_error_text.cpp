/*
 * Keeps a label's text and its visibility in step, so that an absent message and an empty one both
 * leave it hidden and read back as none.
 */
#include "presentation/auth/inline_error_text.h"

#include "presentation/auth/auth_support.h"
#include "presentation/theme/app_style.h"

namespace kivoru {

InlineErrorText::InlineErrorText(QWidget *parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("InlineErrorText"));
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    AppStyle::setTextStyle(this, {15, 500, kAuthErrorRed});
    hide();
}

void InlineErrorText::setMessage(const std::optional<QString> &message)
{
    const bool shown = message && !message->isEmpty();
    // Hiding is not enough: message() reads the text, so an old one must be cleared.
    setText(shown ? *message : QString());
    setVisible(shown);
}

std::optional<QString> InlineErrorText::message() const
{
    if (text().isEmpty())
        return std::nullopt;
    return text();
}

} // namespace kivoru
