#include "presentation/board_edit/board_settings_panel.h"

#include "data/providers/service_providers.h"
#include "data/providers/settings_providers.h"
#include "data/services/default_board_service.h"
#include "presentation/board/board_providers.h"
#include "presentation/theme/localization_scope.h"

#include <QCheckBox>
#include <QCoro/QCoroTask>
#include <QDebug>
#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace kivoru {

namespace {

// The interim panel's texts: those of the nearest scope, else of the panel's own locale.
const AppLocalizations &panelTexts(const QWidget *context)
{
    return l10nFor(brandLanguageOf(context));
}

QCoro::Task<> changeOpeningBoard(std::shared_ptr<DefaultBoardService> service, QString boardId, bool opening)
{
    try {
        if (opening)
            co_await service->setDefault(boardId, QStringLiteral("board_settings"));
        else
            co_await service->clearDefault(QStringLiteral("board_settings"));
    } catch (const std::exception &error) {
        qWarning() << "[BoardSettingsPanel] opening board not changed:" << error.what();
    }
}

} // namespace

BoardSettingsPanel::BoardSettingsPanel(ProviderContainer &container, QString boardId, bool openingBoardOnly,
                                       QWidget *parent)
    : QWidget(parent), m_container(container), m_boardId(std::move(boardId)), m_openingBoardOnly(openingBoardOnly)
{
    auto *layout = new QVBoxLayout(this);
    m_title = new QLabel(this);
    m_title->setWordWrap(true);
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(20);
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    m_heading = new QLabel(this);
    m_heading->setFont(titleFont);
    m_openingBoard = new QCheckBox(this);
    layout->addWidget(m_title);
    layout->addWidget(m_heading);
    layout->addWidget(m_openingBoard);
    layout->addStretch(1);
    connect(m_openingBoard, &QCheckBox::clicked, this, [this](bool checked) { setOpening(checked); });

    const auto changed = [this](const auto &, const auto &) { refresh(); };
    m_boardSub = m_container.listen(boardProvider(m_boardId), changed);
    m_defaultSub = m_container.listen(defaultBoardIdProvider, changed);
    refresh();
}

BoardSettingsPanel::~BoardSettingsPanel() = default;

void BoardSettingsPanel::refresh()
{
    const AsyncValue<BoardEntityPtr> board = m_container.read(boardProvider(m_boardId));
    m_loading = board.isLoading();
    const BoardEntityPtr value = board.hasValue() ? board.value().value_or(nullptr) : nullptr;
    m_missing = !m_loading && !value;
    const std::optional<QString> opening = m_container.read(defaultBoardIdProvider);
    const bool section = !m_missing && !m_loading;
    m_heading->setVisible(section);
    m_openingBoard->setVisible(section);
    m_openingBoard->setChecked(opening && *opening == m_boardId);
    // The board's name heads the full form; the opening-board-only panel shows just its section.
    m_title->setVisible(m_missing || (value && !m_openingBoardOnly));
    if (value)
        m_title->setText(value->name);
    retranslate();
}

void BoardSettingsPanel::retranslate()
{
    if (m_missing)
        m_title->setText(panelTexts(this).boardSettingsNotFound());
    m_heading->setText(panelTexts(this).boardSettingsOpeningBoard());
    m_openingBoard->setText(panelTexts(this).boardSettingsOpenAutomatically());
}

void BoardSettingsPanel::setOpening(bool opening)
{
    const std::shared_ptr<DefaultBoardService> service = m_container.read(defaultBoardServiceProvider);
    if (!service)
        return;
    changeOpeningBoard(service, m_boardId, opening);
}

void BoardSettingsPanel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

} // namespace kivoru
