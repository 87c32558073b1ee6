#pragma once

#include "domain/enums.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <Qt>

#include <optional>

namespace kivoru {

// Letters of each script class counted in one or more texts.
struct ScriptTally {
    int arabic = 0;
    int hebrew = 0;
    int latin = 0;

    bool hasLetters() const { return arabic != 0 || hebrew != 0 || latin != 0; }
    friend bool operator==(const ScriptTally &, const ScriptTally &) = default;
};

// The script that a text without any counted letter is taken to have. Set by the root view
// from the interface language; read and written on the UI thread only.
TextScript neutralScript();
void setNeutralScript(TextScript script);

ScriptTally scriptTallyOf(QStringView text);
ScriptTally scriptTallyOf(const QStringList &texts);

// Strict majority of the counted letters; latinOrOther for ties and letterless texts.
TextScript detectScript(QStringView text);
// As detectScript, but a letterless text follows the neutral script.
TextScript _displayScriptOf(QStringView text);
Qt::LayoutDirection scriptDirectionOf(QStringView text);
// None for a text that is blank after trimming: the field keeps its inherited direction.
std::optional<Qt::LayoutDirection> inputDirectionOf(QStringView text);
// "he-IL", "ar-SA" or "en-US".
QString ttsLocaleFor(QStringView text);

// White space as the program's text splitting and trimming treat it (the byte-order mark
// included).
bool isScriptWhiteSpace(char16_t unit);

} // namespace kivoru
