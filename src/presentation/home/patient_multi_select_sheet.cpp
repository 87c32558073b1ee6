#include "presentation/home/patient_multi_select_sheet.h"

#include "data/providers/session_providers.h"
#include "presentation/home/home_tool_icons.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/progress_ring.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>

namespace kivoru {

PatientMultiSelectSheet::PatientMultiSelectSheet(ProviderContainer &container, QWidget *parent)
    : QWidget(parent), m_container(container)
{
    setObjectName(QStringLiteral("patient-multi-select"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_patientsWatch = container.listen(patientsProvider, [this](const auto &, const auto &) { rebuild(); });
    rebuild();
}

int PatientMultiSelectSheet::tickedCount() const
{
    return int(std::count_if(m_rows.begin(), m_rows.end(), [](const QCheckBox *row) { return row->isChecked(); }));
}

void PatientMultiSelectSheet::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Made before it is placed, or placed in another language: its texts follow its scope. Only
    // the texts change here: a language change reaches every child in turn, which must stay.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::ParentChange)
        retranslate();
}

void PatientMultiSelectSheet::retranslate()
{
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    if (m_message)
        m_message->setText(m_state == State::failed ? texts.homePatientListFailed() : texts.homeNoPatientsGranted());
    if (m_title)
        m_title->setText(texts.homeSendToPatients());
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_offered[i].recipientEmail.isEmpty())
            m_rows[i]->setText(texts.homePatientFallbackName());
    refreshActions();
}

QSet<QString> PatientMultiSelectSheet::tickedIds() const
{
    QSet<QString> ticked;
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i]->isChecked())
            ticked.insert(m_offered[i].recipientId);
    return ticked;
}

void PatientMultiSelectSheet::rebuild()
{
    // The ticks survive a rebuild of the same list.
    const QSet<QString> ticked = tickedIds();
    // Gone at once, so that nothing finds the old rows and buttons (a rebuild never runs from
    // one of their own signals).
    delete m_body;
    m_rows.clear();
    m_offered.clear();
    m_message = nullptr;
    m_title = nullptr;
    m_selectAll = nullptr;
    m_send = nullptr;
    m_body = new QWidget(this);
    m_layout->addWidget(m_body);
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    const AsyncValue<std::vector<Patient>> patients = m_container.read(patientsProvider);
    if (!patients.hasValue() && !patients.hasError()) {
        m_state = State::loading;
        column->addWidget(new ProgressRing(44, 3, toQColor(colors(this).primary), m_body), 0, Qt::AlignCenter);
        return;
    }
    if (patients.hasError()) {
        m_state = State::failed;
    } else {
        for (const Patient &patient : patients.value().value_or(std::vector<Patient>{}))
            if (!patient.isBuiltin)
                m_offered.push_back(patient);
        m_state = m_offered.empty() ? State::empty : State::choosing;
    }
    if (m_state == State::choosing)
        buildChooser(column, ticked);
    else
        buildMessage(column);
}

void PatientMultiSelectSheet::buildMessage(QVBoxLayout *column)
{
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    m_message =
        new QLabel(m_state == State::failed ? texts.homePatientListFailed() : texts.homeNoPatientsGranted(), m_body);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    AppStyle::setTextStyle(m_message, {16, 400, colors(this).textMuted});
    column->addWidget(m_message);
}

void PatientMultiSelectSheet::buildChooser(QVBoxLayout *column, const QSet<QString> &ticked)
{
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    const AppPalette &palette = colors(this);
    auto *handle = new QWidget(m_body);
    handle->setFixedSize(40, 4);
    handle->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(toQColor(palette.border).name()));
    column->addWidget(handle, 0, Qt::AlignHCenter);
    auto *heading = new QHBoxLayout;
    m_title = new QLabel(texts.homeSendToPatients(), m_body);
    AppStyle::setTextStyle(m_title, {20, 600, palette.textPrimary});
    heading->addWidget(m_title, 1);
    m_selectAll = new QPushButton(m_body);
    m_selectAll->setObjectName(QStringLiteral("patient-multi-select-all"));
    AppStyle::setButtonVariant(m_selectAll, ButtonVariant::text);
    heading->addWidget(m_selectAll);
    column->addLayout(heading);

    auto *scroll = new QScrollArea(m_body);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(buildRows(ticked));
    column->addWidget(scroll, 1);

    m_send = new QPushButton(m_body);
    m_send->setObjectName(QStringLiteral("patient-multi-select-send"));
    AppStyle::setButtonVariant(m_send, ButtonVariant::filled);
    column->addWidget(m_send);

    connect(m_selectAll, &QPushButton::clicked, this, [this] {
        const bool all = tickedCount() == int(m_rows.size());
        for (QCheckBox *row : m_rows)
            row->setChecked(!all);
    });
    connect(m_send, &QPushButton::clicked, this, [this] {
        std::vector<Patient> ticked;
        for (std::size_t i = 0; i < m_rows.size(); ++i)
            if (m_rows[i]->isChecked())
                ticked.push_back(m_offered[i]);
        if (!ticked.empty())
            emit sendRequested(ticked);
    });
    refreshActions();
}

QWidget *PatientMultiSelectSheet::buildRows(const QSet<QString> &ticked)
{
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    const QIcon person = homeToolIcon(QStringLiteral("person"), toQColor(colors(this).textMuted), 22);
    for (const Patient &patient : m_offered) {
        const bool named = !patient.recipientEmail.isEmpty();
        auto *row = new QCheckBox(named ? patient.recipientEmail : texts.homePatientFallbackName(), list);
        row->setIcon(person);
        // An address reads left to right in every language.
        if (named)
            row->setLayoutDirection(Qt::LeftToRight);
        row->setChecked(ticked.contains(patient.recipientId));
        rows->addWidget(row);
        m_rows.push_back(row);
        connect(row, &QCheckBox::toggled, this, &PatientMultiSelectSheet::refreshActions);
    }
    rows->addStretch(1);
    return list;
}

void PatientMultiSelectSheet::refreshActions()
{
    if (!m_send)
        return;
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    const int ticked = tickedCount();
    m_send->setText(texts.homePatientSendCount(ticked));
    m_send->setEnabled(ticked > 0);
    m_selectAll->setText(ticked == int(m_rows.size()) ? texts.homeDeselectAll() : texts.homeSelectAll());
}

} // namespace kivoru
