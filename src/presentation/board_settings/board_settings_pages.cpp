/*
 * Switches between three stacked pages for one board: a progress ring while it loads, a plain text
 * when it failed or does not exist, and the scrollable settings. The central step is refresh,
 * which reads the board's record, derives the state, fills the form or the text, and signals
 * stateChanged only when the state differs. It runs at the end of construction, when the record
 * changes, and when the language, the parent or the visibility changes. The settings page holds
 * either the full form or just the opening board section, fixed at construction.
 */
#include "presentation/board_settings/board_settings_pages.h"

#include "core/theme/app_palette.h"
#include "core/unhandled_error.h"
#include "data/providers/settings_providers.h"
#include "presentation/board/board_providers.h"
#include "presentation/board_settings/board_settings_form.h"
#include "presentation/board_settings/default_board_section.h"
#include "presentation/theme/app_fonts.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/progress_ring.h"

#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace kivoru {

// Creates either m_form or m_section, never both; refresh and openingBoardSection tell the two
// cases apart by whether m_form is null.
BoardSettingsPages::BoardSettingsPages(ProviderContainer &container, QString boardId, bool openingBoardOnly,
                                       QWidget *parent)
    : QWidget(parent), m_container(container), m_boardId(std::move(boardId))
{
    m_pages = new QStackedLayout(this);

    m_loadingPage = new QWidget(this);
    auto *loadingLayout = new QVBoxLayout(m_loadingPage);
    loadingLayout->addWidget(new ProgressRing(40, 4, toQColor(kLightPalette.primary), m_loadingPage), 0,
                             Qt::AlignCenter);
    // The order of the addWidget calls matters: refresh picks pages by index, with loading at 0,
    // the plain text at 1 and the settings at 2.
    m_pages->addWidget(m_loadingPage);

    auto *plainPage = new QWidget(this);
    auto *plainLayout = new QVBoxLayout(plainPage);
    plainLayout->setContentsMargins(24, 24, 24, 24);
    m_plainText = new QLabel(plainPage);
    m_plainText->setObjectName(QStringLiteral("boardSettingsPlainText"));
    m_plainText->setAlignment(Qt::AlignCenter);
    m_plainText->setWordWrap(true);
    m_plainText->setFont(appFont(20, 400));
    plainLayout->addWidget(m_plainText);
    m_pages->addWidget(plainPage);

    m_readyPage = new QWidget(this);
    m_readyLayout = new QVBoxLayout(m_readyPage);
    m_readyLayout->setContentsMargins(0, 0, 0, 0);
    m_readyLayout->setSpacing(0);
    m_scroll = new QScrollArea(m_readyPage);
    m_scroll->setObjectName(QStringLiteral("boardSettingsScroll"));
    // The body follows the viewport's width, which is needed because the horizontal scroll bar is
    // switched off and wider content could not be reached.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Always shown; the scroll area puts it on the left in a right-to-left layout.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    if (openingBoardOnly) {
        auto *body = new QWidget(this);
        auto *bodyLayout = new QVBoxLayout(body);
        bodyLayout->setContentsMargins(16, 16, 16, 24);
        m_section = new DefaultBoardSection(m_container, m_boardId, body);
        bodyLayout->addWidget(m_section);
        bodyLayout->addStretch(1);
        m_scroll->setWidget(body);
    } else {
        m_form = new BoardSettingsForm(m_container, m_boardId, this);
        m_scroll->setWidget(m_form);
    }
    // The host's own surface shows through the body.
    m_scroll->viewport()->setAutoFillBackground(false);
    // Has to come after setWidget, which turns the widget's background filling on.
    m_scroll->widget()->setAutoFillBackground(false);
    m_readyLayout->addWidget(m_scroll, 1);
    m_pages->addWidget(m_readyPage);
    m_pages->setCurrentWidget(m_loadingPage);
    styleScrollBar();

    m_boardSub = m_container.listen(boardProvider(m_boardId), [this](const auto &, const auto &) { refresh(); });
    m_contrastSub =
        m_container.listen(highContrastModeProvider, [this](const auto &, const auto &) { styleScrollBar(); });
    refresh();
}

// Puts the bar above the scroll area, so it stays in place while the settings scroll and is
// visible only on the settings page. A second call adds another bar on top and does not replace
// the first.
void BoardSettingsPages::setBar(QWidget *bar)
{
    bar->setParent(m_readyPage);
    m_readyLayout->insertWidget(0, bar);
}

QString BoardSettingsPages::plainText() const
{
    // The label keeps its last text after the page changes, so the state decides whether that text
    // still counts.
    return m_state == State::failed || m_state == State::missing ? m_plainText->text() : QString();
}

DefaultBoardSection *BoardSettingsPages::openingBoardSection() const
{
    // With the full form the section is asked for each time, because the form makes a new one
    // whenever it rebuilds; callers should not hold on to the pointer.
    return m_form ? m_form->openingBoardSection() : m_section;
}

void BoardSettingsPages::refresh()
{
    const AsyncValue<BoardEntityPtr> record = m_container.read(boardProvider(m_boardId));
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    State state = State::loading;
    // The order of the tests sets the priority: an error wins over loading, and loading wins over
    // a value.
    if (record.hasError()) {
        state = State::failed;
        m_plainText->setText(texts.commonErrorDetail(errorText(record.error())));
    } else if (record.isLoading()) {
        state = State::loading;
    } else if (const BoardEntityPtr board = record.valueOr(nullptr)) {
        state = State::ready;
        if (m_form)
            m_form->showBoard(*board);
    } else {
        // Reached when the record has neither an error nor a load in progress and its board is
        // null.
        state = State::missing;
        m_plainText->setText(texts.boardSettingsNotFound());
    }
    m_pages->setCurrentIndex(state == State::loading ? 0 : state == State::ready ? 2 : 1);
    if (state != m_state) {
        // The state is stored and the page switched before the signal, so a receiver that calls
        // plainText() gets the new text. A text that changes within the same state, as after a
        // language change, sends no signal.
        m_state = state;
        emit stateChanged(state);
    }
}

// Styles the bar itself and not the scroll area, since a style sheet set there would also reach
// the widgets inside it. The arguments fill %1 to %3 in order; the radius is half the thickness,
// which rounds the handle's ends.
void BoardSettingsPages::styleScrollBar()
{
    const AppPalette &palette =
        m_container.read(highContrastModeProvider) ? AppPalette::highContrast : AppPalette::light;
    const QString primary = toQColor(palette.primary).name();
    m_scroll->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { width: %1px; background: transparent; margin: 0; border: none; }"
                       "QScrollBar::handle:vertical { background: %2; border-radius: %3px; min-height: 32px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; border: none; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
            .arg(kScrollBarThickness)
            .arg(primary)
            .arg(kScrollBarThickness / 2));
}

void BoardSettingsPages::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A new parent can bring another language with it, so both events fetch the texts again.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::ParentChange)
        refresh();
}

void BoardSettingsPages::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Made before it was put in its place: its texts follow its surroundings' language.
    refresh();
}

} // namespace kivoru
