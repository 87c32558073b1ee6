#pragma once

// What the home's board actions reach outside this folder: the patient chooser and the sending
// of boards to patients (made elsewhere), and the "Save as" dialog of exports.

#include "domain/services/patient.h"
#include "presentation/home/board_share.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace kivoru {

struct HomeBoardHooks {
    // Opens the patient chooser over the context; the ticked patients, empty when dismissed.
    std::function<QCoro::Task<std::vector<Patient>>(QWidget *context)> choosePatients;
    // Sends the boards to the patients; true when the sending was carried out.
    std::function<QCoro::Task<bool>(QWidget *context, std::vector<QString> boardIds, std::vector<Patient> patients)>
        propagate;
    SaveFileDialog saveDialog = qtSaveFileDialog();

    // Sending is offered only when both halves are there.
    bool canSend() const { return choosePatients && propagate; }
};

// True when the list holds a patient that is not built-in.
bool hasSendablePatient(const std::vector<Patient> &patients);

} // namespace kivoru
