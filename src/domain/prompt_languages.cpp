/*
 * Splits a prompt at white space and lets each word vote for one language by its letters. The
 * votes are then filtered by count and share, so a stray foreign word does not add a language to a
 * longer prompt.
 */
#include "domain/prompt_languages.h"

#include "domain/script_detector.h"

#include <algorithm>

namespace kivoru {

std::optional<AppLanguage> _wordLanguage(QStringView word)
{
    const ScriptTally t = scriptTallyOf(word);
    if (!t.hasLetters())
        return std::nullopt;
    if (t.hebrew >= t.arabic && t.hebrew >= t.latin)
        return AppLanguage::he;
    // Hebrew has already lost here, so only Latin and Arabic are left to compare.
    if (t.latin > t.arabic)
        return AppLanguage::en;
    return AppLanguage::ar;
}

std::vector<AppLanguage> promptLanguagesOf(QStringView prompt)
{
    struct Votes {
        AppLanguage language;
        int count;
    };
    std::vector<Votes> votes; // in order of first vote

    const auto vote = [&votes](QStringView piece) {
        const auto language = _wordLanguage(piece);
        if (!language)
            return;
        const auto it =
            std::find_if(votes.begin(), votes.end(), [&](const Votes &v) { return v.language == *language; });
        if (it == votes.end())
            votes.push_back({*language, 1});
        else
            ++it->count;
    };

    qsizetype start = 0;
    const qsizetype n = prompt.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (isScriptWhiteSpace(prompt[i].unicode())) {
            // Repeated white space gives empty pieces, which have no letters and cast no vote.
            vote(prompt.mid(start, i - start));
            start = i + 1;
        }
    }
    // The last word has no white space after it, so the loop leaves it uncounted.
    vote(prompt.mid(start));

    int total = 0;
    int top = 0;
    for (const Votes &v : votes) {
        total += v.count;
        top = std::max(top, v.count);
    }

    std::vector<AppLanguage> result;
    for (const Votes &v : votes) {
        // With 8 Hebrew and 2 English words the share is 2/10 and English stays; with 9 and 2 it
        // is about 0.18 and English drops out. The total is never zero here, since every entry
        // holds a vote.
        const bool share = v.count >= 2 && static_cast<double>(v.count) / static_cast<double>(total) >= 0.2;
        // Languages that tie for the top all stay, even with one word each.
        if (v.count == top || v.count >= 3 || share)
            result.push_back(v.language);
    }
    return result;
}

} // namespace kivoru
