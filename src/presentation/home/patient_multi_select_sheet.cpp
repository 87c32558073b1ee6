/*
 * Fills the shared selection sheet with the patients from patientsProvider and hands out the
 * ticked ones. Each change of the provider runs reload(), which picks the loading, failed or
 * listed view of the base class; the base then calls back into makeRow, the text methods and
 * handOut. Rows are addressed by index, so m_offered and the id list given to showListed must hold
 * the same patients in the same order.
 */
#include "presentation/home/patient_multi_select_sheet.h"

#include "data/providers/session_providers.h"
#include "presentation/home/home_tool_icons.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>

namespace kivoru {

namespace {

// The circular avatar of a patient row: a person in the primary colour on that colour at alpha 30.
QLabel *patientAvatar(const QColor &primary, QWidget *parent)
{
    constexpr int diameter = 40;
    const qreal dpr = parent ? parent->devicePixelRatioF() : 1.0;
    // The pixmap is made in device pixels, 80 by 80 at a ratio of 2, and then told its ratio, so
    // the drawing below works in logical units of 40 and stays sharp.
    QPixmap pixmap(QSize(diameter, diameter) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor circle = primary;
    circle.setAlpha(30);
    painter.setBrush(circle);
    painter.drawEllipse(QRectF(0, 0, diameter, diameter));
    // A 24 icon in a circle of 40 leaves (40 - 24) / 2 = 8 on each side.
    homeToolIcon(QStringLiteral("person"), primary, 24).paint(&painter, QRect(8, 8, 24, 24));
    painter.end();
    auto *avatar = new QLabel(parent);
    avatar->setObjectName(QStringLiteral("patient-avatar"));
    avatar->setFixedSize(diameter, diameter);
    avatar->setPixmap(pixmap);
    return avatar;
}

} // namespace

PatientMultiSelectSheet::PatientMultiSelectSheet(ProviderContainer &container, QWidget *parent)
    : SelectionSheet(parent), m_container(container)
{
    setObjectName(QStringLiteral("patient-multi-select"));
    m_patientsWatch = container.listen(patientsProvider, [this](const auto &, const auto &) { reload(); });
    // The provider may already hold a list, so the first view is built here without waiting for a
    // change.
    reload();
}

void PatientMultiSelectSheet::reload()
{
    const AsyncValue<std::vector<Patient>> patients = m_container.read(patientsProvider);
    m_offered.clear();
    // Neither a value nor an error means still loading. showLoading keeps the listed ids, so ticks
    // survive a refresh and are only dropped if the new list lacks them.
    if (!patients.hasValue() && !patients.hasError()) {
        showLoading();
        return;
    }
    // Tested before the value, so an error shows the failure text even if an earlier list is still
    // held. This also drops the ticks.
    if (patients.hasError()) {
        showFailed();
        return;
    }
    QStringList ids;
    // Both lists skip built-in patients together. From A, built-in B and C come the rows A and C,
    // and row 1 is C in m_offered as well as in ids.
    for (const Patient &patient : patients.value().value_or(std::vector<Patient>{})) {
        if (patient.isBuiltin)
            continue;
        m_offered.push_back(patient);
        ids << patient.recipientId;
    }
    showListed(ids);
}

QString PatientMultiSelectSheet::titleText(const AppLocalizations &texts) const
{
    return texts.homeSendToPatients();
}

QString PatientMultiSelectSheet::emptyText(const AppLocalizations &texts) const
{
    return texts.homeNoPatientsGranted();
}

QString PatientMultiSelectSheet::failedText(const AppLocalizations &texts) const
{
    return texts.homePatientListFailed();
}

QString PatientMultiSelectSheet::confirmText(const AppLocalizations &texts, int count) const
{
    return texts.homePatientSendCount(count);
}

QIcon PatientMultiSelectSheet::messageIcon(const QColor &color) const
{
    return homeToolIcon(QStringLiteral("supervisor_account"), color, 64);
}

QIcon PatientMultiSelectSheet::confirmIcon(const QColor &color) const
{
    return homeToolIcon(QStringLiteral("send"), color, 20);
}

SelectionSheetRow *PatientMultiSelectSheet::makeRow(int index, QWidget *parent)
{
    // The index counts offered patients, not those of the provider.
    const Patient &patient = m_offered[std::size_t(index)];
    const bool named = !patient.recipientEmail.isEmpty();
    SelectionSheetRow::Content content;
    content.title = named ? patient.recipientEmail : l10nOr(this, AppLanguage::he).homePatientFallbackName();
    // An address reads left to right in every language.
    if (named)
        content.titleDirection = Qt::LeftToRight;
    // Made under the list widget first; the row takes it over as its own child.
    content.trailing = patientAvatar(toQColor(colors(this).primary), parent);
    return new SelectionSheetRow(std::move(content), parent);
}

void PatientMultiSelectSheet::retranslateRow(int index, SelectionSheetRow *row, const AppLocalizations &texts)
{
    // Only the fallback name depends on the language; an e-mail stays as makeRow set it.
    if (m_offered[std::size_t(index)].recipientEmail.isEmpty())
        row->setTitle(texts.homePatientFallbackName());
}

void PatientMultiSelectSheet::handOut()
{
    // In list order, whatever the order of ticking.
    std::vector<Patient> ticked;
    // Walks the offered list and not the selection, which is in ticking order: ticking C and then
    // A still sends A, C. The base calls this only with at least one tick.
    for (const Patient &patient : m_offered)
        if (selectedIds().contains(patient.recipientId))
            ticked.push_back(patient);
    emit sendRequested(ticked);
}

} // namespace kivoru
