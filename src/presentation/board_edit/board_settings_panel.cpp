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

enum class PanelText { notFound, openingBoard, openAutomatically };

// The interim panel's texts in the interface language (Hebrew, English, else Arabic).
QString panelText(const QWidget *context, PanelText text)
{
    const AppLocalizations *texts = AppLocalizations::maybeOf(context);
    const QString locale = texts ? texts->localeName() : context->locale().name();
    const bool he = locale.startsWith(QLatin1String("he"));
    const bool en = locale.startsWith(QLatin1String("en"));
    switch (text) {
    case PanelText::notFound:
        return he ? QStringLiteral("הלוח לא נמצא") : en ? QStringLiteral("Board not found") : QStringLiteral("اللوحة غير موجودة");
    case PanelText::openingBoard:
        return he ? QStringLiteral("לוח פתיחה") : en ? QStringLiteral("Opening board") : QStringLiteral("لوحة البدء");
    case PanelText::openAutomatically:
        return he   ? QStringLiteral("פתיחה אוטומטית עם הפעלת האפליקציה")
               : en ? QStringLiteral("Open automatically when the app starts")
                    : QStringLiteral("فتح تلقائي عند تشغيل التطبيق");
    }
    return {};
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
        m_title->setText(panelText(this, PanelText::notFound));
    m_heading->setText(panelText(this, PanelText::openingBoard));
    m_openingBoard->setText(panelText(this, PanelText::openAutomatically));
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
