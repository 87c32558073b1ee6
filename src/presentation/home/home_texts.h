#pragma once

// The fixed texts of the home screen, its folder cards and the sending of boards to patients,
// in the three interface languages, and the texts made from counts.

#include "domain/enums.h"
#include "domain/services/propagation_outcome.h"

#include <QString>

#include <optional>
#include <vector>

class QWidget;

namespace kivoru {

enum class HomeText {
    communicationBoards,
    patients,
    settings,
    editMode,
    lockHelp,
    message,
    close,
    updateAvailable,
    update,
    myBoards,
    packBoards,
    templateBoards,
    specialBoards,
    noBoards,
    addBoards,
    collapseFolder,
    expandFolder,
    sending,
    danglingTitle,
    danglingIntro,
    danglingFix,
    gotIt,
    unnamedTile,
    sendFailed,
    sendToPatients,
};

QString homeText(HomeText text, AppLanguage language);
// The interface language of a widget's localisation scope (Hebrew outside every scope).
AppLanguage homeLanguageOf(const QWidget *context);

// The product name of the header.
QString productName(AppLanguage language);

// "Sending… (2/5)".
QString sendingProgressText(int done, int total, AppLanguage language);

// "one board" / "3 boards"; "one patient" / "3 patients".
QString sharingBoardCountText(int count, AppLanguage language);
QString sharingPatientCountText(int count, AppLanguage language);

// The message after sending `boardCount` boards to `patientCount` patients. Failed copies are
// reported as failed with their number; nothing retries them later, so the text never says
// they will follow.
QString propagationResultText(int boardCount, int patientCount, const PropagationOutcome &outcome,
                              AppLanguage language);

// One line of the warning about links that will not work: the board's name (when it has
// one), ": " and its tile labels, each in gershayim, or "Unnamed tile" when blank.
QString danglingNavLine(const std::optional<QString> &boardName, const std::vector<QString> &labels,
                        AppLanguage language);

} // namespace kivoru
