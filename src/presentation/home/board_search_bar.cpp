#include "presentation/home/board_search_bar.h"

#include "domain/script_detector.h"
#include "presentation/home/home_providers.h"
#include "presentation/home/home_tool_icons.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"

#include <QAction>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace kivoru {

namespace {

constexpr int kSearchBarClearIcon = 22;
constexpr int kSearchBarClearInset = 6;

// The close icon on a faint circle of the secondary text colour.
QIcon searchBarClearIcon(const QColor &ink)
{
    const int side = kSearchBarClearIcon + 2 * kSearchBarClearInset;
    QPixmap pixmap(side * 2, side * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor circle = ink;
    circle.setAlphaF(0.15);
    painter.setPen(Qt::NoPen);
    painter.setBrush(circle);
    painter.drawEllipse(QRectF(0, 0, side, side));
    homeToolIcon(QStringLiteral("close"), ink, kSearchBarClearIcon)
        .paint(&painter, QRect(kSearchBarClearInset, kSearchBarClearInset, kSearchBarClearIcon, kSearchBarClearIcon));
    painter.end();
    return QIcon(pixmap);
}

} // namespace

BoardSearchBar::BoardSearchBar(ProviderContainer &container, QWidget *parent)
    : QLineEdit(parent), m_container(container), m_search(new QAction(this)), m_clear(new QAction(this))
{
    setObjectName(QStringLiteral("home-search"));
    setMinimumHeight(44);
    m_clear->setObjectName(QStringLiteral("home-search-clear"));
    addAction(m_search, QLineEdit::LeadingPosition);
    addAction(m_clear, QLineEdit::TrailingPosition);
    connect(m_clear, &QAction::triggered, this, &BoardSearchBar::clearSearch);
    connect(this, &QLineEdit::textChanged, this, [this](const QString &text) {
        followText(text);
        m_container.read(boardSearchQueryProvider.notifier())->setState(text);
    });
    m_query = m_container.listen(boardSearchQueryProvider, [this](const auto &, const QString &query) {
        if (query.isEmpty() && !text().isEmpty())
            clear();
        m_clear->setVisible(!query.isEmpty());
    });
    const QString query = m_container.read(boardSearchQueryProvider);
    setText(query);
    followText(query);
    m_clear->setVisible(!query.isEmpty());
    restyle();
}

void BoardSearchBar::clearSearch()
{
    clear();
    m_container.read(boardSearchQueryProvider.notifier())->setState(QString());
    clearFocus();
}

void BoardSearchBar::followText(const QString &text)
{
    setLayoutDirection(scriptDirectionOf(text));
}

void BoardSearchBar::restyle()
{
    const AppPalette &palette = colors(this);
    setPlaceholderText(l10nOr(this, AppLanguage::he).homeSearchBoardsHint());
    m_search->setIcon(homeToolIcon(QStringLiteral("search"), toQColor(palette.textSecondary), 24));
    m_clear->setIcon(searchBarClearIcon(toQColor(palette.textSecondary)));
    const QString sheet =
        QStringLiteral("QLineEdit { background: %1; border: 2px solid transparent; border-radius: 12px; "
                       "padding: 4px 8px; } QLineEdit:focus { border-color: %2; }")
            .arg(toQColor(palette.surfaceRaised).name(), toQColor(palette.primary).name());
    if (sheet != styleSheet())
        setStyleSheet(sheet);
}

void BoardSearchBar::changeEvent(QEvent *event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        restyle();
}

void BoardSearchBar::showEvent(QShowEvent *event)
{
    QLineEdit::showEvent(event);
    // Made before the screen was placed in the window's scope, which sends no language change.
    restyle();
}

} // namespace kivoru
