/*
 * Shows whether this board is the stored opening board and writes the choice when the switch is
 * clicked. The switch is not the source of truth: a click goes through switchTo() to the
 * changeOpeningBoard() coroutine, and showStored() then sets the switch from the provider again.
 * The same method runs when the opening board or the contrast mode changes. A language change
 * rebuilds the widgets, so showStored() has to follow each build().
 */
#include "presentation/board_settings/default_board_section.h"

#include "data/providers/service_providers.h"
#include "data/providers/settings_providers.h"
#include "data/services/debug_log_service.h"
#include "data/services/default_board_service.h"
#include "platform/owned_task.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/language_rebuild.h"
#include "presentation/widgets/reading_line_choices.h"
#include "presentation/widgets/settings_heading.h"
#include "presentation/widgets/settings_row.h"
#include "presentation/widgets/toggle_switch.h"

#include <QEvent>
#include <QVBoxLayout>

namespace kivoru {

namespace {

const QString kOpeningBoardSource = QStringLiteral("board_settings");

// Sets or clears the opening board; a failure goes to the diagnostic log and the switch keeps
// showing what is stored.
QCoro::Task<> changeOpeningBoard(std::shared_ptr<DefaultBoardService> service, QString boardId, bool opening)
{
    // Without a service nothing is written and nothing is logged; the caller's continuation still
    // puts the switch back to the stored value.
    if (!service)
        co_return;
    try {
        if (opening)
            co_await service->setDefault(boardId, kOpeningBoardSource);
        else
            co_await service->clearDefault(kOpeningBoardSource);
    } catch (...) {
        // The exception ends here, so the continuation in switchTo() runs after a failed write as
        // it does after a good one.
        DebugLogService::shared().log(QStringLiteral("[BoardSettings] Opening board not changed"),
                                      std::current_exception(), QStringLiteral("warn"));
    }
}

} // namespace

DefaultBoardSection::DefaultBoardSection(ProviderContainer &container, QString boardId, QWidget *parent)
    : QWidget(parent), m_container(container), m_boardId(std::move(boardId))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Has to exist before the first build(), which calls markBuilt() on it.
    m_language = new LanguageRebuild(this, [this] {
        build();
        showStored();
    });
    build();
    // Subscribed after build() because the callbacks use m_switch, which is null until then.
    m_defaultSub = m_container.listen(defaultBoardIdProvider, [this](const auto &, const auto &) { showStored(); });
    m_contrastSub = m_container.listen(highContrastModeProvider, [this](const auto &, const auto &) { showStored(); });
    showStored();
}

// Replaces the heading, row and switch with new ones, so pointers taken earlier from heading(),
// row() or toggle() must be fetched again after a language change.
void DefaultBoardSection::build()
{
    auto *column = static_cast<QVBoxLayout *>(layout());
    deleteLayoutItems(column);
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    m_language->markBuilt();
    m_heading = new SettingsHeading(texts.boardSettingsOpeningBoard(), texts.boardSettingsOpeningBoardHelp(),
                                    themeOf(this).text.titleLarge, std::nullopt, this);
    m_switch = new ToggleSwitch;
    m_switch->setObjectName(QStringLiteral("openingBoardSwitch"));
    m_row = new SettingsRow(texts.boardSettingsOpenAutomatically(), m_switch, SettingsRowControl::toggleSwitch, false,
                            true, this);
    m_switch->setAccessibleName(texts.boardSettingsOpenAutomatically());
    column->addWidget(m_heading);
    column->addSpacing(8);
    column->addWidget(m_row);
    connect(m_switch, &ToggleSwitch::clicked, this, [this](bool on) { switchTo(on); });
}

void DefaultBoardSection::showStored()
{
    const std::optional<QString> opening = m_container.read(defaultBoardIdProvider);
    // No stored opening board, or one with another id, both leave the switch off.
    m_switch->setChecked(opening && *opening == m_boardId);
    m_switch->setOnThumbColor(boardSettingsThumbColor(m_container.read(highContrastModeProvider)));
}

// The service is read at the moment of the click, and the coroutine takes the service and board id
// by value, so both stay alive while it is suspended.
void DefaultBoardSection::switchTo(bool on)
{
    // When the write ends the switch shows what is stored, also after a failure.
    continueWith(changeOpeningBoard(m_container.read(defaultBoardServiceProvider), m_boardId, on), this,
                 [this] { showStored(); });
}

} // namespace kivoru
