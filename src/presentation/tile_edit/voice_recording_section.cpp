/*
 * Lets a person record, play, replace or remove a tile's own sound, and draws the sound level
 * while recording runs. A press of the record button starts a coroutine on media storage; its
 * answer comes back through started(), and the next press leads through stopped() to soundChanged.
 * The new sound is not stored here: the owner hands it back through setTileSound, and refresh()
 * then derives what is shown from the members. m_pendingStart, m_recording and m_stopping keep
 * start, run and stop from overlapping. Coroutines hold shared pointers to what they use, so they
 * can finish after the widget is gone.
 */
#include "presentation/tile_edit/voice_recording_section.h"

#include "core/l10n/app_localizations.h"
#include "core/theme/app_palette.h"
#include "data/providers/audio_providers.h"
#include "data/providers/repository_providers.h"
#include "data/providers/service_providers.h"
#include "data/services/analytics_service.h"
#include "data/services/debug_log_service.h"
#include "data/services/media_storage_service.h"
#include "platform/audio_player.h"
#include "platform/owned_task.h"
#include "presentation/home/home_tool_icons.h"
#include "presentation/theme/app_fonts.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/tile_edit/previous_recordings_sheet.h"
#include "presentation/widgets/dialog_barrier.h"

#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace kivoru {

// A start under way. The section that asked may have gone, or moved on, by the time the
// recorder answers: a recording that nobody wants any more is cancelled at once.
struct RecordingStartRequest {
    // Shared by the section and the start coroutine. The section sets it on cancel or destruction;
    // it is read once the recorder has answered, because the start itself is not interrupted.
    bool abandoned = false;
};

namespace {

constexpr int kRecordingStatusIconSize = 24;
constexpr int kRecordingIconButtonSize = 40;

// Failures of the recorder go to the console only; the person sees nothing.
void logRecordingError()
{
    // Must be called from inside a catch block: elsewhere std::current_exception() is null and the
    // log entry would lose its cause.
    DebugLogService::shared().log(QStringLiteral("Recording error"), std::current_exception(), QStringLiteral("error"));
}

// Turns every failure into an empty result, so the caller's continuation still runs and can clear
// m_stopping. The service is taken by value: the coroutine's own share keeps it alive if the
// section goes during the wait.
QCoro::Task<std::optional<RecordingResult>> stopRecordingOf(std::shared_ptr<MediaStorageService> media)
{
    try {
        QCoro::Task<std::optional<RecordingResult>> stopping = media->stopRecording();
        std::optional<RecordingResult> result = co_await stopping;
        co_return result;
    } catch (...) {
        logRecordingError();
    }
    co_return std::nullopt;
}

// Swallows failures after logging them, as one caller drops the task and could not receive an
// exception.
QCoro::Task<> cancelRecordingOf(std::shared_ptr<MediaStorageService> media)
{
    try {
        QCoro::Task<> cancelling = media->cancelRecording();
        co_await cancelling;
    } catch (...) {
        logRecordingError();
    }
}

// Ends the running recording and deletes its file; nobody waits for it, as it also runs when
// the section goes.
void discardRecording(std::shared_ptr<MediaStorageService> media)
{
    // A QCoro task starts at once and runs on when its returned object is dropped, so ignoring the
    // result here does not stop the cancelling.
    if (media)
        cancelRecordingOf(std::move(media));
}

// Plays a file without waiting for it.
void playDetached(std::shared_ptr<AudioPlayer> player, QString file)
{
    // The lambda captures nothing on purpose of lifetime: the closure is destroyed at the end of
    // this statement, while parameters are moved into the coroutine's frame and last until playing
    // has been started.
    [](std::shared_ptr<AudioPlayer> player, QString file) -> QCoro::Task<> {
        try {
            QCoro::Task<> starting = player->play(file);
            co_await starting;
        } catch (const AudioPlaybackError &) {
            // A missing or broken file: the button simply plays nothing.
        } catch (...) {
            DebugLogService::shared().log(QStringLiteral("[TileEdit] A recording could not be played"),
                                          std::current_exception(), QStringLiteral("warn"));
        }
    }(std::move(player), std::move(file));
}

QToolButton *recordingIconButton(const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setIconSize(QSize(24, 24));
    button->setFixedSize(kRecordingIconButtonSize, kRecordingIconButtonSize);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Changes only the text role on a copy of the widget's palette, so its other colours stay as they
// are.
void setRecordingTextColor(QWidget *widget, Argb color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, toQColor(color));
    widget->setPalette(palette);
}

} // namespace

// --- Durations and levels ----------------------------------------------------------------------

QString formatDuration(std::chrono::milliseconds duration)
{
    // Whole seconds, rounded down: 999 ms gives 0 and reads "0:01", 65400 ms gives 65 and reads
    // "1:05".
    const long long seconds = duration.count() / 1000;
    if (seconds < 1)
        return QStringLiteral("0:01");
    // Minutes are not carried into hours, so 3600 seconds reads "60:00"; the seconds are padded to
    // two digits.
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

double recordingLevel(double dbfs)
{
    // Linear between the two ends: -30 dBFS gives 30 / 60 = 0.5, while -75 would give -0.25 and is
    // held at 0.
    return std::clamp((dbfs + 60.0) / 60.0, 0.0, 1.0);
}

void RecordingLevels::add(double dbfs)
{
    // Stored already converted to 0..1, so the painter needs to know nothing of decibels.
    m_levels.push_back(recordingLevel(dbfs));
    // The oldest levels sit at the front and are the ones dropped: with a 101st reading the first
    // is erased and 100 remain.
    if (m_levels.size() > kKept)
        m_levels.erase(m_levels.begin(), m_levels.end() - std::ptrdiff_t(kKept));
}

// Separate from paint() so that the geometry can be worked out without a painter. No levels or an
// empty area give no bars.
std::vector<QLineF> WaveformPainter::bars(QSizeF size) const
{
    std::vector<QLineF> lines;
    const double width = size.width();
    const double height = size.height();
    if (m_levels.empty() || width <= 0 || height <= 0)
        return lines;
    // A strip 203 px wide has room for floor(203 / 5) = 40 bars; with only 12 levels held, 12 are
    // drawn and the left part stays blank.
    const auto fitting = std::size_t(std::max(0.0, std::floor(width / kBarSpacing)));
    const std::size_t count = std::min(fitting, m_levels.size());
    const double middle = height / 2;
    for (std::size_t i = 0; i < count; ++i) {
        // Half a bar's width is taken off so that the newest bar's 3 px end at the right edge: at
        // width 203 the centres are 201.5, 196.5, 191.5 and so on.
        const double x = width - kBarSpacing * double(i) - kBarWidth / 2;
        if (x < 0)
            break;
        // The levels are held oldest first, so the index counts back from the end: with 100
        // levels, bar 0 reads index 99.
        const double level = m_levels[m_levels.size() - 1 - i];
        // In a strip 40 px high, level 1 gives 32 px and level 0.5 gives 16 px; silence still
        // gives 2 px, so that a quiet moment shows as a small mark, not a gap.
        const double length = std::clamp(level * height * 0.8, 2.0, height);
        lines.emplace_back(x, middle - length / 2, x, middle + length / 2);
    }
    return lines;
}

void WaveformPainter::paint(QPainter &painter, QSizeF size) const
{
    const std::vector<QLineF> lines = bars(size);
    if (lines.empty())
        return;
    // The caller's pen and render hints are put back by restore() below, so the painter can go on
    // being used.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_color, kBarWidth, Qt::SolidLine, Qt::RoundCap));
    painter.drawLines(lines.data(), int(lines.size()));
    painter.restore();
}

RecordingLevelStrip::RecordingLevelStrip(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("recording-level-strip"));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void RecordingLevelStrip::setLevels(std::vector<double> levels)
{
    m_levels = std::move(levels);
    // Only asks for a repaint; Qt merges several requests that come before the next paint event.
    update();
}

void RecordingLevelStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The colour is looked up at each paint, so a changed theme shows with the next repaint and
    // needs no stored copy.
    WaveformPainter(m_levels, toQColor(colors(this).primary)).paint(painter, QSizeF(size()));
}

// --- The section -------------------------------------------------------------------------------

VoiceRecordingSection::VoiceRecordingSection(ProviderContainer &container, QString tileId,
                                             std::optional<QString> soundPath, SoundSource soundSource, QWidget *parent)
    : QWidget(parent), m_container(container), m_media(container.read(mediaStorageServiceProvider)),
      m_tileId(std::move(tileId)), m_soundPath(std::move(soundPath)), m_soundSource(soundSource)
{
    setObjectName(QStringLiteral("voice-recording"));
    // As tall as its controls: extra height in the panel goes below it.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // Has to come first: the calls below, and the watch's callback, use the child widgets through
    // their pointers.
    build();
    // The bank can load or change after the page has opened; refresh() then shows or hides the
    // "Previous recordings" button.
    m_previousWatch = container.listen(recordedAudioBankProvider, [this](const auto &, const auto &) { refresh(); });
    retranslate();
    restyle();
    refresh();
}

VoiceRecordingSection::~VoiceRecordingSection()
{
    // While a start is under way m_recording is still false, so the discard below would miss it.
    // The coroutine holds its own share of the request and cancels the recording when it sees the
    // mark.
    if (m_pendingStart)
        m_pendingStart->abandoned = true;
    // The readings' callback uses this object, so it is ended before the members go.
    m_levelReadings.cancel();
    // A recording whose stop is already under way is not discarded, as toggleRecording() cleared
    // m_recording before asking for the stop.
    if (m_recording)
        discardRecording(m_media);
    // The guarded pointer is null once the dialog has been deleted, so a sheet closed earlier is
    // not touched.
    if (m_sheet)
        m_sheet->finish();
}

// Creates the controls once, from top to bottom. Texts, icons and colours are left to
// retranslate() and restyle(), and visibility to refresh(), as these change later.
void VoiceRecordingSection::build()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    m_status = new QWidget(this);
    m_status->setObjectName(QStringLiteral("recording-status"));
    auto *status = new QHBoxLayout(m_status);
    status->setContentsMargins(0, 0, 0, 0);
    status->setSpacing(8);
    m_statusIcon = new QLabel(m_status);
    m_statusIcon->setFixedSize(kRecordingStatusIconSize, kRecordingStatusIconSize);
    status->addWidget(m_statusIcon);
    m_statusLabel = new QLabel(m_status);
    m_statusLabel->setObjectName(QStringLiteral("recording-status-label"));
    status->addWidget(m_statusLabel);
    m_durationLabel = new QLabel(m_status);
    m_durationLabel->setObjectName(QStringLiteral("recording-duration"));
    status->addWidget(m_durationLabel);
    // Takes up the free width, which pushes Play and Remove to the far end of the row.
    status->addStretch(1);
    m_play = recordingIconButton(QStringLiteral("recording-play"), m_status);
    connect(m_play, &QToolButton::clicked, this, &VoiceRecordingSection::playRecording);
    status->addWidget(m_play);
    m_remove = recordingIconButton(QStringLiteral("recording-remove"), m_status);
    connect(m_remove, &QToolButton::clicked, this, &VoiceRecordingSection::removeRecording);
    status->addWidget(m_remove);
    column->addWidget(m_status);

    m_strip = new RecordingLevelStrip(this);
    column->addWidget(m_strip);

    m_record = new QPushButton(this);
    m_record->setObjectName(QStringLiteral("recording-record"));
    m_record->setIconSize(QSize(22, 22));
    m_record->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    AppStyle::setButtonVariant(m_record, ButtonVariant::outlined);
    connect(m_record, &QPushButton::clicked, this, &VoiceRecordingSection::toggleRecording);
    column->addWidget(m_record);

    m_previous = new QPushButton(this);
    m_previous->setObjectName(QStringLiteral("recording-previous"));
    m_previous->setIconSize(QSize(22, 22));
    AppStyle::setButtonVariant(m_previous, ButtonVariant::text);
    m_previous->setMinimumHeight(44);
    connect(m_previous, &QPushButton::clicked, this, &VoiceRecordingSection::openPreviousRecordings);
    // The alignment keeps the button at its natural width instead of filling the column; Qt
    // mirrors it in a right-to-left layout.
    column->addWidget(m_previous, 0, Qt::AlignLeft);
}

void VoiceRecordingSection::setTileSound(std::optional<QString> soundPath, SoundSource soundSource)
{
    // The owner hands the sound over on every change of the tile; most leave it as it was.
    if (soundPath == m_soundPath && soundSource == m_soundSource)
        return;
    // m_lastDuration is left alone, so the length that stopped() has just set survives the owner's
    // handing back of the new sound.
    m_soundPath = std::move(soundPath);
    m_soundSource = soundSource;
    refresh();
}

// The id is used only for the analytics call in stopped(), so nothing on screen has to be
// refreshed.
void VoiceRecordingSection::setTileId(QString tileId)
{
    m_tileId = std::move(tileId);
}

bool VoiceRecordingSection::hasRecording() const
{
    // Both parts are needed: a tile set to recorded with no path yet has nothing to play, and a
    // path held with another source is not a recording of the person.
    return m_soundSource == SoundSource::recorded && m_soundPath && !m_soundPath->isEmpty();
}

std::optional<std::vector<RecordedSound>> VoiceRecordingSection::previousRecordings() const
{
    return m_container.read(recordedAudioBankProvider).value();
}

// --- Recording ---------------------------------------------------------------------------------

namespace {

// Gives true only for a recording that runs and is still wanted. It touches no member of the
// section, which may be gone by the time the recorder answers.
QCoro::Task<bool> startRecordingOf(std::shared_ptr<MediaStorageService> media,
                                   std::shared_ptr<RecordingStartRequest> start)
{
    bool running = false;
    try {
        QCoro::Task<bool> starting = media->startRecording();
        running = co_await starting;
    } catch (...) {
        logRecordingError();
        co_return false;
    }
    // The cancelling is awaited before false is reported. Until then m_pendingStart stays set in a
    // section that still exists, so a new press cannot start a recording while this one is being
    // ended.
    if (running && start->abandoned) {
        QCoro::Task<> cancelling = cancelRecordingOf(media);
        co_await cancelling;
        co_return false;
    }
    co_return running;
}

} // namespace

void VoiceRecordingSection::toggleRecording()
{
    // Quick repeated presses fall through here: one start or stop has to be answered before the
    // next press counts.
    if (!m_media || m_pendingStart || m_stopping)
        return;
    if (!m_recording) {
        auto start = std::make_shared<RecordingStartRequest>();
        // Set before the coroutine is called, as its body begins to run at once; started()
        // compares against it to recognise its own request.
        m_pendingStart = start;
        continueWith(startRecordingOf(m_media, start), this, [this, start](bool running) { started(start, running); });
        return;
    }
    // The readings end before the levels are cleared, and the button changes back at once without
    // waiting for the recorder to finish the file.
    m_levelReadings.cancel();
    m_recording = false;
    m_levels.clear();
    refresh();
    m_stopping = true;
    continueWith(stopRecordingOf(m_media), this, [this](std::optional<RecordingResult> result) {
        // Cleared with or without a result, otherwise a failed stop would block the record button
        // for good. Without a result no change is reported and the tile keeps its earlier sound.
        m_stopping = false;
        if (result)
            stopped(result->duration, result->path);
    });
}

void VoiceRecordingSection::started(const std::shared_ptr<RecordingStartRequest> &start, bool running)
{
    if (m_pendingStart == start)
        m_pendingStart.reset();
    // A refused or failed start leaves the screen as it was.
    if (!running || start->abandoned)
        return;
    // Set before listening begins, as the readings' callback drops everything that arrives while
    // it is false.
    m_recording = true;
    m_levels.clear();
    listenToLevels();
    refresh();
}

void VoiceRecordingSection::listenToLevels()
{
    // With no amplitude stream the recording goes on all the same, and the strip simply stays
    // empty.
    std::optional<Stream<RecordingAmplitude>> readings = m_media->amplitudeStream();
    if (!readings)
        return;
    m_levelReadings = readings->listen([this](const RecordingAmplitude &reading) {
        // A reading that is delivered after a stop or cancel must not put a bar into the cleared
        // levels.
        if (!m_recording)
            return;
        m_levels.add(reading.current);
        // Only the strip is updated: a full refresh() would redo texts, icons and styles with
        // every reading.
        m_strip->setLevels(m_levels.levels());
    });
}

void VoiceRecordingSection::stopped(std::optional<std::chrono::milliseconds> duration, const QString &path)
{
    // Set before the signal, as the owner may hand the sound back during it and the refresh that
    // follows needs the new length. With no length the label is hidden.
    m_lastDuration = duration;
    emit soundChanged(path, SoundSource::recorded);
    if (const std::shared_ptr<AnalyticsService> analytics = m_container.read(analyticsServiceProvider))
        startOwned(analytics->audioRecorded(m_tileId), this);
    // Needed even after the owner's answer: setTileSound() returns early for an unchanged sound,
    // and the new length would then not be shown.
    refresh();
}

void VoiceRecordingSection::cancelIfRecording()
{
    // Marked but not reset: started() clears it once the recorder has answered, and until then
    // toggleRecording() ignores presses.
    if (m_pendingStart)
        m_pendingStart->abandoned = true;
    if (!m_recording)
        return;
    m_levelReadings.cancel();
    m_recording = false;
    m_levels.clear();
    refresh();
    discardRecording(m_media);
}

// --- Play, remove, previous recordings ---------------------------------------------------------

void VoiceRecordingSection::playRecording()
{
    if (hasRecording())
        play(*m_soundPath);
}

void VoiceRecordingSection::play(const QString &soundPath)
{
    QString file;
    try {
        // The path may hold the person's words: a refusal is logged without it.
        file = MediaStorageService::resolveMediaPath(soundPath, MediaStorageService::ReferenceInLog::hidden);
    } catch (const std::logic_error &) {
        return; // media storage is not set up: there is nothing to play
    }
    // Only files of the media folder; an address would make the player fetch it.
    if (file.isEmpty() || !QDir::isAbsolutePath(file))
        return;
    if (std::shared_ptr<AudioPlayer> player = m_container.read(audioPlayerProvider))
        playDetached(std::move(player), file);
}

void VoiceRecordingSection::removeRecording()
{
    // The length belongs to the recording that is being taken off, and must not appear beside a
    // later one.
    m_lastDuration.reset();
    emit soundChanged(QString(), SoundSource::tts);
    refresh();
}

void VoiceRecordingSection::openPreviousRecordings()
{
    const std::optional<std::vector<RecordedSound>> sounds = previousRecordings();
    // Does nothing while the bank is loading, after a failed read, for an empty list, or while a
    // sheet is already open.
    if (!sounds || sounds->empty() || m_sheet)
        return;
    // A path held with another source is not passed on as the current recording.
    const std::optional<QString> current = hasRecording() ? m_soundPath : std::nullopt;
    auto *sheet = new PreviousRecordingsSheet(*sounds, current);
    connect(sheet, &PreviousRecordingsSheet::picked, this, &VoiceRecordingSection::pick);
    connect(sheet, &PreviousRecordingsSheet::playRequested, this, &VoiceRecordingSection::play);
    m_sheet = DialogBarrier::openSheet(this, sheet);
}

void VoiceRecordingSection::pick(const QString &path)
{
    // The length is known only for a recording made here, so a picked one is shown without any.
    m_lastDuration.reset();
    if (m_sheet)
        m_sheet->finish(path);
    emit soundChanged(path, SoundSource::recorded);
    refresh();
}

// --- Look --------------------------------------------------------------------------------------

void VoiceRecordingSection::refresh()
{
    // The strip and the status row exclude each other: while recording only the strip shows, even
    // for a tile that already has a recording.
    m_strip->setVisible(m_recording);
    if (m_recording)
        m_strip->setLevels(m_levels.levels());
    m_status->setVisible(!m_recording && hasRecording());
    m_durationLabel->setVisible(m_lastDuration.has_value());
    if (m_lastDuration)
        m_durationLabel->setText(formatDuration(*m_lastDuration));
    const std::optional<std::vector<RecordedSound>> sounds = previousRecordings();
    m_previous->setVisible(sounds && !sounds->empty());
    // The record button's text, icon and colour depend on m_recording, so both run with each
    // refresh.
    retranslate();
    restyle();
}

void VoiceRecordingSection::retranslate()
{
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    m_statusLabel->setText(texts.tileEditCustomRecording());
    m_play->setToolTip(texts.tileEditPlay());
    m_remove->setToolTip(texts.tileEditRemoveRecording());
    m_record->setText(m_recording ? texts.tileEditStopRecording() : texts.tileEditRecording());
    m_previous->setText(texts.tileEditPreviousRecordings());
}

void VoiceRecordingSection::restyle()
{
    const AppTheme theme = themeOf(this);
    const AppPalette &palette = theme.palette();
    m_statusIcon->setPixmap(
        homeToolIcon(QStringLiteral("graphic_eq"), toQColor(palette.primary), kRecordingStatusIconSize)
            .pixmap(kRecordingStatusIconSize, kRecordingStatusIconSize));
    m_statusLabel->setFont(appFont(16, QFont::Medium));
    setRecordingTextColor(m_statusLabel, palette.textPrimary);
    m_durationLabel->setFont(appFont(14, QFont::Normal));
    setRecordingTextColor(m_durationLabel, palette.textSecondary);
    m_play->setIcon(homeToolIcon(QStringLiteral("play_arrow"), toQColor(palette.primary), 24));
    m_remove->setIcon(homeToolIcon(QStringLiteral("close"), toQColor(palette.textSecondary), 24));

    // The stop colour is fixed and the same in every theme; the idle colour follows the theme's
    // outlined button.
    const Argb recordColor = m_recording ? AppFixedColors::recordingStop : theme.outlinedButton.foreground;
    m_record->setIcon(
        homeToolIcon(m_recording ? QStringLiteral("stop") : QStringLiteral("mic"), toQColor(recordColor), 22));
    // The button's own sheet wins over the application's outlined look.
    const QString recordSheet =
        m_recording ? QStringLiteral("QPushButton { color: %1; border-color: %1; }").arg(cssColor(recordColor))
                    : QString();
    // Setting a style sheet makes Qt work out the button's style again, and this runs on each
    // refresh, so an unchanged one is skipped. The empty sheet of the idle state gives the button
    // back its outlined look.
    if (m_record->styleSheet() != recordSheet)
        m_record->setStyleSheet(recordSheet);
    m_previous->setIcon(homeToolIcon(QStringLiteral("library_music"), toQColor(theme.textButton.foreground), 22));
}

void VoiceRecordingSection::changeEvent(QEvent *event)
{
    // The base class handles the event first, so the widget's own state is up to date when texts
    // and colours are read.
    QWidget::changeEvent(event);
    switch (event->type()) {
    case QEvent::LanguageChange:
        retranslate();
        break;
    case QEvent::ParentChange:
        // A new place may bring another language and look.
        retranslate();
        restyle();
        break;
    case QEvent::StyleChange:
        restyle();
        break;
    default:
        break;
    }
}

} // namespace kivoru
