#pragma once

// The chooser of patients to send boards to, over patientsProvider: a spinner while the list
// loads, a message when it cannot be loaded or holds no patient but the built-in ones, else the
// title, "Select all" / "Deselect all", one check row per patient (the e-mail left to right, or
// "Patient" without one) and "Send (n)", enabled once a patient is ticked.

#include "domain/services/patient.h"
#include "platform/provider_container.h"

#include <QSet>
#include <QString>
#include <QWidget>

#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kivoru {

class PatientMultiSelectSheet : public QWidget {
    Q_OBJECT
public:
    enum class State { loading, failed, empty, choosing };

    explicit PatientMultiSelectSheet(ProviderContainer &container, QWidget *parent = nullptr);

    State state() const { return m_state; }
    // The patients offered (built-in ones left out) and their rows, in list order.
    const std::vector<Patient> &offered() const { return m_offered; }
    const std::vector<QCheckBox *> &rows() const { return m_rows; }
    QLabel *messageLabel() const { return m_message; }
    QPushButton *selectAllButton() const { return m_selectAll; }
    QPushButton *sendButton() const { return m_send; }

signals:
    // "Send" with the ticked patients, in list order (never empty).
    void sendRequested(const std::vector<Patient> &patients);

protected:
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    // The recipients of the ticked rows.
    QSet<QString> tickedIds() const;
    // The message of a list that failed to load or offers nobody.
    void buildMessage(QVBoxLayout *column);
    // The title with "Select all", the rows and "Send".
    void buildChooser(QVBoxLayout *column, const QSet<QString> &ticked);
    // The check rows of the offered patients, ticked where `ticked` names them.
    QWidget *buildRows(const QSet<QString> &ticked);
    void retranslate();
    void refreshActions();
    int tickedCount() const;

    ProviderContainer &m_container;
    State m_state = State::loading;
    std::vector<Patient> m_offered;
    std::vector<QCheckBox *> m_rows;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_layout = nullptr;
    QLabel *m_message = nullptr;
    QLabel *m_title = nullptr;
    QPushButton *m_selectAll = nullptr;
    QPushButton *m_send = nullptr;
    ProviderSubscription m_patientsWatch;
};

} // namespace kivoru
