/*
 * Builds the labelled e-mail and password inputs, each a caption, a line edit and a message
 * beneath it. The base class owns layout, validation display and translation, while the subclasses
 * supply the caption and the rule that accepts or refuses a text. validate() keeps the refusal as
 * a function of the localized texts, not as a finished string, so a language change can word the
 * same message anew without checking the text again.
 */
#include "presentation/auth/auth_fields.h"

#include "core/theme/app_theme.h"
#include "presentation/theme/app_fonts.h"
#include "presentation/theme/app_style.h"
#include "presentation/widgets/app_icons.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kivoru {

// Leaves the caption empty: captionText() belongs to the subclass, which is not yet constructed
// here, so each subclass constructor has to trigger retranslate() itself.
AuthTextField::AuthTextField(QWidget *parent)
    : QWidget(parent), m_caption(new QLabel(this)), m_edit(new QLineEdit(this)), m_message(new QLabel(this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    const AppTextScale scale;
    m_caption->setWordWrap(true);
    AppStyle::setTextStyle(m_caption, {15, 500, colors(this).textSecondary});
    column->addWidget(m_caption);
    column->addSpacing(6);

    m_edit->setLayoutDirection(Qt::LeftToRight);
    // AlignAbsolute stops Qt from mirroring AlignLeft to the right in a right-to-left layout.
    m_edit->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
    m_edit->setFont(appFont(scale.bodyMedium));
    m_edit->setMinimumHeight(48);
    m_caption->setBuddy(m_edit);
    column->addWidget(m_edit);

    m_message->setObjectName(QStringLiteral("validationMessage"));
    m_message->setWordWrap(true);
    AppStyle::setTextStyle(m_message, {14, 400, kAuthErrorRed});
    m_message->hide();
    column->addSpacing(4);
    column->addWidget(m_message);
}

QString AuthTextField::text() const
{
    return m_edit->text();
}

void AuthTextField::setText(const QString &text)
{
    // Does not validate, so a message already shown stays until the next validate().
    m_edit->setText(text);
}

bool AuthTextField::validate()
{
    // An empty function means the text is accepted; a later validate() that succeeds thereby
    // clears the earlier message.
    m_problem = problemWith(m_edit->text());
    showMessage();
    return !m_problem;
}

std::optional<QString> AuthTextField::message() const
{
    if (!m_problem)
        return std::nullopt;
    return m_problem(authTexts(this));
}

void AuthTextField::showMessage()
{
    const bool invalid = static_cast<bool>(m_problem);
    m_message->setText(invalid ? m_problem(authTexts(this)) : QString());
    m_message->setVisible(invalid);
    // The outline turns red while the field holds a refused text.
    m_edit->setStyleSheet(invalid ? QStringLiteral("QLineEdit { border: 2px solid %1; }").arg(cssColor(kAuthErrorRed))
                                  : QString());
    // Reads the label after it was updated above, so a valid field also loses its old description.
    m_edit->setAccessibleDescription(m_message->text());
}

void AuthTextField::retranslate()
{
    const AppLocalizations &texts = authTexts(this);
    m_caption->setText(captionText(texts));
    m_edit->setAccessibleName(captionText(texts));
    showMessage();
}

void AuthTextField::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

// ---- E-mail ----

EmailField::EmailField(QWidget *parent) : AuthTextField(parent)
{
    setObjectName(QStringLiteral("EmailField"));
    lineEdit()->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    retranslate();
}

LocalizedText EmailField::problemWith(const QString &text) const
{
    // Emptiness is tested first to give it its own message: "" is reported as required, "abc" as
    // invalid, and "a@b" passes. Beyond that only the presence of "@" is checked.
    if (text.isEmpty())
        return [](const AppLocalizations &t) { return t.authEmailRequired(); };
    if (!text.contains(u'@'))
        return [](const AppLocalizations &t) { return t.authEmailInvalid(); };
    return {};
}

QString EmailField::captionText(const AppLocalizations &texts) const
{
    return texts.authEmailLabel();
}

// ---- Password ----

PasswordField::PasswordField(QWidget *parent) : AuthTextField(parent), m_toggle(new QAction(this))
{
    setObjectName(QStringLiteral("PasswordField"));
    lineEdit()->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText |
                                    Qt::ImhSensitiveData);
    // The field runs left to right, so its end is the right side.
    lineEdit()->addAction(m_toggle, QLineEdit::TrailingPosition);
    connect(m_toggle, &QAction::triggered, this, [this] { setObscured(!m_obscured); });
    // Sets echo mode, icon and tooltip together and ends in retranslate(), so the constructor
    // needs no separate call for the caption.
    setObscured(true);
}

LocalizedText PasswordField::problemWith(const QString &text) const
{
    // size() counts UTF-16 code units, so a character outside the basic plane, such as most emoji,
    // counts as two.
    if (text.size() < minimumLength)
        return [](const AppLocalizations &t) { return t.authPasswordTooShort(); };
    return {};
}

QString PasswordField::captionText(const AppLocalizations &texts) const
{
    return texts.commonPasswordLabel();
}

void PasswordField::setObscured(bool obscured)
{
    // Must be set before retranslate(), which picks the tooltip from it. The icon and tooltip
    // describe what a click will do: while the text is hidden they offer to show it.
    m_obscured = obscured;
    lineEdit()->setEchoMode(obscured ? QLineEdit::Password : QLineEdit::Normal);
    m_toggle->setIcon(
        appIcon(obscured ? AppIcon::visibility : AppIcon::visibilityOff, toQColor(colors(this).textSecondary), 22));
    retranslate();
}

void PasswordField::retranslate()
{
    AuthTextField::retranslate();
    const AppLocalizations &texts = authTexts(this);
    const QString tip = m_obscured ? texts.authShowPassword() : texts.authHidePassword();
    m_toggle->setText(tip);
    m_toggle->setToolTip(tip);
}

} // namespace kivoru
