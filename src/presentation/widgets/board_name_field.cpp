/*
 * Announces a name only when it differs from the last one announced, and keeps the field's
 * direction and frame in step with its text and theme. Return and loss of focus both end in
 * save(), which compares the trimmed text with m_lastSaved. The direction follows textChanged,
 * while the frame is rebuilt on a change of parent or style.
 */
#include "presentation/widgets/board_name_field.h"

#include "domain/script_detector.h"
#include "presentation/theme/app_style.h"

#include <QEvent>

namespace kivoru {

BoardNameField::BoardNameField(const QString &initialName, QWidget *parent)
    : QLineEdit(initialName, parent), m_lastSaved(initialName)
{
    setFrame(true);
    connect(this, &QLineEdit::returnPressed, this, &BoardNameField::save);
    connect(this, &QLineEdit::textChanged, this, &BoardNameField::followScript);
    // The initial text was set before textChanged was connected, so its direction is applied by
    // hand.
    followScript();
    restyle();
}

void BoardNameField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    save();
}

void BoardNameField::changeEvent(QEvent *event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::StyleChange)
        restyle();
}

void BoardNameField::save()
{
    const QString name = text().trimmed();
    if (name.isEmpty() || name == m_lastSaved)
        return;
    // Stored before the signal, so a slot that takes the focus away meets the equality check and
    // does not save twice.
    m_lastSaved = name;
    emit saved(name);
}

void BoardNameField::followScript()
{
    const QString current = text();
    if (current.isEmpty())
        unsetLayoutDirection();
    else
        setLayoutDirection(scriptDirectionOf(current));
}

void BoardNameField::restyle()
{
    const AppTheme theme = themeOf(this);
    const TextFieldSpec &field = theme.textField;
    const QString sheet = QStringLiteral("QLineEdit { border: %1px solid %2; border-radius: 4px; padding: 10px 12px; }"
                                         "QLineEdit:focus { border: %3px solid %4; }")
                              .arg(field.enabledOutlineWidth)
                              .arg(cssColor(field.enabledOutline))
                              .arg(field.focusedOutlineWidth)
                              .arg(cssColor(field.focusedOutline));
    // Setting a sheet raises StyleChange, which calls restyle() again; the comparison ends that
    // loop.
    if (styleSheet() != sheet)
        setStyleSheet(sheet);
    AppStyle::setTextStyle(this, theme.text.bodyLarge);
}

} // namespace kivoru
