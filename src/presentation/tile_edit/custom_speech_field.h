#pragma once

// The field of the text a tile speaks in place of its word: one outlined line with rounded
// corners and the hint "Type the text to be spoken...". While it holds text it runs in the
// direction of that text's script; empty, in that of its surroundings. Each edit by the person
// reports the trimmed text as the tile's custom speech (empty text clears it).

#include "domain/enums.h"

#include <QLineEdit>
#include <QString>

namespace kivoru {

class CustomSpeechField : public QLineEdit {
    Q_OBJECT
public:
    explicit CustomSpeechField(const QString &text = QString(), QWidget *parent = nullptr);

signals:
    void soundChanged(QString soundPath, kivoru::SoundSource source);

protected:
    void changeEvent(QEvent *event) override;

private:
    void followScript();
    void retranslate();
};

} // namespace kivoru
