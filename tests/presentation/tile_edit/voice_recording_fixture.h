#pragma once

// The tile editor's recording controls over real media storage in a data folder of their own,
// with a recorder that the test scripts (levels, the start's answer, what the stop gives), a
// player that plays nothing, analytics that record, and a list of previous recordings. An
// owner stands in for the tile editor: it merges every reported sound as the editor does and
// hands it back to the section. The container also holds what the content panel around the
// section reads: a scripted catalogue, speech that writes down what it says, word overrides
// over preferences the test fills, a picture picker that hands over the files the test names,
// the earlier uploads and the picture pack with its own pictogram numbers.

#include "data/providers/audio_providers.h"
#include "data/providers/catalog_providers.h"
#include "data/providers/media_providers.h"
#include "data/providers/picture_providers.h"
#include "data/providers/repository_providers.h"
#include "data/providers/service_providers.h"
#include "data/providers/speech_providers.h"
#include "data/providers/vocabulary_providers.h"
#include "data/services/analytics_service.h"
#include "data/services/media/media_test_support.h"
#include "data/services/wav_file.h"
#include "data/services/word_overrides.h"
#include "domain/services/tts_service.h"
#include "platform/provider_container.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/tile_edit/voice_recording_section.h"
#include "support/event_loop.h"
#include "support/fake_analytics_client.h"
#include "support/fake_audio_player.h"
#include "support/held_calls.h"
#include "support/in_memory_asset_bundle.h"
#include "support/in_memory_preferences.h"
#include "support/scripted_catalogue.h"
#include "support/scripted_picture_backend.h"

#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace kivoru::test {

// What the scripted recorders of one test do and did.
struct RecorderScript {
    bool permitted = true;
    // Holds the permission question until the test releases it.
    HeldCalls permission;
    bool startFails = false;
    // The stop hands back no file, as when nothing was recorded.
    bool stopGivesNothing = false;
    bool stopFails = false;
    // dBFS readings in order; the last one repeats.
    std::vector<double> levels{-20.0};
    std::size_t levelsRead = 0;
    // Seconds of sound the recording holds when it stops.
    double seconds = 2.0;
    QStringList started;
    int stops = 0;
};

class ScriptedRecorder : public AudioRecorder {
public:
    explicit ScriptedRecorder(std::shared_ptr<RecorderScript> script) : m_script(std::move(script)) {}
    QCoro::Task<bool> hasPermission() override
    {
        QCoro::Task<> asking = m_script->permission.pass();
        co_await asking;
        co_return m_script->permitted;
    }
    QCoro::Task<> start(RecordConfig config, QString path) override
    {
        if (m_script->startFails)
            throw AudioRecorderError("no input device");
        std::vector<float> samples(std::size_t(m_script->seconds * config.sampleRate));
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = (i / 50) % 2 ? 0.4f : -0.4f;
        writeWavFile(path, config.sampleRate, samples);
        m_script->started.append(path);
        m_path = path;
        co_return;
    }
    QCoro::Task<std::optional<QString>> stop() override
    {
        ++m_script->stops;
        if (m_script->stopFails)
            throw AudioRecorderError("the device went away");
        std::optional<QString> written = std::exchange(m_path, std::nullopt);
        if (m_script->stopGivesNothing)
            co_return std::nullopt;
        co_return written;
    }
    double currentLevelDb() const override
    {
        const std::vector<double> &levels = m_script->levels;
        const std::size_t index = std::min(m_script->levelsRead, levels.size() - 1);
        ++m_script->levelsRead;
        return levels[index];
    }
    void dispose() override {}

private:
    std::shared_ptr<RecorderScript> m_script;
    std::optional<QString> m_path;
};

class ScriptedRecording : public AudioRecording {
public:
    std::shared_ptr<RecorderScript> script = std::make_shared<RecorderScript>();
    std::unique_ptr<AudioRecorder> createRecorder() override { return std::make_unique<ScriptedRecorder>(script); }
};

// The store's answer to the question for previous recordings: the list, or a failure for none.
inline QCoro::Task<std::vector<RecordedSound>> previousRecordingsRead(std::optional<std::vector<RecordedSound>> sounds)
{
    if (!sounds)
        throw std::runtime_error("the store cannot be read");
    co_return *sounds;
}

// The store's answer to the question for earlier uploads: the list, or a failure for none.
inline QCoro::Task<std::vector<QString>> previousImagesRead(std::optional<std::vector<QString>> paths)
{
    if (!paths)
        throw std::runtime_error("the store cannot be read");
    co_return *paths;
}

// A picture picker that hands over the files queued in `picks`, one per pick (none: the person
// cancelled; nothing queued: cancelled too), or fails when `fails` is set.
class ScriptedPicturePicker : public ImagePicker {
public:
    std::deque<std::optional<QString>> picks;
    bool fails = false;
    std::vector<PickSource> sources;

    QCoro::Task<std::optional<QString>> pickImage(PickSource source, ImagePickOptions) override
    {
        sources.push_back(source);
        if (fails)
            throw ImagePickerError("the picker broke");
        std::optional<QString> next;
        if (!picks.empty()) {
            next = picks.front();
            picks.pop_front();
        }
        co_return next;
    }
    QCoro::Task<std::vector<QString>> pickMultiImage(ImagePickOptions, int) override
    {
        co_return std::vector<QString>{};
    }
};

// Speech that writes down every text it is asked to say.
class SpokenTexts : public TtsService {
public:
    QStringList spoken;
    QCoro::Task<> warmUp() override { co_return; }
    QCoro::Task<> speak(QString text) override
    {
        spoken.append(text);
        co_return;
    }
    QCoro::Task<> setSpeed(double) override { co_return; }
    QCoro::Task<> stop() override { co_return; }
    void dispose() override {}
};

class VoiceRecordingFixture : public MediaDirectoryTest {
protected:
    VoiceRecordingFixture()
    {
        setLocalizationScope(&window, QLocale(QStringLiteral("en")));
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(16, 16, 16, 16);
        window.resize(480, 600);
    }
    void TearDown() override
    {
        delete section;
        processPendingEvents();
        MediaDirectoryTest::TearDown();
    }

    // The section for a tile with this sound, shown in the window.
    VoiceRecordingSection *open(std::optional<QString> soundPath = std::nullopt,
                                SoundSource soundSource = SoundSource::tts)
    {
        delete section;
        tileSoundPath = std::move(soundPath);
        tileSoundSource = soundSource;
        reports.clear();
        section = new VoiceRecordingSection(container, QStringLiteral("tile-7"), tileSoundPath, tileSoundSource);
        QObject::connect(section, &VoiceRecordingSection::soundChanged, section,
                         [this](const QString &path, SoundSource source) {
                             reports.emplace_back(path, source);
                             // The editor's merge: an empty path clears the stored one.
                             tileSoundPath = path.isEmpty() ? std::nullopt : std::optional<QString>(path);
                             tileSoundSource = source;
                             section->setTileSound(tileSoundPath, tileSoundSource);
                         });
        // First in the column, above whatever the test put below it.
        static_cast<QVBoxLayout *>(window.layout())->insertWidget(0, section);
        window.show();
        processPendingEvents();
        return section;
    }

    // Presses the record button and lets the recorder answer.
    void pressRecord()
    {
        section->recordButton()->click();
        processPendingEvents();
    }
    std::size_t recordedEvents() const
    {
        std::size_t count = 0;
        for (const FakeAnalyticsClient::Call &call : analytics->calls)
            count += call.kind == FakeAnalyticsClient::Kind::capture && call.name == QStringLiteral("audio_recorded");
        return count;
    }
    QStringList audioFiles() const { return filesBelow(abs(QStringLiteral("media/audio"))); }
    FakeAudioPlayer &player() { return *audioPlayer; }

    std::shared_ptr<ScriptedRecording> recording = std::make_shared<ScriptedRecording>();
    std::shared_ptr<RecorderScript> &script = recording->script;
    std::shared_ptr<ScriptedPicturePicker> picker = std::make_shared<ScriptedPicturePicker>();
    std::shared_ptr<MediaStorageService> media = std::make_shared<MediaStorageService>(picker, recording);
    std::shared_ptr<FakeAudioPlayer> audioPlayer = std::make_shared<FakeAudioPlayer>();
    ScopedAnalyticsReady ready{true};
    std::shared_ptr<FakeAnalyticsClient> analytics = std::make_shared<FakeAnalyticsClient>();
    // The previous recordings the store gives; none: their read fails.
    std::optional<std::vector<RecordedSound>> bank = std::vector<RecordedSound>{};
    // The earlier uploads the store gives; none: their read fails.
    std::optional<std::vector<QString>> imageBank = std::vector<QString>{};
    // The picture pack in use and the numbers of the own pictograms.
    QString imagePack = QStringLiteral("kivoru");
    QSet<int> ownPictograms{101, 102};
    // The built-in clips.
    std::vector<AnimatedPictogram> clips;
    std::shared_ptr<ScriptedCatalogue> catalogue = std::make_shared<ScriptedCatalogue>();
    std::shared_ptr<SpokenTexts> speech = std::make_shared<SpokenTexts>();
    std::shared_ptr<InMemoryPreferences> preferences = std::make_shared<InMemoryPreferences>();
    std::shared_ptr<InMemoryAssetBundle> assetBundle = std::make_shared<InMemoryAssetBundle>();
    // The web picture search's backend.
    std::shared_ptr<ScriptedPictureBackend> pictureBackend = std::make_shared<ScriptedPictureBackend>();
    std::shared_ptr<ImageSearchService> imageSearch =
        std::make_shared<ImageSearchService>(pictureBackend, [] { return QStringLiteral("en"); });
    ProviderContainer container{{
        mediaStorageServiceProvider.overrideWith([this](Ref &) { return media; }),
        audioPlayerProvider.overrideWith([this](Ref &) -> std::shared_ptr<AudioPlayer> { return audioPlayer; }),
        analyticsServiceProvider.overrideWith(
            [client = analytics](Ref &) { return std::make_shared<AnalyticsService>(client); }),
        recordedAudioBankProvider.overrideWith([this](Ref &) { return previousRecordingsRead(bank); }),
        aacImageProvider.overrideWith([this](Ref &) -> std::shared_ptr<AacImageProvider> { return catalogue; }),
        ttsProvider.overrideWith([this](Ref &) -> std::shared_ptr<TtsService> { return speech; }),
        wordOverridesProvider.overrideWith(
            [this](Ref &) { return std::make_shared<WordOverrides>(preferences, assetBundle); }),
        customImageBankProvider.overrideWith([this](Ref &) { return previousImagesRead(imageBank); }),
        effectiveImagePackIdProvider.overrideWith([this](Ref &) { return imagePack; }),
        kivoruPictogramIdsProvider.overrideWith([this](Ref &) { return detail::readyTask<QSet<int>>(ownPictograms); }),
        animatedPictogramsProvider.overrideWith(
            [this](Ref &) { return detail::readyTask<std::vector<AnimatedPictogram>>(clips); }),
        imageSearchServiceProvider.overrideWith([this](Ref &) { return imageSearch; }),
    }};

    QWidget window;
    QPointer<VoiceRecordingSection> section;
    std::optional<QString> tileSoundPath;
    SoundSource tileSoundSource = SoundSource::tts;
    std::vector<std::pair<QString, SoundSource>> reports;
};

} // namespace kivoru::test
