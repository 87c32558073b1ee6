#pragma once

// Sending copies of own boards to patients: the progress dialog while the sync service copies
// them, the result message and the warning about navigation tiles that will lead nowhere.

#include "domain/enums.h"
#include "domain/services/patient.h"
#include "domain/services/propagation_outcome.h"
#include "platform/provider_container.h"

#include <QCoro/QCoroTask>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;

namespace kivoru {

class AppLocalizations;
class UiDelay;

// The values the flow owns and the progress dialog listens to.
class PropagationProgressState : public QObject {
    Q_OBJECT
public:
    explicit PropagationProgressState(int total, QObject *parent = nullptr) : QObject(parent), m_total(total) {}
    int done() const { return m_done; }
    int total() const { return m_total; }
    bool finished() const { return m_finished; }
    void setDone(int done);
    void finish();

signals:
    void changed();

private:
    int m_done = 0;
    int m_total;
    bool m_finished = false;
};

// The dialog's content: a progress ring, "Sending… (done/total)" and, 10 s after it opened,
// "Close". It closes its dialog when the sending finishes or when Close is pressed; closing
// it early does not stop the sending.
class PropagationProgressDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCloseAfterMs = 10000;

    PropagationProgressDialog(PropagationProgressState *state, AppLanguage language, QWidget *parent = nullptr);
    ~PropagationProgressDialog() override;

    QString progressText() const;
    bool isCloseShown() const;
    QPushButton *closeButton() const { return m_close; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void closeDialog();

    QPointer<PropagationProgressState> m_state;
    QLabel *m_text;
    QPushButton *m_close;
    UiDelay *m_closeTimer;
    AppLanguage m_language;
    bool m_closeShown = false;
};

// Sends `boardIds` to `patients` and reports the outcome over the window of `context`. True
// when the sending was carried out (whatever the outcome per patient), false when nothing was
// sent: an empty list, or a sending that failed as a whole (its dialog closes and an error
// message shows).
QCoro::Task<bool> runPropagation(QWidget *context, ProviderContainer &container, QStringList boardIds,
                                 std::vector<Patient> patients);

// Opens the patient chooser over the window of `context`: the patients of patientsProvider
// without the built-in ones, each with a check box; gives the ticked ones in list order, none
// when the chooser is dismissed.
QCoro::Task<std::optional<std::vector<Patient>>> showPatientMultiSelectSheet(QWidget *context,
                                                                             ProviderContainer &container);

// The message after sending `boardCount` boards to `patientCount` patients. Failed copies are
// reported as failed with their number; nothing retries them later, so the text never says
// they will follow.
QString propagationResultText(int boardCount, int patientCount, const PropagationOutcome &outcome,
                              const AppLocalizations &texts);

// One line of the warning about links that will not work: the board's name (when it has
// one), ": " and its tile labels, each in gershayim in every language, or the unnamed-tile
// text when blank.
QString danglingNavLine(const std::optional<QString> &boardName, const std::vector<QString> &labels,
                        const AppLocalizations &texts);

// The lines of the warning, one per board of the map, the boards' names read from the
// repository (also deleted ones; an unreadable board has no name).
QCoro::Task<QStringList> danglingNavLines(ProviderContainer &container, PropagationOutcome outcome,
                                          AppLanguage language);
// Shows the warning over the window of `root` in `language` and waits until it is closed.
QCoro::Task<> _showDanglingNavWarning(ProviderContainer &container, QWidget *root, PropagationOutcome outcome,
                                      AppLanguage language);

} // namespace kivoru
