/*
 * Builds the scrolling column in which a tile's text, picture, voice, vowel marks and category are
 * edited. The panel does not write to the tile: each edit goes out as a signal carrying only the
 * fields it changes, and the owner hands the resulting values back through setInputs(), which
 * refreshes the sections. The voice mode is kept here apart from those values, so a mode can be
 * open before any sound is stored for it. Committing a word or taking a suggestion starts a
 * coroutine that may also look up vowel marks, and the panel may be gone by the time it resumes.
 */
#include "presentation/tile_edit/content_panel.h"

#include "core/l10n/app_localizations.h"
#include "core/utils/spoken_text.h"
#include "data/providers/catalog_providers.h"
#include "data/providers/speech_providers.h"
#include "data/providers/vocabulary_providers.h"
#include "data/services/debug_log_service.h"
#include "data/services/word_overrides.h"
#include "domain/services/tts_service.h"
#include "platform/owned_task.h"
#include "platform/provider_container.h"
#include "presentation/home/home_tool_icons.h"
#include "presentation/theme/app_fonts.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/tile_edit/category_choice.h"
#include "presentation/tile_edit/custom_speech_field.h"
#include "presentation/tile_edit/picture_choice_section.h"
#include "presentation/tile_edit/tile_edit_section.h"
#include "presentation/tile_edit/voice_recording_section.h"
#include "presentation/widgets/nikud_editor.h"
#include "presentation/widgets/segmented_choice.h"
#include "presentation/widgets/word_autocomplete_field.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <exception>

namespace kivoru {

namespace {

constexpr int kContentSectionGap = 12;
constexpr int kContentScrollBarWidth = 12;
constexpr int kContentVoiceMinWidth = 160;

// This is the order of the voice segments: a tapped index is looked up here, and voiceIndex() goes
// the other way. The three empty labels in build() and the texts and icons in retranslate() follow
// the same order.
const VoiceMode kContentVoiceOrder[] = {VoiceMode::tts, VoiceMode::customTts, VoiceMode::recording};

int voiceIndex(VoiceMode mode)
{
    for (int i = 0; i < 3; ++i)
        if (kContentVoiceOrder[i] == mode)
            return i;
    // A mode outside the order selects the first segment, so the result is always a valid index.
    return 0;
}

} // namespace

// The opening voice mode and the initial word are taken once and not derived again when new inputs
// arrive. build() has to run first, because retranslate() and refresh() use the controls it makes.
ContentPanel::ContentPanel(ProviderContainer &container, const QString &word, const ContentPanelInputs &inputs,
                           QWidget *parent)
    : QScrollArea(parent), m_container(container), m_inputs(inputs),
      m_openingVoice(initialVoiceMode(inputs.soundSource)), m_initialWord(word.trimmed())
{
    setObjectName(QStringLiteral("tile-edit-content"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Always shown; Qt puts it on the end side, the left in right-to-left layout.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    verticalScrollBar()->setFixedWidth(kContentScrollBarWidth);
    // The background is painted in viewportEvent() instead, with the colour of the current theme.
    viewport()->setAutoFillBackground(false);
    build(word);
    retranslate();
    refresh();
}

// The word field is a child and is deleted only after this body has run. Cutting its signals here
// keeps a late commit or suggestion from reaching a panel that is already partly destroyed.
ContentPanel::~ContentPanel()
{
    // The recording section cancels its own running recording as it goes.
    if (m_word)
        disconnect(m_word, nullptr, this, nullptr);
}

void ContentPanel::build(const QString &word)
{
    auto *inner = new QWidget;
    inner->setObjectName(QStringLiteral("tile-edit-content-inner"));
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(kContentSectionGap);

    // Sections are stored in the order they are added, and retranslate() gives them titles by that
    // position. A new section therefore needs its title at the same place in the array there.
    auto addSection = [&](int index) {
        auto *section = new TileEditSection(index, QString(), inner);
        m_sections.push_back(section);
        column->addWidget(section);
        return section;
    };

    // Text.
    TileEditSection *text = addSection(0);
    m_word = new WordAutocompleteField(m_container.read(aacImageProvider),
                                       WordAutocompleteField::Options{.hintText = QString(),
                                                                      .autofocus = !m_inputs.isEditing,
                                                                      .dismissOnScroll = false,
                                                                      .minQueryLength = 2,
                                                                      .maxSuggestions = 20},
                                       text);
    m_word->setObjectName(QStringLiteral("tile-edit-word"));
    // The text is set before textChanged is connected, so the opening word is not reported as an
    // edit and the handler does not run while the picture section does not exist yet.
    m_word->setText(word);
    text->addChild(m_word);
    connect(m_word->lineEdit(), &QLineEdit::textChanged, this, [this](const QString &typed) {
        emit wordChanged(typed);
        // The picture section gets the typed text directly, since the word is not part of the
        // inputs that refresh() hands on.
        m_picture->setWord(typed);
        refresh();
    });
    connect(m_word, &WordAutocompleteField::committed, this, [this] { startOwned(commitText(), this); });
    connect(m_word, &WordAutocompleteField::suggestionSelected, this,
            [this](const ImageSuggestion &suggestion, std::optional<WordCategory> category) {
                startOwned(applySuggestion(suggestion, category), this);
            });

    // Image: where the picture comes from.
    TileEditSection *image = addSection(1);
    m_picture = new PictureChoiceSection(m_container, m_inputs, word, m_initialWord, image);
    image->addChild(m_picture);
    connect(m_picture, &PictureChoiceSection::changed, this, &ContentPanel::changed);

    // Voice.
    TileEditSection *voice = addSection(2);
    m_voice = new SegmentedChoice({QString(), QString(), QString()}, voiceIndex(effectiveVoiceMode()), voice);
    m_voice->setObjectName(QStringLiteral("tile-edit-voice"));
    m_voice->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // In a narrow column the segments share what there is and cut their words short.
    m_voice->setMinimumWidth(kContentVoiceMinWidth);
    m_voice->setFont(appFont(12, 500));
    voice->addChild(m_voice);
    connect(m_voice, &SegmentedChoice::chosen, this, [this](int index) { chooseVoiceMode(kContentVoiceOrder[index]); });
    // The sound path holds spoken text only while the source is custom; for any other source the
    // field starts empty rather than showing a path.
    const QString custom =
        m_inputs.soundSource == SoundSource::custom ? m_inputs.soundPath.value_or(QString()) : QString();
    m_custom = new CustomSpeechField(custom, voice);
    m_custom->setObjectName(QStringLiteral("tile-edit-custom-speech"));
    voice->addChild(m_custom);
    connect(m_custom, &CustomSpeechField::soundChanged, this, [this](const QString &path, SoundSource source) {
        TileContentChange change;
        change.soundPath = path;
        change.soundSource = source;
        emit changed(change);
        // The vowel marks follow the text.
        refresh();
    });
    m_recording =
        new VoiceRecordingSection(m_container, m_inputs.tileId, m_inputs.soundPath, m_inputs.soundSource, voice);
    m_recording->setObjectName(QStringLiteral("tile-edit-recording"));
    voice->addChild(m_recording);
    connect(m_recording, &VoiceRecordingSection::soundChanged, this, [this](const QString &path, SoundSource source) {
        TileContentChange change;
        change.soundPath = path;
        change.soundSource = source;
        emit changed(change);
    });

    // Vowel marks.
    m_nikudSection = addSection(3);
    m_nikudSection->setObjectName(QStringLiteral("tile-edit-nikud"));

    // Category.
    TileEditSection *category = addSection(4);
    m_category = new CategoryChoice(m_inputs.category, category);
    category->addChild(m_category);
    connect(m_category, &CategoryChoice::picked, this, [this](WordCategory picked) {
        TileContentChange change;
        change.category = picked;
        emit changed(change);
    });

    column->addStretch(1);
    setWidget(inner);
}

void ContentPanel::retranslate()
{
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    // One title for each section, in the order build() adds them; the loop below relies on the two
    // having the same length.
    const QString titles[] = {texts.tileEditTextSection(), texts.tileEditImageSection(), texts.tileEditVoiceSection(),
                              texts.nikudEditorTitle(), texts.tileEditCategorySection()};
    for (std::size_t i = 0; i < m_sections.size(); ++i)
        m_sections[i]->setTitle(titles[i]);
    m_word->lineEdit()->setPlaceholderText(texts.tileEditWordHint());
    const QColor ink = toQColor(colors(this).textPrimary);
    m_voice->segment(0)->setText(texts.tileEditVoiceTts());
    m_voice->segment(1)->setText(texts.tileEditVoiceCustom());
    m_voice->segment(2)->setText(texts.tileEditRecording());
    m_voice->setSegmentIcon(0, homeToolIcon(QStringLiteral("volume_up"), ink, 18));
    m_voice->setSegmentIcon(1, homeToolIcon(QStringLiteral("edit"), ink, 18));
    m_voice->setSegmentIcon(2, homeToolIcon(QStringLiteral("mic"), ink, 18));
}

VoiceMode ContentPanel::effectiveVoiceMode() const
{
    // A segment the user has tapped wins over the opening mode for the rest of the panel's life,
    // whatever sound source later inputs carry.
    return m_chosenVoice.value_or(m_openingVoice);
}

ImageMode ContentPanel::effectiveImageMode() const
{
    return m_picture->effectiveMode();
}

QLineEdit *ContentPanel::wordEdit() const
{
    return m_word->lineEdit();
}

QString ContentPanel::trimmedWord() const
{
    return m_word->text().trimmed();
}

void ContentPanel::setInputs(const ContentPanelInputs &inputs)
{
    // The owner answers a reported change with new inputs, so equal values stop here and do not
    // refresh every section again.
    if (inputs == m_inputs)
        return;
    m_inputs = inputs;
    refresh();
}

void ContentPanel::chooseVoiceMode(VoiceMode mode)
{
    // Leaving the recording mode ends a running recording before its section is hidden; choosing
    // the recording segment again leaves it alone.
    if (mode != VoiceMode::recording)
        m_recording->cancelIfRecording();
    // The mode is stored before the change is emitted, because the owner may call setInputs() from
    // within the signal, and the refresh that follows must already see the new mode.
    m_chosenVoice = mode;
    // The change first: the owner's new values then reach the rebuilt sections, so a fresh
    // vowel-mark editor starts from the marks the switch kept.
    if (std::optional<TileContentChange> change =
            voiceModeChange(mode, trimmedWord(), m_custom->text(), m_inputs.nikudText))
        emit changed(*change);
    // Still needed after the signal: a switch may give no change, or the owner may hand back equal
    // inputs, and then nothing else would show the new mode's controls.
    refresh();
}

// Brings every section in line with the current inputs and voice mode. It emits nothing itself and
// can be called repeatedly, as happens on each typed letter.
void ContentPanel::refresh()
{
    const VoiceMode voice = effectiveVoiceMode();
    m_voice->setSelected(voiceIndex(voice));
    m_custom->setVisible(voice == VoiceMode::customTts);
    m_recording->setVisible(voice == VoiceMode::recording);
    m_recording->setTileId(m_inputs.tileId);
    m_recording->setTileSound(m_inputs.soundPath, m_inputs.soundSource);
    m_category->setCategory(m_inputs.category);
    m_picture->setInputs(m_inputs);
    refreshNikud();
}

// Ends in one of three ways: no editor while recording, the same editor with new values while the
// marks belong to the same text, or a fresh editor when they move to another text.
void ContentPanel::refreshNikud()
{
    const VoiceMode voice = effectiveVoiceMode();
    m_nikudSection->setVisible(voice != VoiceMode::recording);
    if (voice == VoiceMode::recording) {
        // Away from the screen the editor reports nothing: the stored marks stay as they are.
        delete m_nikud;
        m_nikudKey.clear();
        return;
    }
    const QString source = nikudSourceText(voice, trimmedWord(), m_custom->text());
    // The key says which text the marks belong to. Going from plain speech to custom speech turns
    // "nikud_word" into "nikud_custom", so the old editor is replaced.
    const QString key = voice == VoiceMode::customTts ? QStringLiteral("nikud_custom") : QStringLiteral("nikud_word");
    // Typing changes the source text but not the key, so the editor is kept and updated in place
    // rather than rebuilt at each letter.
    if (m_nikud && key == m_nikudKey) {
        m_nikud->setInputs(source, m_inputs.nikudText);
        return;
    }
    delete m_nikud;
    m_nikudKey = key;
    // "Play" is offered whenever the text has letters: the editor shows it only then.
    m_nikud = new NikudEditor(source, m_inputs.nikudText, true, m_nikudSection);
    m_nikudSection->addChild(m_nikud);
    // A widget added to a parent that is already visible stays hidden until it is shown
    // explicitly.
    m_nikud->show();
    connect(m_nikud, &NikudEditor::changed, this, [this](std::optional<QString> nikud) {
        TileContentChange change;
        // The optional is wrapped so that an editor without marks still reports a value, which is
        // different from a change that does not mention the marks.
        change.nikudText = Clearable<QString>(std::move(nikud));
        emit changed(change);
    });
    connect(m_nikud, &NikudEditor::playRequested, this, &ContentPanel::playNikud);
}

// Speaks the marks held in the inputs, not a state read from the editor, so an edit is heard once
// the owner has handed it back.
void ContentPanel::playNikud()
{
    const QString source = nikudSourceText(effectiveVoiceMode(), trimmedWord(), m_custom->text());
    if (source.isEmpty())
        return;
    if (std::shared_ptr<TtsService> tts = m_container.read(ttsProvider))
        startOwned(tts->speak(vocalizedOrPlain(m_inputs.nikudText, source)), this);
}

// The picture is matched first and the marks are looked up afterwards, so the look-up works with
// the inputs as they stand once the match is done.
QCoro::Task<> ContentPanel::commitText()
{
    if (effectiveImageMode() == ImageMode::fromText) {
        // The panel can be deleted while the match is running, and everything after the wait uses
        // its members; the guarded pointer tells whether it still exists.
        QPointer<ContentPanel> self(this);
        QCoro::Task<> matching = m_picture->autoMatchImageFromText();
        co_await matching;
        if (!self)
            co_return;
    }
    co_await applyNikudOverride();
}

// The arguments are taken by value because the coroutine can outlive the signal whose references
// it was started with.
QCoro::Task<> ContentPanel::applySuggestion(ImageSuggestion suggestion, std::optional<WordCategory> category)
{
    // The suggestion is reported before the look-up, so a category that comes with it can already
    // be in the inputs when applyNikudOverride() reads them.
    emit changed(suggestionChange(effectiveImageMode(), suggestion, category));
    co_await applyNikudOverride();
}

QCoro::Task<> ContentPanel::applyNikudOverride()
{
    // The word and category are copied before the wait, so the look-up does not depend on the
    // field or the inputs while it runs.
    const QString word = trimmedWord();
    if (!wantsNikudOverride(effectiveVoiceMode(), m_inputs.nikudText, word))
        co_return;
    // The shared pointer held in this coroutine keeps the service alive across the wait, even if
    // its provider lets go of it.
    std::shared_ptr<WordOverrides> overrides = m_container.read(wordOverridesProvider);
    if (!overrides)
        co_return;
    const QString category = enumName(m_inputs.category);
    QPointer<ContentPanel> self(this);
    std::optional<QString> nikud;
    try {
        nikud = co_await overrides->nikudFor(word, category);
    } catch (const std::exception &) {
        // A malformed override: the word keeps its plain form. The word itself is not logged.
        DebugLogService::shared().log(QStringLiteral("[TileEdit] The vowel-mark look-up failed"), std::nullopt,
                                      std::nullopt, QStringLiteral("warn"));
        co_return;
    }
    // The pointer is tested first, since emitting needs a living panel. No override, or an empty
    // one, reports nothing and leaves the marks as they are.
    if (!self || !nikud || nikud->isEmpty())
        co_return;
    TileContentChange change;
    change.nikudText = *nikud;
    emit changed(change);
}

bool ContentPanel::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Paint) {
        // The painter lives only inside this block, so it has ended before the base class handles
        // the same paint event.
        QPainter painter(viewport());
        painter.fillRect(viewport()->rect(), toQColor(colors(this).background));
    }
    return QScrollArea::viewportEvent(event);
}

void ContentPanel::changeEvent(QEvent *event)
{
    QScrollArea::changeEvent(event);
    if (event->type() == QEvent::ParentChange) {
        // Built before it was placed, the panel's controls took their texts outside the scope
        // they now stand in.
        const QList<QWidget *> controls = findChildren<QWidget *>();
        // The search covers all descendants, and each gets its own language change event,
        // delivered at once. CategoryChoice, for one, answers it by reading its item names again.
        for (QWidget *control : controls) {
            QEvent change(QEvent::LanguageChange);
            QCoreApplication::sendEvent(control, &change);
        }
    }
    // The panel's own titles, hint and voice segments are set here, after the controls have been
    // told, because retranslate() covers only the texts the panel itself hands out.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::ParentChange)
        retranslate();
}

NikudEditor *ContentPanel::nikudEditor() const
{
    return m_nikud;
}

} // namespace kivoru
