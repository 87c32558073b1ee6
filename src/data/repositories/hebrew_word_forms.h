#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace kivoru {

// Typed Hebrew forms (present tense, everyday synonyms) and the catalogue word that stands for
// each. Keys are compared exactly; callers normalise first.
const QHash<QString, QString> &hebrewRedirects();
std::optional<QString> hebrewRedirectTarget(const QString &typed);

// Candidate infinitives for a present-tense form, most likely first, without repeats. Never
// empty: a word no rule fits still gives lamed + the word.
QStringList resolveHebrewVerbCandidates(const QString &word);

} // namespace kivoru
