#include "presentation/navigation/interim_page.h"

#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kivoru {

namespace {

// Plain text is set explicitly because QLabel otherwise guesses the format and could render a text
// that looks like markup.
QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

InterimPage::InterimPage(QString screenName, QString route, QString location, ArgumentList arguments, QWidget *parent)
    : QWidget(parent), m_screenName(std::move(screenName)), m_route(std::move(route)), m_arguments(std::move(arguments))
{
    setObjectName(m_screenName);
    // Names and paths read left to right whatever the interface language.
    setLayoutDirection(Qt::LeftToRight);
    // A child widget paints no background of its own by default, so whatever lies beneath the page
    // would show through.
    setAutoFillBackground(true);

    auto *column = new QVBoxLayout(this);
    column->setSpacing(12);
    column->addStretch();

    auto *title = plainLabel(m_screenName, this);
    title->setObjectName(QStringLiteral("screenName"));
    // Doubles whichever unit is in use: 16 pixels become 32, 10 points become 20.
    QFont titleFont = title->font();
    // The application font may be set in pixels (then its point size reads -1).
    if (titleFont.pixelSize() > 0)
        titleFont.setPixelSize(titleFont.pixelSize() * 2);
    else
        titleFont.setPointSizeF(titleFont.pointSizeF() * 2);
    titleFont.setBold(true);
    title->setFont(titleFont);
    column->addWidget(title);

    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    auto *routeLabel = plainLabel(m_route, this);
    routeLabel->setObjectName(QStringLiteral("route"));
    routeLabel->setFont(fixed);
    column->addWidget(routeLabel);
    // At "/settings" pattern and location are the same and one line is enough;
    // "/manage-patients/:rid" opened as "/manage-patients/7" shows both.
    if (location != m_route) {
        auto *locationLabel = plainLabel(location, this);
        locationLabel->setObjectName(QStringLiteral("location"));
        locationLabel->setFont(fixed);
        locationLabel->setForegroundRole(QPalette::PlaceholderText);
        column->addWidget(locationLabel);
    }

    if (!m_arguments.empty()) {
        auto *form = new QFormLayout;
        for (const auto &[name, value] : m_arguments) {
            auto *nameLabel = new QLabel(name, this);
            nameLabel->setTextFormat(Qt::PlainText);
            nameLabel->setFont(fixed);
            auto *valueLabel = new QLabel(value, this);
            valueLabel->setTextFormat(Qt::PlainText);
            valueLabel->setFont(fixed);
            form->addRow(nameLabel, valueLabel);
        }
        // Equal stretches on both sides keep the form centred instead of spread over the page's
        // width.
        auto *centred = new QHBoxLayout;
        centred->addStretch();
        centred->addLayout(form);
        centred->addStretch();
        column->addLayout(centred);
    }
    column->addStretch();
}

// Returns the first match if a name occurs twice. An argument with an empty value still gives a
// set optional, unlike an unknown name.
std::optional<QString> InterimPage::argument(const QString &name) const
{
    for (const auto &[key, value] : m_arguments) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

} // namespace kivoru
