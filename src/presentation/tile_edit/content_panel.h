#pragma once

#include "presentation/tile_edit/content_rules.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QScrollArea>

#include <memory>
#include <optional>

class QLineEdit;

namespace kivoru {

class AacImageProvider;
class CategoryChoice;
class CustomSpeechField;
class NikudEditor;
class PictureChoiceSection;
class ProviderContainer;
class SegmentedChoice;
class TileEditSection;
class VoiceRecordingSection;
class WordAutocompleteField;

// The "Content" side of the tile editor: the tile's word with catalogue completion, its
// picture, how it speaks (its word, a text of its own or a recording), its vowel marks and its
// word category, in titled sections of one vertical scroll.
//
// The panel holds no tile. The editor hands it the values it edits with setInputs and merges
// every change the panel reports with `changed`. The word is the exception: its text lives in
// the panel's word field, which the editor reads and follows (wordField()). What the panel
// keeps of its own (the chosen voice mode, a running recording, the custom speech text) lasts
// as long as the panel; a new panel starts again from the editor's values.
class ContentPanel : public QScrollArea {
    Q_OBJECT
public:
    ContentPanel(ProviderContainer &container, const QString &word, const ContentPanelInputs &inputs,
                 QWidget *parent = nullptr);
    // A running recording is cancelled (its file goes).
    ~ContentPanel() override;

    void setInputs(const ContentPanelInputs &inputs);
    const ContentPanelInputs &inputs() const { return m_inputs; }

    // The chosen voice mode, else the one the tile opened with.
    VoiceMode effectiveVoiceMode() const;
    // A tap on a voice segment.
    void chooseVoiceMode(VoiceMode mode);
    // The picture mode chosen in the picture section, else the one the tile's values give.
    ImageMode effectiveImageMode() const;

    // Typing of the word is finished: the picture match from the word, then the word's own
    // vowel marks when it has none.
    QCoro::Task<> commitText();
    // A catalogue word was picked (the field already holds its word).
    QCoro::Task<> applySuggestion(ImageSuggestion suggestion, std::optional<WordCategory> category);

    // The parts, for the editor and tests.
    WordAutocompleteField *wordField() const { return m_word; }
    QLineEdit *wordEdit() const;
    QString trimmedWord() const;
    SegmentedChoice *voiceChoice() const { return m_voice; }
    CustomSpeechField *customSpeechField() const { return m_custom; }
    VoiceRecordingSection *recordingSection() const { return m_recording; }
    TileEditSection *nikudSection() const { return m_nikudSection; }
    // Null while the section is hidden.
    NikudEditor *nikudEditor() const;
    CategoryChoice *categoryChoice() const { return m_category; }
    PictureChoiceSection *pictureChoice() const { return m_picture; }

signals:
    void changed(const kivoru::TileContentChange &change);
    // The word field's text, as typed.
    void wordChanged(const QString &text);

protected:
    void changeEvent(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void build(const QString &word);
    void retranslate();
    // Shows the inputs, the word and the panel's own state in every section.
    void refresh();
    void refreshNikud();
    void playNikud();
    QCoro::Task<> applyNikudOverride();

    ProviderContainer &m_container;
    ContentPanelInputs m_inputs;
    std::optional<VoiceMode> m_chosenVoice;
    // The voice of the sound the tile opened with. It holds until a segment is chosen, also
    // when the sound changes under it: a removed recording leaves the record button on screen.
    VoiceMode m_openingVoice;
    // The trimmed word the tile had when the panel opened.
    QString m_initialWord;
    QString m_nikudKey;

    WordAutocompleteField *m_word = nullptr;
    PictureChoiceSection *m_picture = nullptr;
    SegmentedChoice *m_voice = nullptr;
    CustomSpeechField *m_custom = nullptr;
    VoiceRecordingSection *m_recording = nullptr;
    TileEditSection *m_nikudSection = nullptr;
    QPointer<NikudEditor> m_nikud;
    CategoryChoice *m_category = nullptr;
    std::vector<TileEditSection *> m_sections;
};

} // namespace kivoru
