#pragma once

// The chooser of patients to send boards to, over patientsProvider, in the shared chooser
// layout: the patients without the built-in ones, one check row each (the e-mail left to right,
// or "Patient" without one, and a person avatar), "Send (n)" handing out the ticked ones in list
// order.

#include "domain/services/patient.h"
#include "platform/provider_container.h"
#include "presentation/home/selection_sheet.h"

#include <vector>

namespace kivoru {

class PatientMultiSelectSheet : public SelectionSheet {
    Q_OBJECT
public:
    explicit PatientMultiSelectSheet(ProviderContainer &container, QWidget *parent = nullptr);

    // The patients offered (built-in ones left out), in list order.
    const std::vector<Patient> &offered() const { return m_offered; }

signals:
    // "Send" with the ticked patients, in list order (never empty).
    void sendRequested(const std::vector<Patient> &patients);

protected:
    QString titleText(const AppLocalizations &texts) const override;
    QString emptyText(const AppLocalizations &texts) const override;
    QString failedText(const AppLocalizations &texts) const override;
    QString confirmText(const AppLocalizations &texts, int count) const override;
    QIcon messageIcon(const QColor &color) const override;
    QIcon confirmIcon(const QColor &color) const override;
    SelectionSheetRow *makeRow(int index, QWidget *parent) override;
    void retranslateRow(int index, SelectionSheetRow *row, const AppLocalizations &texts) override;
    void handOut() override;

private:
    void reload();

    ProviderContainer &m_container;
    std::vector<Patient> m_offered;
    ProviderSubscription m_patientsWatch;
};

} // namespace kivoru
