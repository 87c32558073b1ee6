/*
 * Recording without a microphone is checked through MediaStorageService: the start is refused, one
 * line is logged, no audio file appears, and a later stop returns nothing.
 */
#include "desktop/audio/qt_audio_recorder.h"

#include "data/services/media/media_test_support.h"

#include <QAudioDevice>

#include <memory>

namespace kivoru {
namespace {

using test::filesBelow;
using test::logMessages;
using test::resultOf;

class QtAudioRecorderTest : public test::MediaDirectoryTest {};

TEST_F(QtAudioRecorderTest, WithoutAnInputDeviceTheRecorderCannotRecordAndWritesNothing)
{
    class NoInput : public AudioRecording {
    public:
        std::unique_ptr<AudioRecorder> createRecorder() override
        {
            // A default-constructed QAudioDevice is a null device, so the outcome does not depend
            // on the microphones of the machine that runs the test.
            return std::make_unique<QtAudioRecorder>([] { return QAudioDevice(); });
        }
    };
    MediaStorageService withoutInput(nullptr, std::make_shared<NoInput>());
    EXPECT_FALSE(resultOf(withoutInput.startRecording()));
    EXPECT_TRUE(filesBelow(abs(QStringLiteral("media/audio"))).isEmpty());
    EXPECT_EQ(logMessages(), QStringList{QStringLiteral("startRecording error: no audio input device")});
    EXPECT_EQ(resultOf(withoutInput.stopRecording()), std::nullopt);
}

} // namespace
} // namespace kivoru
