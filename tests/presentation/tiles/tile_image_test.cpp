/*
 * Checks how a tile's picture is chosen, decoded, cached and animated, using pictures held in
 * memory instead of the shipped ones. The fixture installs an asset bundle, a small catalogue and
 * a data directory; a test then builds a container and a TilePictureSource over the fixture's
 * cache, calls show() to start the loads and polls picture() until the result is there. Pictures
 * are plain colours, so one pixel tells which source won. Clip tests replace the frame waits with
 * a queue they empty by hand, so no outcome hangs on real frame times. The asset bundle, web
 * picture access and thumbnail hints are shared by the whole process and must be put back after
 * each test.
 */
#include "presentation/tiles/tile_image.h"

#include "data/providers/picture_providers.h"
#include "data/providers/reduce_motion_provider.h"
#include "data/services/animated_pictograms.h"
#include "data/services/debug_log_service.h"
#include "data/services/kivoru_id_map.h"
#include "data/services/picture_catalogue_fixture.h"
#include "platform/app_directories.h"
#include "platform/completion.h"
#include "presentation/tiles/catalogue_picture_resolver.h"
#include "support/event_loop.h"
#include "support/in_memory_asset_bundle.h"
#include "support/in_memory_preferences.h"
#include "support/run_task.h"
#include "support/scoped_data_directory.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kivoru {
namespace {

using test::waitUntil;

// A single flat colour survives scaling, and PNG is lossless, so tests can compare a pixel of the
// decoded picture with the exact colour given here.
QByteArray pngOf(QSize size, QColor color)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A file that cannot be opened yields an empty array, since readAll() then has nothing to read.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// The shipped clip the animation tests play, and two own pictograms of the shipped identifier
// map. The views check identifiers against the process's map once it is loaded, so the tests
// load it first and use identifiers it holds: the outcome must not depend on which test ran
// before.
constexpr int kClip = 100114;
// The names give the colour that the fixture paints each catalogue picture with. Neither has an
// animation poster unless a test adds one.
constexpr int kRed = 100010;
constexpr int kBlue = 100020;

// The fixture stores the catalogue pictures under these keys and the cache tests ask for them
// directly, so both sides must build them here. For kRed the key is
// assets/images/kivoru/100010.png.
QString pictogramKey(int id)
{
    return QStringLiteral("assets/images/kivoru/%1.png").arg(id);
}

// Pictures in memory (catalogue pictures kRed and kBlue, the clip and its poster), a catalogue
// that ships both, and the reduce-motion preference.
class TilePictureFixture : public ::testing::Test {
protected:
    // Runs after the members are built, so the data directory is already in place when the media
    // storage is initialised. The bundle is filled before it is installed, and the process's
    // earlier bundle and web access are remembered for the destructor.
    TilePictureFixture()
    {
        test::runTask(KivoruIdMap::instance().ensureLoaded());
        // Own pictures are read from the media folders of this test's data directory.
        test::runTask(MediaStorageService::initialize());
        bundle->set(pictogramKey(kRed), pngOf({512, 512}, Qt::red));
        // Twice as wide as high on purpose, so that tests can see whether proportions are kept: in
        // a 64 x 64 box it becomes 64 x 32, with its centre at (32, 16).
        bundle->set(pictogramKey(kBlue), pngOf({512, 256}, Qt::blue));
        bundle->set(animationAssetPath(kClip),
                    fileBytes(assetsDirectory() + QStringLiteral("/animations/%1.webp").arg(kClip)));
        // The poster is green so that tests can tell it from the clip's own frames: a centre pixel
        // that is not green means a frame is showing.
        bundle->set(animationPosterPath(kClip), pngOf({256, 256}, Qt::green));
        // Must be read before setInstance(), or the destructor would reinstall this test's own
        // bundle.
        previousBundle = AssetBundle::instance();
        AssetBundle::setInstance(bundle);
        previousAccess = webPictureAccess();
    }
    // Puts the process-wide state back, so a later test does not see this bundle, its web access
    // lambdas (which refer to locals of the finished test) or its thumbnail hints.
    ~TilePictureFixture() override
    {
        AssetBundle::setInstance(previousBundle);
        setWebPictureAccess(previousAccess);
        PixabayThumbHints::clear();
    }

    // Builds a container whose catalogue ships just kRed and kBlue. The clip's identifier is not
    // among them, so a clip without a poster has no catalogue picture to fall back on.
    std::unique_ptr<ProviderContainer> makeContainer(bool reduceMotion = false)
    {
        // Written before the container exists, so the notifier finds the value whenever it is
        // first created.
        preferences->values[ReduceMotionNotifier::kPreferenceKey] = reduceMotion;
        CatalogImageResolver::Inputs inputs = catalogue.inputs({kRed, kBlue});
        inputs.assetBundle = bundle;
        inputs.idMap = &KivoruIdMap::instance();
        // The lambda captures this copy of the shared pointer rather than the fixture. The
        // notifier and the test thus use the same preferences object, and a test can read back
        // what the notifier stored.
        auto prefs = preferences;
        return std::make_unique<ProviderContainer>(std::vector<Override>{
            catalogImageResolverProvider.overrideWithValue(std::make_shared<const CatalogImageResolver>(inputs)),
            reduceMotionProvider.overrideWith([prefs](Ref &) { return std::make_shared<ReduceMotionNotifier>(prefs); }),
        });
    }

    // The picture shown in a place once nothing is pending any more.
    TilePicture settled(TilePictureSource &source, const TileEntity &tile, QSize box = {64, 64},
                        TileAnimationContext context = TileAnimationContext::boardCell)
    {
        // Looking up starts no load, so without this call the wait below would run until its time
        // limit.
        source.show(tile, box, context);
        TilePicture picture = source.picture(tile, box, context);
        // The catalogue resolves on worker threads, which a loaded machine may keep waiting.
        waitUntil(
            [&] {
                // Looks the picture up afresh each round, because a TilePicture is a result at one
                // moment and does not update itself.
                picture = source.picture(tile, box, context);
                return !picture.pending;
            },
            20000);
        // When the time limit passes first, this is the last picture looked up, still marked
        // pending; the caller's own checks then decide.
        return picture;
    }

    // Each call makes a tile with a new identifier (tile-1, tile-2 and so on, counted across the
    // process), so two tiles of the same picture are still different tiles to the source.
    static TileEntity tileOf(ImageSource source, QString path = {}, std::optional<int> kivoruId = std::nullopt)
    {
        static int next = 0;
        TileEntity tile;
        tile.id = QStringLiteral("tile-%1").arg(++next);
        tile.imageSource = source;
        tile.imagePath = std::move(path);
        tile.kivoruId = kivoruId;
        tile.tileShape = TileShape::rounded;
        return tile;
    }

    // Declared first, so it is built before the other members and destroyed after them.
    test::ScopedDataDirectory dataDirectory;
    std::shared_ptr<test::InMemoryAssetBundle> bundle = std::make_shared<test::InMemoryAssetBundle>();
    std::shared_ptr<const AssetBundle> previousBundle;
    WebPictureAccess previousAccess;
    std::shared_ptr<test::InMemoryPreferences> preferences = std::make_shared<test::InMemoryPreferences>();
    test::PictureCatalogue catalogue;
    // Google Test makes a new fixture for each test, so the cache starts empty and its decode
    // count starts at zero. It is built before the constructor's body installs the bundle.
    TilePictureCache cache;
};

// Runs one row per source through the same TilePictureSource. The still context is used
// throughout, so the clip row settles on its poster and not on a frame.
TEST_F(TilePictureFixture, EachPictureSourceLeadsToItsPictureOrPlaceholder)
{
    QDir().mkpath(appDataDirectory() + QStringLiteral("/media/images"));
    QFile own(appDataDirectory() + QStringLiteral("/media/images/own.png"));
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.write(pngOf({100, 50}, Qt::yellow));
    own.close();

    auto container = makeContainer();
    TilePictureSource source(*container, &cache);
    struct Case {
        const char *what;
        TileEntity tile;
        TilePictureKind kind;
        // Rows that expect a placeholder leave this invalid; it is compared only when the kind is
        // picture.
        QColor colour; // of the picture's centre
    };
    // Both folders lack a path and differ only in source, which shows that the shape, not the
    // source, picks the folder placeholder.
    TileEntity folder = tileOf(ImageSource::custom);
    folder.tileShape = TileShape::folder;
    TileEntity folderWeb = tileOf(ImageSource::pixabay);
    folderWeb.tileShape = TileShape::folder;
    const Case cases[] = {
        {"own picture without path", tileOf(ImageSource::custom), TilePictureKind::placeholderPicture, {}},
        {"folder without path", folder, TilePictureKind::placeholderFolder, {}},
        {"web folder without path", folderWeb, TilePictureKind::placeholderFolder, {}},
        {"AI picture without path", tileOf(ImageSource::aiGenerated), TilePictureKind::placeholderPicture, {}},
        {"web id of spaces",
         tileOf(ImageSource::pixabay, QStringLiteral("pixabay://   ")),
         TilePictureKind::placeholderPicture,
         {}},
        {"own file", tileOf(ImageSource::custom, QStringLiteral("media/images/own.png")), TilePictureKind::picture,
         Qt::yellow},
        {"missing own file",
         tileOf(ImageSource::custom, QStringLiteral("media/images/gone.png")),
         TilePictureKind::placeholderPicture,
         {}},
        {"own path climbing out",
         tileOf(ImageSource::aiGenerated, QStringLiteral("../../etc/passwd")),
         TilePictureKind::placeholderPicture,
         {}},
        {"catalogue without path", tileOf(ImageSource::arasaac, {}, kRed), TilePictureKind::picture, Qt::red},
        {"catalogue not shipped", tileOf(ImageSource::arasaac, {}, 99), TilePictureKind::placeholderPicture, {}},
        {"clip without identifier", tileOf(ImageSource::animation), TilePictureKind::placeholderPicture, {}},
        {"clip poster", tileOf(ImageSource::animation, animationAssetPath(kClip), kClip), TilePictureKind::picture,
         Qt::green},
    };
    for (const Case &c : cases) {
        const TilePicture picture = settled(source, c.tile, {64, 64}, TileAnimationContext::still);
        EXPECT_EQ(picture.kind, c.kind) << c.what;
        if (c.kind == TilePictureKind::picture) {
            // An assertion rather than an expectation, because the pixel lookup below needs an
            // image with pixels.
            ASSERT_FALSE(picture.image.isNull()) << c.what;
            // The centre is worked out from the decoded size, since not all pictures fill the box:
            // the 100 x 50 own picture fits a 64 x 64 box as 64 x 32, so its centre is (32, 16).
            EXPECT_EQ(picture.image.pixelColor(picture.image.width() / 2, picture.image.height() / 2), c.colour)
                << c.what;
        } else {
            // Alpha runs from 0 to 255, so 128 is about half transparent.
            EXPECT_EQ(picture.placeholderColor.alpha(), 128) << c.what;
        }
    }
}

// Sets up one real picture outside the allowed folders and reaches for it in several ways. Since
// the file exists and decodes, a placeholder in those rows comes from the refusal and not from a
// broken picture.
TEST_F(TilePictureFixture, OwnPicturesOnlyComeFromTheMediaFoldersAndARefusalIsLoggedOnceWithoutThePath)
{
    // A picture outside the media folders, reachable by a relative path, an absolute path and a
    // link from inside media/images; and one in inspect_media.
    const QString base = appDataDirectory();
    QDir().mkpath(base + QStringLiteral("/media/images"));
    QDir().mkpath(base + QStringLiteral("/inspect_media"));
    QDir().mkpath(base + QStringLiteral("/private"));
    const auto write = [](const QString &path, QColor colour) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pngOf({40, 40}, colour));
    };
    write(base + QStringLiteral("/private/secret.png"), Qt::magenta);
    write(base + QStringLiteral("/inspect_media/shared.png"), Qt::cyan);
    // The link itself lies in an allowed folder and only its target lies outside, so a check of
    // the path's text alone would let it through.
    ASSERT_TRUE(
        QFile::link(base + QStringLiteral("/private/secret.png"), base + QStringLiteral("/media/images/out.png")));

    auto container = makeContainer();
    TilePictureSource source(*container, &cache);
    struct Case {
        const char *what;
        QString path;
        TilePictureKind kind;
        int logLines;
    };
    // The first path starts with an allowed folder's parent but resolves to private/secret.png, so
    // the prefix says nothing until the path is resolved. The web address expects no log line
    // because it is not treated as an own file at all, while the last row proves that
    // inspect_media is served as well.
    const Case cases[] = {
        {"climbing out", QStringLiteral("media/../private/secret.png"), TilePictureKind::placeholderPicture, 1},
        {"climbing out of the data folder", QStringLiteral("../../private/secret.png"),
         TilePictureKind::placeholderPicture, 1},
        {"absolute", base + QStringLiteral("/private/secret.png"), TilePictureKind::placeholderPicture, 1},
        {"a link leading out", QStringLiteral("media/images/out.png"), TilePictureKind::placeholderPicture, 1},
        {"beside the media folders", QStringLiteral("private/secret.png"), TilePictureKind::placeholderPicture, 1},
        {"an address is no file", QStringLiteral("https://example.com/a.png"), TilePictureKind::placeholderPicture, 0},
        {"inspected media", QStringLiteral("inspect_media/shared.png"), TilePictureKind::picture, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The log is shared by the process, so it is emptied for each row; otherwise the count
        // would include earlier refusals.
        DebugLogService::shared().clear();
        // The same tile is used for all three rounds below, so the single log line covers repeated
        // showing as well as the repeated lookups inside settled().
        const TileEntity tile = tileOf(ImageSource::custom, c.path);
        // Shown and painted several times: still one line.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(settled(source, tile, {64, 64}, TileAnimationContext::still).kind, c.kind);
        // The refused file's name contains the word looked for below, so a message quoting the
        // path would be caught. In the link row the tile's path lacks that word, and the check
        // guards the link's target instead.
        const QList<DebugLogEntry> entries = DebugLogService::shared().entries();
        EXPECT_EQ(entries.size(), c.logLines);
        for (const DebugLogEntry &entry : entries)
            EXPECT_FALSE(entry.message.contains(QStringLiteral("secret"))) << entry.message.toStdString();
    }
}

// Covers two ways of having no usable poster, bytes that do not decode and no entry at all, and
// the two places the fallback can end.
TEST_F(TilePictureFixture, AMissingPosterFallsBackToTheCatalogueThenThePlaceholder)
{
    bundle->remove(animationPosterPath(kClip));
    auto container = makeContainer();
    TilePictureSource source(*container, &cache);
    // Own pictogram kRed ships in the catalogue but has no poster.
    TileEntity shipped = tileOf(ImageSource::animation, {}, kRed);
    // The entry exists but cannot be decoded, so the fallback has to react to a failed decode and
    // not just to a missing key.
    bundle->set(animationPosterPath(kRed), QByteArray("not a picture"));
    TilePicture picture = settled(source, shipped, {64, 64}, TileAnimationContext::still);
    ASSERT_EQ(picture.kind, TilePictureKind::picture);
    EXPECT_EQ(picture.image.pixelColor(32, 32), QColor(Qt::red));

    // The clip's poster was removed above and its identifier is not in the test catalogue, so both
    // steps fail and the placeholder remains.
    picture = settled(source, tileOf(ImageSource::animation, {}, kClip), {64, 64}, TileAnimationContext::still);
    EXPECT_EQ(picture.kind, TilePictureKind::placeholderPicture);
}

// Compares the view's behaviour with and without a placeholder kind for identifier 99, which the
// test catalogue does not ship.
TEST_F(TilePictureFixture, ACatalogueViewWithoutPlaceholderIsAnEmptyBox)
{
    auto container = makeContainer();
    // No placeholder kind is passed, so the default applies, and that default is what is tested
    // here.
    CatalogTileImage unresolved(*container, tileOf(ImageSource::arasaac, {}, 99));
    unresolved.resize(64, 64);
    // grab() renders the widget without a window on screen, which runs its painting code. The size
    // is set first so that there is a box to paint.
    unresolved.grab();
    EXPECT_EQ(unresolved.shown().kind, TilePictureKind::empty) << "while resolving";
    ASSERT_TRUE(waitUntil([&] {
        // Paints again in each round, so that shown() reflects the latest lookup.
        unresolved.grab();
        return !unresolved.shown().pending;
    }));
    EXPECT_EQ(unresolved.shown().kind, TilePictureKind::empty) << "nothing resolved";
    // With neither picture nor placeholder the view asks a layout for no room.
    EXPECT_EQ(unresolved.sizeHint(), QSize(0, 0));

    CatalogTileImage withPlaceholder(*container, tileOf(ImageSource::arasaac, {}, 99),
                                     TilePictureKind::placeholderPicture);
    withPlaceholder.resize(64, 64);
    withPlaceholder.grab();
    // Checked after one paint and without waiting: the placeholder already stands in while the
    // catalogue is resolving.
    EXPECT_EQ(withPlaceholder.shown().kind, TilePictureKind::placeholderPicture);
    EXPECT_NE(withPlaceholder.sizeHint(), QSize(0, 0));
}

// Needs no fixture, since the playback follows from the tile's two modes and the context alone.
TEST(TileAnimationPlaybackTest, ThePlaceDecidesHowAClipPlays)
{
    struct Case {
        std::optional<QString> playMode, lineMode;
        TileAnimationContext context;
        TileAnimationPlayback expected;
    };
    const QString loop = QStringLiteral("loop"), still = QStringLiteral("static");
    // In a board cell only the play mode counts, and any value here but loop plays once, static
    // included. In the reading line only the line mode counts: a tile with play mode loop and no
    // line mode plays once there, and static keeps it still. The still context overrides both
    // modes, as the last row shows with loop set twice.
    const Case cases[] = {
        {std::nullopt, std::nullopt, TileAnimationContext::boardCell, TileAnimationPlayback::playOnce},
        {loop, std::nullopt, TileAnimationContext::boardCell, TileAnimationPlayback::loop},
        {still, std::nullopt, TileAnimationContext::boardCell, TileAnimationPlayback::playOnce},
        {loop, std::nullopt, TileAnimationContext::readingLine, TileAnimationPlayback::playOnce},
        {std::nullopt, loop, TileAnimationContext::readingLine, TileAnimationPlayback::loop},
        {std::nullopt, still, TileAnimationContext::readingLine, TileAnimationPlayback::still},
        {loop, loop, TileAnimationContext::still, TileAnimationPlayback::still},
    };
    for (const Case &c : cases) {
        TileEntity tile;
        tile.animationPlayMode = c.playMode;
        tile.animationLineMode = c.lineMode;
        EXPECT_EQ(resolveTileAnimationPlayback(tile, c.context), c.expected)
            << c.playMode.value_or("-").toStdString() << ' ' << c.lineMode.value_or("-").toStdString() << ' '
            << static_cast<int>(c.context);
    }
}

// Frame waits the test lets pass by hand.
struct ManualWaits {
    // Holds the callbacks not yet run, oldest first. The list of durations is never shortened, so
    // it also keeps those of waits that have passed.
    std::vector<std::function<void()>> pending;
    std::vector<int> durations;
    // The function returned keeps a pointer to this object, so the object must stay in place for
    // as long as an animation may ask for another wait.
    PlayOnceAnimation::FrameWait wait()
    {
        // The owner passed as second argument is ignored, so a callback stays queued even after
        // its owner is destroyed. The test of a disposed view depends on that to run late waits on
        // purpose.
        return [this](int ms, QObject *, std::function<void()> done) {
            durations.push_back(ms);
            pending.push_back(std::move(done));
        };
    }
    // Lets the oldest pending wait pass.
    void passOne()
    {
        // The callback is moved out and its slot erased before it runs, because it may queue the
        // next frame's wait. That push can reallocate the vector, which would destroy a function
        // still running inside it. The queue must not be empty here.
        auto done = std::move(pending.front());
        pending.erase(pending.begin());
        done();
    }
};

// A clip that is missing or cannot be decoded ends its run at once: the frame is cleared once,
// so the poster shows again, and no frame waits.
TEST(PlayOnceAnimationTest, AClipThatCannotBeReadEndsItsRun)
{
    struct Case {
        const char *name;
        // No value means the bundle has no entry for the key at all, as opposed to an entry with
        // useless bytes.
        std::optional<QByteArray> bytes;
    };
    const Case cases[] = {{"missing", std::nullopt}, {"not a clip", QByteArray("no picture in here")}};
    const QString key = QStringLiteral("animations/1.webp");
    for (const Case &c : cases) {
        auto bundle = std::make_shared<test::InMemoryAssetBundle>();
        if (c.bytes)
            bundle->set(key, *c.bytes);
        PlayOnceAnimation animation;
        animation.setAssetBundle(bundle);
        ManualWaits waits;
        animation.setFrameWait(waits.wait());
        int changes = 0;
        // Counts the signal from before start(), so a change sent while start() is still running
        // is included.
        QObject::connect(&animation, &PlayOnceAnimation::frameChanged, [&changes] { ++changes; });

        // The read may end before start() returns or later; either way the run ends.
        animation.start(key, {64, 64});
        EXPECT_TRUE(waitUntil([&] { return !animation.isPlaying(); })) << c.name;
        // Exactly one change: none would leave a listener unaware that the run is over, and a
        // second would mean a frame was announced after all.
        EXPECT_EQ(changes, 1) << c.name;
        EXPECT_TRUE(animation.frame().isNull()) << c.name;
        EXPECT_TRUE(waits.pending.empty()) << c.name;
        // The failed read is not tried again; a missing key counts as a read too.
        EXPECT_EQ(bundle->reads(), 1) << c.name;
    }
}

// Reads the same shipped file whose bytes the fixture puts into the bundle, so the count matches
// the frames a full run must show.
int frameCountOfClip()
{
    QImageReader reader(assetsDirectory() + QStringLiteral("/animations/%1.webp").arg(kClip));
    return reader.imageCount();
}

// Starts a second run while the first still waits, and checks that the first dies quietly, the
// second is complete and the poster returns.
TEST_F(TilePictureFixture, ASecondTapRestartsTheClipAndTheFirstRunLeavesNoFrameBehind)
{
    const int frames = frameCountOfClip();
    // With a single frame the run would have no further frame for the stale run to show, and the
    // checks below would prove nothing.
    ASSERT_GT(frames, 1) << "the shipped clip is animated";
    auto container = makeContainer();
    TilePictureSource source(*container, &cache);
    ManualWaits waits;
    source.setFrameWait(waits.wait());
    const TileEntity tile = tileOf(ImageSource::animation, {}, kClip);
    // The tile sets no play mode, so in a cell it rests on its poster until it is tapped.
    const QImage poster = settled(source, tile).image;

    source.playOnce(tile);
    // A run asks for a wait once a frame is up, so one pending wait means that the first frame can
    // be looked up.
    ASSERT_TRUE(waitUntil([&] { return waits.pending.size() == 1; }));
    const QImage firstFrame = source.picture(tile, {64, 64}).image;
    EXPECT_NE(firstFrame, poster) << "a frame of the clip shows";
    EXPECT_GT(waits.durations.front(), 0) << "each frame waits its own duration";

    source.playOnce(tile); // the second tap, while the first run waits on its first frame
    // The queue now holds the first run's wait followed by the second run's, so the next passOne()
    // wakes the first run.
    ASSERT_TRUE(waitUntil([&] { return waits.pending.size() == 2; }));
    waits.passOne(); // the first run wakes with a stale ticket and stops
    EXPECT_EQ(waits.pending.size(), 1u) << "the stale run shows no further frame";

    // The second run plays every frame and then gives the poster back.
    int shown = 1;
    // The first frame is already up, hence the count starts at 1. For a clip of three frames, two
    // passes each bring a new wait and raise the count to 3, and the third pass leaves the queue
    // empty. This relies on the next frame's wait being queued before passOne() returns.
    while (!waits.pending.empty()) {
        waits.passOne();
        if (!waits.pending.empty())
            ++shown;
    }
    EXPECT_EQ(shown, frames);
    const TilePicture after = source.picture(tile, {64, 64});
    EXPECT_EQ(after.image, poster) << "no frame left behind";
}

// A board shares one source between its grid and its reading line: a tile looping in its cell
// and playing once in its chip must not stop each other, whichever repaints first.
TEST_F(TilePictureFixture, TheCellAndTheChipOfOneTilePlayApart)
{
    // One tile is shown in two contexts through one source, which must keep a separate playing
    // state for each.
    auto container = makeContainer();
    TilePictureSource source(*container, &cache);
    ManualWaits waits;
    source.setFrameWait(waits.wait());
    TileEntity tile = tileOf(ImageSource::animation, {}, kClip);
    tile.animationPlayMode = QStringLiteral("loop");
    // Different sizes, so the width checks can tell whether a frame was decoded for its own place.
    const QSize cell(64, 64), chip(32, 32);
    // A frame is recognised as a picture whose centre is not the poster's green. A placeholder or
    // a null image does not count, so a stopped clip cannot pass as a playing one.
    const auto isFrame = [](const TilePicture &p) {
        return p.kind == TilePictureKind::picture && !p.image.isNull() &&
               p.image.pixelColor(p.image.width() / 2, p.image.height() / 2) != QColor(Qt::green);
    };

    // Showing a looping tile is enough to start it; no tap is needed.
    source.show(tile, cell, TileAnimationContext::boardCell);
    ASSERT_TRUE(waitUntil([&] { return isFrame(source.picture(tile, cell, TileAnimationContext::boardCell)); }))
        << "the cell loops";
    // The bound is an upper limit because a frame keeps its proportions and may be narrower than
    // the cell.
    EXPECT_LE(source.picture(tile, cell, TileAnimationContext::boardCell).image.width(), cell.width())
        << "looping frames are decoded at the cell's size";
    EXPECT_FALSE(isFrame(settled(source, tile, chip, TileAnimationContext::readingLine))) << "the chip's poster";

    source.playOnce(tile, TileAnimationContext::readingLine);
    // Just one wait is queued although the cell is looping too, so the hand-driven waits belong to
    // the single run and the loop advances without them.
    ASSERT_TRUE(waitUntil([&] { return waits.pending.size() == 1; }));
    // Both look up, in either order.
    EXPECT_TRUE(isFrame(source.picture(tile, cell, TileAnimationContext::boardCell)));
    // Looked up between two lookups of the cell, so that a lookup in one context that stopped the
    // other's clip would show up in either order.
    EXPECT_TRUE(isFrame(source.picture(tile, chip, TileAnimationContext::readingLine))) << "the chip plays";
    EXPECT_TRUE(isFrame(source.picture(tile, cell, TileAnimationContext::boardCell))) << "the cell still loops";
    EXPECT_LE(source.picture(tile, chip, TileAnimationContext::readingLine).image.width(), chip.width());

    // The chip's run ends: its poster returns, the cell keeps looping.
    while (!waits.pending.empty())
        waits.passOne();
    EXPECT_FALSE(isFrame(source.picture(tile, chip, TileAnimationContext::readingLine)));
    // Passing all the chip's waits must not end the cell's loop, which is checked last for that
    // reason.
    EXPECT_TRUE(isFrame(source.picture(tile, cell, TileAnimationContext::boardCell)));
}

// Follows one view through its life: poster, a run started by its trigger, a new trigger, a new
// pictogram and destruction with waits still queued.
TEST_F(TilePictureFixture, ATileImagePlaysOnEachChangeOfItsTriggerAndStopsWhenDisposed)
{
    auto container = makeContainer();
    ManualWaits waits;
    // Declared before the view, so both triggers outlive it.
    PlayTrigger first, second;
    auto view = std::make_unique<TileImage>(*container, tileOf(ImageSource::animation, {}, kClip),
                                            TileAnimationContext::boardCell, &first);
    // The view has its own source, and the hand-driven waits must be in place before the first
    // trigger fires.
    view->source().setFrameWait(waits.wait());
    view->resize(64, 64);
    ASSERT_TRUE(waitUntil([&] {
        view->grab();
        return !view->shown().pending;
    }));
    EXPECT_EQ(view->shown().image.pixelColor(32, 32), QColor(Qt::green)) << "the poster";

    first.fire();
    ASSERT_TRUE(waitUntil([&] { return waits.pending.size() == 1; }));
    view->grab();
    EXPECT_NE(view->shown().image.pixelColor(32, 32), QColor(Qt::green)) << "a frame";

    // A rebuilt view with another notifier: the old one no longer plays the clip.
    view->setPlayTrigger(&second);
    first.fire();
    // Lets queued events run first; otherwise a run started late by the old trigger would escape
    // the count below.
    test::processPendingEvents();
    EXPECT_EQ(waits.pending.size(), 1u);
    second.fire();
    // The second run's wait joins that of the first, which nobody has let pass yet.
    ASSERT_TRUE(waitUntil([&] { return waits.pending.size() == 2; }));

    // Another pictogram stops the clip: kRed has no poster, so its catalogue picture shows.
    TileEntity other = view->tile();
    // Only the pictogram changes and the tile keeps its identifier, so the view has to notice the
    // new picture itself and not just a different tile.
    other.kivoruId = kRed;
    view->setTile(other);
    ASSERT_TRUE(waitUntil([&] {
        view->grab();
        return !view->shown().pending && view->shown().kind == TilePictureKind::picture;
    }));
    EXPECT_EQ(view->shown().image.pixelColor(32, 32), QColor(Qt::red));
    // Both queued waits belong to runs of the old pictogram; one is used here and the other is
    // left for the disposal below.
    waits.passOne(); // a wait of the stopped run
    view->grab();
    EXPECT_EQ(view->shown().image.pixelColor(32, 32), QColor(Qt::red)) << "the stopped run shows nothing";

    // Disposed while frames wait: the late waits touch nothing.
    view.reset();
    // Nothing removes the queued callbacks when the view goes, so they run here against a
    // destroyed view and must notice that by themselves.
    while (!waits.pending.empty())
        waits.passOne();
}

// Begins with the setting on, then turns it off in the same container to show that the source
// follows the change.
TEST_F(TilePictureFixture, ReducedMotionShowsThePosterAndIgnoresTaps)
{
    auto container = makeContainer(true);
    TilePictureSource source(*container, &cache);
    ManualWaits waits;
    source.setFrameWait(waits.wait());
    TileEntity looping = tileOf(ImageSource::animation, {}, kClip);
    looping.animationPlayMode = QStringLiteral("loop");
    const TileEntity once = tileOf(ImageSource::animation, {}, kClip);

    // The tile asks for a loop, and the setting overrides it.
    EXPECT_EQ(source.effectivePlayback(looping, TileAnimationContext::boardCell), TileAnimationPlayback::still);
    const TilePicture loopPicture = settled(source, looping);
    EXPECT_EQ(loopPicture.image.pixelColor(32, 32), QColor(Qt::green)) << "the poster";

    source.playOnce(once);
    // Gives a run that might start late the chance to queue its wait before the queue is checked.
    test::processPendingEvents();
    EXPECT_TRUE(waits.pending.empty()) << "the tap is ignored";

    // Turning the setting off lets the loop run.
    container->read(reduceMotionProvider.notifier())->setEnabled(false);
    // Read from the fixture's preferences, which the notifier shares, so this shows that the
    // change was stored and not only held in memory.
    EXPECT_EQ(preferences->getBool(ReduceMotionNotifier::kPreferenceKey), false);
    EXPECT_EQ(source.effectivePlayback(looping, TileAnimationContext::boardCell), TileAnimationPlayback::loop);
    // show() is not called again: the earlier one inside settled() still stands, and the loop has
    // to start from the change of the setting.
    ASSERT_TRUE(waitUntil([&] {
        const TilePicture p = source.picture(looping, {64, 64});
        return !p.image.isNull() && p.image.pixelColor(32, 32) != QColor(Qt::green);
    })) << "the clip's frames";
}

// Fills the store to its limit of 400, then checks that the order of registration, counting
// repeats, decides what is dropped.
TEST(PixabayThumbHintsTest, TheNewest400AddressesAreKept)
{
    // The store belongs to the process, so it is emptied before and after the test.
    PixabayThumbHints::clear();
    for (int i = 0; i < 400; ++i)
        PixabayThumbHints::registerThumbHint(QString::number(i), QStringLiteral("https://thumbs/%1").arg(i));
    EXPECT_EQ(PixabayThumbHints::count(), 400);
    // Registering 0 again moves it behind 399 without adding an entry, so the order is now 1, 2,
    // ... 399, 0. Adding 400 would make 401 entries, so 1 is dropped and 2 becomes the oldest.
    PixabayThumbHints::registerThumbHint(QStringLiteral("0"), QStringLiteral("https://thumbs/again"));
    PixabayThumbHints::registerThumbHint(QStringLiteral("400"), QStringLiteral("https://thumbs/400"));
    EXPECT_EQ(PixabayThumbHints::count(), 400);
    EXPECT_FALSE(PixabayThumbHints::thumbHintFor(QStringLiteral("1"))) << "the oldest went";
    EXPECT_EQ(PixabayThumbHints::thumbHintFor(QStringLiteral("0")), QStringLiteral("https://thumbs/again"))
        << "registered again, so newest";
    EXPECT_EQ(PixabayThumbHints::ids().front(), QStringLiteral("2"));
    EXPECT_EQ(PixabayThumbHints::ids().back(), QStringLiteral("400"));
    PixabayThumbHints::clear();
}

// Steps through a web picture whose save is held open by hand: thumbnail first, the cached file
// once the save ends, and then the two outcomes of a failed download.
TEST_F(TilePictureFixture, WebPicturesWaitForTheirSaveThenShowTheCachedFileElseTheThumbnail)
{
    const QString cached = appDataDirectory() + QStringLiteral("/web-42.png");
    QFile file(cached);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pngOf({80, 80}, Qt::magenta));
    file.close();
    const QString thumb = appDataDirectory() + QStringLiteral("/thumb.png");
    QFile thumbFile(thumb);
    ASSERT_TRUE(thumbFile.open(QIODevice::WriteOnly));
    thumbFile.write(pngOf({20, 20}, Qt::cyan));
    thumbFile.close();

    std::vector<QString> calls;
    // Stays open until the test completes it, which makes the time while a save is running as long
    // as the checks need.
    auto saving = std::make_shared<Completion>();
    bool available = true;
    WebPictureAccess access;
    access.pendingSaveFor = [&calls, saving](QString id) -> QCoro::Task<> {
        calls.push_back(QStringLiteral("save ") + id);
        // Copied into the coroutine's own frame before it suspends. The captures live in the
        // lambda object, which need not exist any more when the coroutine resumes.
        Completion done = *saving;
        co_await done;
    };
    access.ensurePixabayImage = [&calls, &available](QString id) -> QCoro::Task<bool> {
        calls.push_back(QStringLiteral("ensure ") + id);
        const bool result = available;
        co_return result;
    };
    access.cachedFilePath = [cached](QString) { return cached; };
    setWebPictureAccess(access);
    // A file address takes the place of a web one, so the thumbnail loads without a network.
    PixabayThumbHints::registerThumbHint(QStringLiteral("42"), QUrl::fromLocalFile(thumb).toString());

    auto container = makeContainer();
    TilePictureSource source(*container, &cache);
    // The spaces around the number are deliberate: the recorded calls below must contain the plain
    // 42.
    const TileEntity tile = tileOf(ImageSource::pixabay, QStringLiteral("pixabay:// 42 "));
    source.show(tile, {64, 64});
    TilePicture picture = source.picture(tile, {64, 64});
    // Waits for the kind instead of for the end of pending, because the save is still open and
    // only the thumbnail can be expected.
    ASSERT_TRUE(waitUntil([&] {
        picture = source.picture(tile, {64, 64});
        return picture.kind == TilePictureKind::picture;
    }));
    EXPECT_EQ(picture.image.pixelColor(32, 32), QColor(Qt::cyan)) << "the thumbnail while saving";
    EXPECT_EQ(calls, std::vector<QString>{QStringLiteral("save 42")}) << "nothing fetched before the save ends";

    saving->complete();
    ASSERT_TRUE(waitUntil([&] {
        picture = source.picture(tile, {64, 64});
        return picture.image.pixelColor(32, 32) == QColor(Qt::magenta);
    })) << "the cached file";
    // The order of the list matters: the download is asked for after the save has ended, and once
    // only.
    EXPECT_EQ(calls, (std::vector<QString>{QStringLiteral("save 42"), QStringLiteral("ensure 42")}));

    // A download that fails keeps the thumbnail, or the placeholder without one.
    available = false;
    // A new tile with the same web identifier. The save is already complete, so this one goes
    // straight on to the download, which now reports failure, and the registered thumbnail
    // remains.
    const TileEntity failing = tileOf(ImageSource::pixabay, QStringLiteral("pixabay://42"));
    TilePicture kept = settled(source, failing);
    EXPECT_EQ(kept.image.pixelColor(kept.image.width() / 2, kept.image.height() / 2), QColor(Qt::cyan));
    // No thumbnail was registered for 43, so nothing is left but the placeholder.
    const TileEntity unknown = tileOf(ImageSource::pixabay, QStringLiteral("pixabay://43"));
    EXPECT_EQ(settled(source, unknown).kind, TilePictureKind::placeholderPicture);
}

// Counts decodes to show that the cache works per picture and size, first on the cache alone and
// then through a source.
TEST_F(TilePictureFixture, PicturesDecodeAtTheirDrawnSizeOncePerSize)
{
    const PictureKey square{PictureOrigin::asset, pictogramKey(kRed)};
    const PictureKey wide{PictureOrigin::asset, pictogramKey(kBlue)};
    TilePictureCache sized(bundle);

    // pictureNow() returns the finished picture from the call itself, so no waiting is needed
    // before the checks.
    DecodedPicture picture = sized.pictureNow(square, {64, 64});
    ASSERT_EQ(picture.status, PictureStatus::ready);
    EXPECT_EQ(picture.image.size(), QSize(64, 64)) << "decoded at the drawn size, not 512";
    // The 512 x 256 picture is limited by its width: 100 / 512 of 256 gives a height of 50.
    EXPECT_EQ(sized.pictureNow(wide, {100, 100}).image.size(), QSize(100, 50)) << "contain: proportions kept";
    EXPECT_EQ(sized.decodeCount(), 2);

    for (int tile = 0; tile < 120; ++tile)
        EXPECT_EQ(sized.picture(square, {64, 64}).status, PictureStatus::ready);
    EXPECT_EQ(sized.decodeCount(), 2) << "a board of 120 tiles: cache hits";
    sized.pictureNow(square, {96, 96});
    EXPECT_EQ(sized.decodeCount(), 3) << "another size is another decode";

    // Asked 120 times while it loads: one decode all the same.
    TilePictureCache fresh(bundle);
    for (int tile = 0; tile < 120; ++tile)
        fresh.picture(square, {48, 48});
    ASSERT_TRUE(waitUntil([&] { return fresh.picture(square, {48, 48}).status == PictureStatus::ready; }));
    EXPECT_EQ(fresh.decodeCount(), 1);
    EXPECT_EQ(fresh.picture(square, {48, 48}).image.size(), QSize(48, 48));

    // A board of 120 catalogue tiles through the source decodes their picture once.
    auto container = makeContainer();
    // This cache already holds the picture at 48 x 48 from the steps above. The count can stay at
    // 1 only if all 120 tiles lead to that same key and size.
    TilePictureSource source(*container, &fresh);
    std::vector<TileEntity> tiles;
    for (int i = 0; i < 120; ++i) {
        tiles.push_back(tileOf(ImageSource::arasaac, {}, kRed));
        source.show(tiles.back(), {48, 48});
    }
    ASSERT_TRUE(waitUntil([&] {
        return std::all_of(tiles.begin(), tiles.end(), [&](const TileEntity &t) {
            return source.picture(t, {48, 48}).kind == TilePictureKind::picture;
        });
    }));
    EXPECT_EQ(fresh.decodeCount(), 1);
}

// Covers a picture that fails to decode and a cache too small for what it is asked to hold.
TEST_F(TilePictureFixture, ABrokenPictureFailsAndTheCacheKeepsItsBudget)
{
    bundle->set(QStringLiteral("assets/images/kivoru/30.png"), QByteArray("garbage"));
    // Room for 32768 bytes, which is two 64 x 64 pictures at four bytes a pixel.
    TilePictureCache small(bundle, 64 * 64 * 4 * 2);
    EXPECT_EQ(small.pictureNow({PictureOrigin::asset, QStringLiteral("assets/images/kivoru/30.png")}, {64, 64}).status,
              PictureStatus::failed);
    // The five sizes need 14400, 14884, 15376, 15876 and 16384 bytes, 76920 together. Only the
    // last two, 32260 bytes, fit the budget at once, so older ones have to go along the way.
    for (int side = 60; side <= 64; ++side)
        small.pictureNow({PictureOrigin::asset, pictogramKey(kRed)}, {side, side});
    EXPECT_LE(small.bytesInUse(), 64 * 64 * 4 * 2);
    // Uses picture() and not pictureNow(), so ready means that the entry is still held.
    EXPECT_EQ(small.picture({PictureOrigin::asset, pictogramKey(kRed)}, {64, 64}).status, PictureStatus::ready)
        << "the newest stays";
}

TEST(PixabayIdTest, TheIdentifierFollowsThePrefixTrimmed)
{
    EXPECT_EQ(pixabayIdFromPath(QStringLiteral("pixabay:// 12 ")), QStringLiteral("12"));
    // Nothing remains after trimming, so there is no identifier at all rather than an empty one.
    EXPECT_FALSE(pixabayIdFromPath(QStringLiteral("pixabay://   ")));
    EXPECT_FALSE(pixabayIdFromPath(QStringLiteral("media/images/a.jpg")));
}

// Painting looks pictures up and starts nothing: no web picture save or download, no catalogue
// resolution, no decode. Showing the tiles starts each of them.
TEST_F(TilePictureFixture, LookingUpStartsNothingAndShowingStartsTheLoads)
{
    const QString cached = appDataDirectory() + QStringLiteral("/web-7.png");
    QFile file(cached);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pngOf({40, 40}, Qt::magenta));
    file.close();
    // The counters are raised inside the web access lambdas, so they count calls made and not
    // results shown.
    int saves = 0;
    int downloads = 0;
    WebPictureAccess access;
    // Ends at once, which stands for a picture with no save under way.
    access.pendingSaveFor = [&saves](QString) -> QCoro::Task<> {
        ++saves;
        co_return;
    };
    access.ensurePixabayImage = [&downloads](QString) -> QCoro::Task<bool> {
        ++downloads;
        co_return true;
    };
    access.cachedFilePath = [cached](QString) { return cached; };
    setWebPictureAccess(access);

    auto container = makeContainer();
    TilePictureSource source(*container, &cache);
    TileEntity looping = tileOf(ImageSource::animation, {}, kClip);
    looping.animationPlayMode = QStringLiteral("loop");
    const TileEntity web = tileOf(ImageSource::pixabay, QStringLiteral("pixabay://7"));
    const TileEntity shipped = tileOf(ImageSource::arasaac, {}, kBlue);
    const TileEntity tiles[] = {web, shipped, looping};

    // Three rounds over three kinds of tile, like repeated repaints. Each lookup reports pending
    // although no load is running, so pending also covers pictures whose load has not been
    // started.
    for (int frame = 0; frame < 3; ++frame)
        for (const TileEntity &tile : tiles)
            EXPECT_TRUE(source.picture(tile, {64, 64}).pending) << tile.id.toStdString();
    // Work that was only queued by the lookups would run here and be counted below.
    test::processPendingEvents();
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(downloads, 0);
    EXPECT_EQ(cache.decodeCount(), 0);
    // The resolution is checked through its provider, which must not have been created for this
    // key.
    EXPECT_FALSE(container->exists(catalogImageResolutionProvider(catalogKeyOf(shipped))));

    for (const TileEntity &tile : tiles)
        source.show(tile, {64, 64});
    ASSERT_TRUE(waitUntil([&] {
        return std::all_of(std::begin(tiles), std::end(tiles), [&](const TileEntity &tile) {
            // The kind alone is not enough for the looping tile, whose poster is a picture too;
            // the check for running frames below needs its clip to be ready.
            const TilePicture picture = source.picture(tile, {64, 64});
            return picture.kind == TilePictureKind::picture && !picture.pending;
        });
    }));
    // Still one each, although the polling above looked the web tile up many times.
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(downloads, 1);
    EXPECT_TRUE(container->exists(catalogImageResolutionProvider(catalogKeyOf(shipped))));
    EXPECT_EQ(source.picture(web, {64, 64}).image.pixelColor(20, 20), QColor(Qt::magenta));
    // Half of 64 x 32, the size at which the wide picture fits the box.
    EXPECT_EQ(source.picture(shipped, {64, 64}).image.pixelColor(32, 16), QColor(Qt::blue));
    EXPECT_NE(source.picture(looping, {64, 64}).image.pixelColor(32, 32), QColor(Qt::green)) << "the clip runs";

    // Looking up a box nobody showed starts no decode of that size.
    const int decodes = cache.decodeCount();
    // The picture is held at 64 x 64, but 30 x 30 would be a decode of its own, which a lookup
    // must leave to show().
    source.picture(shipped, {30, 30});
    test::processPendingEvents();
    EXPECT_EQ(cache.decodeCount(), decodes);
}

} // namespace
} // namespace kivoru
