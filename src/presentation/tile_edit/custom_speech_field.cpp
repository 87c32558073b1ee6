/*
 * A line edit that keeps its writing direction in step with its text and reports a person's edits
 * as custom speech. Every text change, typed or set by code, passes through followScript, while
 * soundChanged is sent for typed edits alone.
 */
#include "presentation/tile_edit/custom_speech_field.h"

#include "core/l10n/app_localizations.h"
#include "domain/script_detector.h"
#include "presentation/theme/localization_scope.h"

#include <QEvent>

namespace kivoru {

CustomSpeechField::CustomSpeechField(const QString &text, QWidget *parent) : QLineEdit(text, parent)
{
    setObjectName(QStringLiteral("custom-speech"));
    setMinimumHeight(48);
    connect(this, &QLineEdit::textChanged, this, &CustomSpeechField::followScript);
    // Only the person's edits are reports: text set by the owner is already the tile's.
    connect(this, &QLineEdit::textEdited, this,
            [this](const QString &edited) { emit soundChanged(edited.trimmed(), SoundSource::custom); });
    // The base constructor set the text before the signal was connected, so the first direction
    // has to be worked out by hand.
    followScript();
    retranslate();
}

void CustomSpeechField::changeEvent(QEvent *event)
{
    QLineEdit::changeEvent(event);
    // The hint's language is looked up from the widget's place in the tree, so a new parent can
    // change it as well.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::ParentChange)
        retranslate();
}

void CustomSpeechField::followScript()
{
    if (const std::optional<Qt::LayoutDirection> direction = inputDirectionOf(text()))
        setLayoutDirection(*direction);
    else
        unsetLayoutDirection();
}

void CustomSpeechField::retranslate()
{
    setPlaceholderText(l10nOr(this, AppLanguage::he).tileEditCustomSpeechHint());
}

} // namespace kivoru
