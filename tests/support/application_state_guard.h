#pragma once

// Puts back, at the end of a test, what a root view changes for the whole application: look,
// style, font, layout direction, the user's category colours, the neutral script and the
// start-up flag.
#include "domain/colors/category_colors.h"
#include "domain/script_detector.h"
#include "presentation/navigation/app_initialized.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QVariant>

namespace kivoru::test {

class ApplicationStateGuard {
public:
    ApplicationStateGuard()
        : m_palette(QApplication::palette()), m_font(QApplication::font()), m_styleSheet(qApp->styleSheet()),
          m_style(QApplication::style()->name()), m_direction(QGuiApplication::layoutDirection()),
          m_dark(qApp->property("kivoruThemeDark")), m_colors(CategoryColors::overrides()), m_script(neutralScript()),
          m_initialized(appInitialized)
    {
    }
    ~ApplicationStateGuard()
    {
        qApp->setStyleSheet(m_styleSheet);
        if (QStyle *style = QStyleFactory::create(m_style))
            QApplication::setStyle(style);
        QApplication::setPalette(m_palette);
        QApplication::setFont(m_font);
        QGuiApplication::setLayoutDirection(m_direction);
        qApp->setProperty("kivoruThemeDark", m_dark);
        CategoryColors::setOverrides(m_colors);
        setNeutralScript(m_script);
        appInitialized = m_initialized;
    }
    ApplicationStateGuard(const ApplicationStateGuard &) = delete;
    ApplicationStateGuard &operator=(const ApplicationStateGuard &) = delete;

private:
    QPalette m_palette;
    QFont m_font;
    QString m_styleSheet;
    QString m_style;
    Qt::LayoutDirection m_direction;
    QVariant m_dark;
    CategoryColorSets m_colors;
    TextScript m_script;
    bool m_initialized;
};

} // namespace kivoru::test
