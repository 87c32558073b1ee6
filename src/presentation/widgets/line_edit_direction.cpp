#include "presentation/widgets/line_edit_direction.h"

#include "domain/script_detector.h"

#include <QEvent>
#include <QLineEdit>

#include <optional>

namespace kivoru {

namespace {

// Aligns its field again when the field's direction changes.
class DirectionFollower : public QObject {
public:
    explicit DirectionFollower(QLineEdit *field) : QObject(field), m_field(field) { field->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_field && event->type() == QEvent::LayoutDirectionChange)
            alignTextToItsDirection(m_field, m_field->text());
        return QObject::eventFilter(watched, event);
    }

private:
    QLineEdit *m_field;
};

} // namespace

void alignTextToItsDirection(QLineEdit *field, QStringView text)
{
    const Qt::LayoutDirection direction = inputDirectionOf(text).value_or(field->layoutDirection());
    // Absolute: the field would otherwise mirror the side by the direction it guesses from the
    // text, which for digits alone is left to right.
    const Qt::Alignment start = direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    field->setAlignment(Qt::AlignAbsolute | start | Qt::AlignVCenter);
}

void keepTextAlignedToItsDirection(QLineEdit *field)
{
    QObject::connect(field, &QLineEdit::textChanged, field,
                     [field](const QString &text) { alignTextToItsDirection(field, text); });
    new DirectionFollower(field);
    alignTextToItsDirection(field, field->text());
}

} // namespace kivoru
