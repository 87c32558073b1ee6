#pragma once

#include "presentation/navigation/route_arguments.h"

#include <QString>
#include <QWidget>

namespace kivoru {

// Stands in for a screen that is not built yet: shows the screen's name, its route, the
// location it was opened at and the arguments it would get.
class InterimPage : public QWidget {
    Q_OBJECT
public:
    InterimPage(QString screenName, QString route, QString location, ArgumentList arguments, QWidget *parent = nullptr);

    const QString &screenName() const { return m_screenName; }
    const QString &route() const { return m_route; }
    const ArgumentList &arguments() const { return m_arguments; }
    // The argument's shown value, or none when it is not shown.
    std::optional<QString> argument(const QString &name) const;

private:
    QString m_screenName;
    QString m_route;
    ArgumentList m_arguments;
};

} // namespace kivoru
