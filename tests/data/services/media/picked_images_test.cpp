/*
 * Runs the image picking of the media storage service against a scripted picker and checks what is
 * returned, stored, reported and logged. A test queues the picker's answers, calls the service,
 * then compares the files on disk and the options the picker received. The source files lie under
 * the same base directory as the stored copies but outside the media folder, so listings of stored
 * images do not include them.
 */
#include "media_test_support.h"

#include "core/uuid.h"

#include <deque>
#include <utility>
#include <vector>

namespace kivoru {
namespace {

using test::filesBelow;
using test::logMessages;
using test::readFile;
using test::resultOf;
using test::writeFile;

// Answers each pick with the next scripted answer: a file, none (cancelled) or a failure.
class ScriptedPicker : public ImagePicker {
public:
    // One request as the picker received it; limit stays 0 for single picks, which have none.
    struct Call {
        PickSource source;
        ImagePickOptions options;
        int limit = 0;
    };
    // Consumed from the front, one for each single pick that does not fail. A test must queue
    // enough of them, since front() on an empty deque is undefined.
    std::deque<std::optional<QString>> singles;
    // Must hold a value before a multiple pick gets as far as returning, because it is
    // dereferenced there. It is not consumed, so the same list answers later calls too.
    std::optional<std::vector<QString>> multiple;
    bool fail = false;
    std::vector<Call> calls;

    QCoro::Task<std::optional<QString>> pickImage(PickSource source, ImagePickOptions options) override
    {
        // Noted before the failure check, so a failing pick leaves its entry as well.
        calls.push_back({source, options, 0});
        // Throws before the queue is touched, so failing picks need no scripted answer.
        if (fail)
            throw ImagePickerError("picker broke");
        std::optional<QString> next = singles.front();
        singles.pop_front();
        co_return next;
    }
    QCoro::Task<std::vector<QString>> pickMultiImage(ImagePickOptions options, int limit) override
    {
        calls.push_back({PickSource::gallery, options, limit});
        // A limit of 0 or 1 fails even when no failure was scripted, which lets a test reach the
        // error path through the limit alone.
        if (fail || limit < 2)
            throw ImagePickerError("picker broke");
        co_return *multiple;
    }
};

class PickedImagesTest : public test::MediaDirectoryTest {
protected:
    void SetUp() override
    {
        // The base class has to run first: it sets the base path that picked() builds on and
        // initialises media storage there.
        MediaDirectoryTest::SetUp();
        picker = std::make_shared<ScriptedPicker>();
        // The picker is shared with the service, so answers a test queues later through the member
        // reach it. These tests need no audio recording, hence the null.
        service = std::make_unique<MediaStorageService>(picker, nullptr);
    }
    // Writes a source file and returns its absolute path, the form in which a picker answers.
    QString picked(const QString &name, const QByteArray &bytes)
    {
        const QString path = base + QStringLiteral("/picked/") + name;
        writeFile(path, bytes);
        return path;
    }
    QStringList images() const { return filesBelow(abs(QStringLiteral("media/images"))); }

    std::shared_ptr<ScriptedPicker> picker;
    std::unique_ptr<MediaStorageService> service;
};

TEST_F(PickedImagesTest, SinglePicksStoreACopyNamedByUuidWithTheExtension)
{
    struct Case {
        QString file;
        QString extension;
    };
    // The stored name keeps the extension's case, so b.JPG ends in .JPG, and a file without an
    // extension gets .jpg.
    const std::vector<Case> cases = {{QStringLiteral("a.png"), QStringLiteral(".png")},
                                     {QStringLiteral("b.JPG"), QStringLiteral(".JPG")},
                                     {QStringLiteral("noext"), QStringLiteral(".jpg")}};
    for (const Case &c : cases) {
        for (bool camera : {false, true}) {
            // The content is the file's own name, so the comparison below shows that the right
            // file was copied.
            picker->singles.push_back(picked(c.file, c.file.toUtf8()));
            const auto stored = resultOf(camera ? service->takePhoto() : service->pickImageFromGallery());
            ASSERT_TRUE(stored.has_value()) << c.file.toStdString();
            EXPECT_TRUE(stored->startsWith(QStringLiteral("media/images/")));
            const QString name = QFileInfo(*stored).fileName();
            EXPECT_TRUE(name.endsWith(c.extension)) << name.toStdString();
            // Cutting off the expected extension must leave a bare UUID: for a name ending in .png
            // the last 4 characters go.
            EXPECT_TRUE(isUuidV4(name.left(name.size() - c.extension.size()))) << name.toStdString();
            EXPECT_EQ(readFile(abs(*stored)), c.file.toUtf8());
            EXPECT_EQ(picker->calls.back().source, camera ? PickSource::camera : PickSource::gallery);
            EXPECT_EQ(picker->calls.back().options.maxWidth, 512);
            EXPECT_EQ(picker->calls.back().options.maxHeight, 512);
            EXPECT_EQ(picker->calls.back().options.imageQuality, 85);
        }
    }
}

TEST_F(PickedImagesTest, CancelledOrFailedPicksGiveNothingAndWriteNothing)
{
    // One empty answer for each of the five calls that follow; they use up the queue.
    picker->singles = {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    EXPECT_EQ(resultOf(service->takePhoto()), std::nullopt);
    EXPECT_EQ(resultOf(service->pickImageFromGallery()), std::nullopt);
    EXPECT_EQ(resultOf(service->takePhotoForAi()), std::nullopt);
    EXPECT_EQ(resultOf(service->pickImageForAiFromGallery()), std::nullopt);
    EXPECT_EQ(resultOf(service->takeLocalOnlyPhoto(QStringLiteral("t1"))), std::nullopt);
    // Cancelling is a normal outcome and leaves no trace in the log.
    EXPECT_TRUE(logMessages().isEmpty());

    // The queue is empty by now, which is fine because a failing pick throws before reading it.
    picker->fail = true;
    EXPECT_EQ(resultOf(service->takePhoto()), std::nullopt);
    EXPECT_EQ(resultOf(service->pickImageFromGallery()), std::nullopt);
    EXPECT_EQ(resultOf(service->pickImageForAiFromGallery()), std::nullopt);
    EXPECT_EQ(resultOf(service->takeLocalOnlyPhoto(QStringLiteral("t1"))), std::nullopt);
    // The messages come oldest first, in the order of the calls. The gallery pick for AI logs
    // under the shorter name pickImageForAi.
    EXPECT_EQ(logMessages(), (QStringList{QStringLiteral("takePhoto error: picker broke"),
                                          QStringLiteral("pickImageFromGallery error: picker broke"),
                                          QStringLiteral("pickImageForAi error: picker broke"),
                                          QStringLiteral("takeLocalOnlyPhoto error: picker broke")}));
    EXPECT_TRUE(images().isEmpty());

    // A service built without a picker answers like a cancelled pick.
    MediaStorageService withoutPicker(nullptr, nullptr);
    EXPECT_EQ(resultOf(withoutPicker.pickImageFromGallery()), std::nullopt);
}

TEST_F(PickedImagesTest, AiPicksGiveTheBytesAndTheTypeOfTheLowerCasedExtension)
{
    struct Case {
        QString file;
        QString mimeType;
    };
    // The type follows the extension whatever its case, so a.PNG gives image/png; a name without
    // an extension falls back to image/jpeg.
    const std::vector<Case> cases = {{QStringLiteral("a.PNG"), QStringLiteral("image/png")},
                                     {QStringLiteral("b.webp"), QStringLiteral("image/webp")},
                                     {QStringLiteral("c.Gif"), QStringLiteral("image/gif")},
                                     {QStringLiteral("d.jpeg"), QStringLiteral("image/jpeg")},
                                     {QStringLiteral("e"), QStringLiteral("image/jpeg")}};
    for (const Case &c : cases) {
        picker->singles.push_back(picked(c.file, "bytes " + c.file.toUtf8()));
        const auto image = resultOf(service->pickImageForAiFromGallery());
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->mimeType, c.mimeType) << c.file.toStdString();
        EXPECT_EQ(image->bytes, "bytes " + c.file.toUtf8());
        // The returned bytes must equal the stored copy, which is found by joining the relative
        // path to the base directory.
        EXPECT_EQ(readFile(abs(image->relativePath)), image->bytes);
    }
}

TEST_F(PickedImagesTest, LocalOnlyPhotoAsksTheCameraForALargerPicture)
{
    picker->singles.push_back(picked(QStringLiteral("cam.jpg"), "photo"));
    const auto stored = resultOf(service->takeLocalOnlyPhoto(QStringLiteral("tile-7")));
    ASSERT_TRUE(stored.has_value());
    EXPECT_TRUE(stored->startsWith(QStringLiteral("media/local_only/tile-7/")));
    EXPECT_EQ(readFile(abs(*stored)), "photo");
    EXPECT_EQ(picker->calls.back().source, PickSource::camera);
    EXPECT_EQ(picker->calls.back().options.maxWidth, 1024);
    // The photo goes into a folder named after the given id, and no second copy lands among the
    // ordinary images.
    EXPECT_TRUE(images().isEmpty());
}

TEST_F(PickedImagesTest, MultiplePickReportsProgressAndCountsFailedCopies)
{
    // The middle path is never written, so its copy fails while those before and after it succeed.
    picker->multiple =
        std::vector<QString>{picked(QStringLiteral("1.jpg"), "1"), base + QStringLiteral("/picked/missing.jpg"),
                             picked(QStringLiteral("3.png"), "3")};
    std::vector<std::pair<int, int>> progress;
    std::vector<int> failures;
    const auto stored = resultOf(service->pickMultipleImagesFromGallery(
        5, [&](int i, int n) { progress.emplace_back(i, n); }, [&](int count) { failures.push_back(count); }));
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(readFile(abs(stored[0])), "1");
    EXPECT_EQ(readFile(abs(stored[1])), "3");
    // Three picked files give four reports: 0 of 3 at the start and one more for each file. The
    // failed copy counts as progress too, so the last report is still 3 of 3.
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
    // The callback runs once and carries the number of failed copies, here 1.
    EXPECT_EQ(failures, std::vector<int>{1});
    EXPECT_EQ(picker->calls.back().limit, 5);
    ASSERT_EQ(logMessages().size(), 1);
    EXPECT_TRUE(logMessages().front().startsWith(QStringLiteral("pickMultipleImagesFromGallery save error: ")));

    picker->multiple = std::vector<QString>{};
    progress.clear();
    failures.clear();
    EXPECT_TRUE(
        resultOf(service->pickMultipleImagesFromGallery(
                     5, [&](int i, int n) { progress.emplace_back(i, n); }, [&](int c) { failures.push_back(c); }))
            .empty());
    // An empty pick still reports once, as 0 of 0, and does not call the failure callback.
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{0, 0}}));
    EXPECT_TRUE(failures.empty());

    // The scripted list is still empty here, so an empty result alone would prove little. With a
    // limit of 1 the missing 0 of 0 report is what tells a failed pick from an empty one.
    progress.clear();
    EXPECT_TRUE(
        resultOf(service->pickMultipleImagesFromGallery(
                     1, [&](int i, int n) { progress.emplace_back(i, n); }, [&](int c) { failures.push_back(c); }))
            .empty());
    EXPECT_TRUE(progress.empty());
    EXPECT_TRUE(failures.empty());
    // Only the two good copies of the first pick exist; the later picks added nothing.
    EXPECT_EQ(images().size(), 2);
}

} // namespace
} // namespace kivoru
