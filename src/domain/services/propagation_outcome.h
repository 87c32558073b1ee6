#pragma once

#include <QString>

#include <functional>
#include <utility>
#include <vector>

namespace kivoru {

// One patient that boards are sent to.
struct PropagationRecipient {
    QString email;
    QString id;

    friend bool operator==(const PropagationRecipient &, const PropagationRecipient &) = default;
};

// The result of sending boards to patients.
struct PropagationOutcome {
    int total = 0;
    // Patients whose copy failed.
    int failed = 0;
    // Source board id to the labels of its copied tiles that lead to a board that was not
    // copied, in the order the backend reported them; labels are unique per board and may be
    // empty.
    std::vector<std::pair<QString, std::vector<QString>>> danglingNav;

    // Adds `label` to the board's set, keeping the first place of each.
    void addDangling(const QString &sourceId, const QString &label);
};

// Called after each patient with the number handled and the number of patients.
using PropagationProgress = std::function<void(int done, int total)>;

inline void PropagationOutcome::addDangling(const QString &sourceId, const QString &label)
{
    for (auto &[id, labels] : danglingNav) {
        if (id != sourceId)
            continue;
        for (const QString &known : labels)
            if (known == label)
                return;
        labels.push_back(label);
        return;
    }
    danglingNav.push_back({sourceId, {label}});
}

} // namespace kivoru
