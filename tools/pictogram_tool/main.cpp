// kivoru_pictogram_tool: turns the own pictograms' SVG sources into the PNGs the program ships,
// draws contact sheets of them for review and draws the frames of the animated pictograms.
//
//   render <svg-dir> <png-dir> [--size 512]
//   sheet <assets-dir> <out.png> [--count 100] [--from 0]
//   clip <svg-file> <motion> <frames-dir> [--size 384] [--frames 24]
//
// Runs without a display: the offscreen platform is chosen unless QT_QPA_PLATFORM says otherwise.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QSvgRenderer>
#include <QTextOption>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <optional>
#include <vector>

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

constexpr const char *kUsage =
    "usage:\n"
    "  kivoru_pictogram_tool render <svg-dir> <png-dir> [--size 512]\n"
    "  kivoru_pictogram_tool sheet <assets-dir> <out.png> [--count 100] [--from 0]\n"
    "  kivoru_pictogram_tool clip <svg-file> <motion> <frames-dir> [--size 384] [--frames 24]\n"
    "motions: chew sip sleep run jump dance wave clap\n";

constexpr double kTau = 2.0 * std::numbers::pi;

// ---------------------------------------------------------------------------------------------
// Output and arguments

void writeLine(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

void say(const QString &text)
{
    writeLine(stdout, text);
}

void complain(const QString &text)
{
    writeLine(stderr, QStringLiteral("kivoru_pictogram_tool: ") + text);
}

// An integer option "--name N" (or "--name=N") with its default and its allowed range.
struct IntOption {
    QString name;
    int value;
    int min;
    int max;
};

// Splits `args` into exactly `positionalCount` positional arguments and the given options.
// Complains and returns false on anything else.
bool parseArguments(const QStringList &args, qsizetype positionalCount, std::vector<IntOption> &options,
                    QStringList &positional)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (!arg.startsWith(QLatin1String("--"))) {
            positional << arg;
            continue;
        }
        QString name = arg.mid(2);
        QString value;
        bool hasValue = false;
        if (const qsizetype eq = name.indexOf(u'='); eq >= 0) {
            value = name.mid(eq + 1);
            name.truncate(eq);
            hasValue = true;
        }
        const auto option =
            std::find_if(options.begin(), options.end(), [&](const IntOption &o) { return o.name == name; });
        if (option == options.end()) {
            complain(QStringLiteral("unknown option %1").arg(arg));
            return false;
        }
        if (!hasValue) {
            if (i + 1 >= args.size()) {
                complain(QStringLiteral("--%1 needs a number").arg(name));
                return false;
            }
            value = args[++i];
        }
        bool ok = false;
        const int number = value.toInt(&ok);
        if (!ok || number < option->min || number > option->max) {
            complain(QStringLiteral("--%1 must be a whole number from %2 to %3, not \"%4\"")
                         .arg(name)
                         .arg(option->min)
                         .arg(option->max)
                         .arg(value));
            return false;
        }
        option->value = number;
    }
    if (positional.size() != positionalCount) {
        complain(QStringLiteral("expected %1 arguments, got %2").arg(positionalCount).arg(positional.size()));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Artwork

// The largest rectangle of `content`'s proportions inside `box`, centred in it.
QRectF fitInto(const QSizeF &content, const QRectF &box)
{
    const qreal scale = std::min(box.width() / content.width(), box.height() / content.height());
    const QSizeF size = content * scale;
    return QRectF(box.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

// One SVG artwork, loaded once and drawn as vectors into any box (keeping its proportions).
class Artwork {
public:
    // Loads `path`; on failure returns nothing and says why in `error`.
    static std::optional<Artwork> load(const QString &path, QString *error)
    {
        std::optional<Artwork> artwork(std::in_place);
        QSvgRenderer &renderer = *artwork->m_renderer;
        if (!QFileInfo(path).isFile()) {
            *error = QStringLiteral("%1: no such file").arg(path);
            return std::nullopt;
        }
        if (!renderer.load(path) || !renderer.isValid()) {
            *error = QStringLiteral("%1: not a valid SVG (it could not be parsed)").arg(path);
            return std::nullopt;
        }
        artwork->m_size = renderer.viewBoxF().size();
        if (artwork->m_size.isEmpty())
            artwork->m_size = renderer.defaultSize();
        if (artwork->m_size.isEmpty()) {
            *error = QStringLiteral("%1: the SVG has no size (no viewBox, width or height)").arg(path);
            return std::nullopt;
        }
        return artwork;
    }

    Artwork() : m_renderer(std::make_shared<QSvgRenderer>()) {}

    void draw(QPainter &painter, const QRectF &box) const { m_renderer->render(&painter, fitInto(m_size, box)); }

private:
    std::shared_ptr<QSvgRenderer> m_renderer;
    QSizeF m_size;
};

QImage transparentImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

void prepare(QPainter &painter)
{
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
}

bool isBlank(const QImage &image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < argb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(line[x]) != 0)
                return false;
        }
    }
    return true;
}

// Writes `image` as PNG through a temporary file, so a failed write leaves the old file.
bool savePng(const QImage &image, const QString &path, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("%1: cannot write (%2)").arg(path, file.errorString());
        return false;
    }
    if (!image.save(&file, "PNG")) {
        file.cancelWriting();
        *error = QStringLiteral("%1: PNG encoding failed").arg(path);
        return false;
    }
    if (!file.commit()) {
        *error = QStringLiteral("%1: cannot write (%2)").arg(path, file.errorString());
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// render

// The artwork's share of the picture's side left empty on each side.
constexpr qreal kPictureMargin = 0.04;

bool isUpToDate(const QFileInfo &svg, const QString &pngPath, int size)
{
    const QFileInfo png(pngPath);
    if (!png.isFile() || png.lastModified() < svg.lastModified())
        return false;
    return QImageReader(pngPath).size() == QSize(size, size);
}

int runRender(const QStringList &args)
{
    std::vector<IntOption> options{{QStringLiteral("size"), 512, 16, 4096}};
    QStringList positional;
    if (!parseArguments(args, 2, options, positional))
        return kExitUsage;
    const int size = options[0].value;
    const QDir svgDir(positional[0]);
    const QString pngDirPath = positional[1];

    if (!svgDir.exists()) {
        complain(QStringLiteral("%1: no such folder").arg(svgDir.path()));
        return kExitFailed;
    }
    const QFileInfoList svgs =
        svgDir.entryInfoList({QStringLiteral("*.svg")}, QDir::Files | QDir::CaseSensitive, QDir::Name);
    if (svgs.isEmpty()) {
        // Never empty the PNG folder because the SVG folder is not there yet.
        complain(QStringLiteral("%1 holds no SVG files: nothing rendered, no PNG removed").arg(svgDir.path()));
        return kExitFailed;
    }
    if (!QDir().mkpath(pngDirPath)) {
        complain(QStringLiteral("%1: cannot create the folder").arg(pngDirPath));
        return kExitFailed;
    }
    const QDir pngDir(pngDirPath);

    int rendered = 0;
    int upToDate = 0;
    int failed = 0;
    for (const QFileInfo &svg : svgs) {
        const QString pngPath = pngDir.filePath(svg.completeBaseName() + QStringLiteral(".png"));
        if (isUpToDate(svg, pngPath, size)) {
            ++upToDate;
            continue;
        }
        QString error;
        const std::optional<Artwork> artwork = Artwork::load(svg.filePath(), &error);
        if (!artwork) {
            complain(error);
            ++failed;
            continue;
        }
        QImage image = transparentImage(size, size);
        {
            QPainter painter(&image);
            prepare(painter);
            const qreal margin = size * kPictureMargin;
            artwork->draw(painter, QRectF(margin, margin, size - 2 * margin, size - 2 * margin));
        }
        if (isBlank(image)) {
            complain(QStringLiteral("%1: the SVG draws nothing (empty or unsupported content)").arg(svg.filePath()));
            ++failed;
            continue;
        }
        if (!savePng(image, pngPath, &error)) {
            complain(error);
            ++failed;
            continue;
        }
        ++rendered;
    }

    // PNGs of our own numbering whose SVG is gone.
    static const QRegularExpression ownPng(QStringLiteral("^[0-9]+\\.png$"));
    int removed = 0;
    for (const QFileInfo &png : pngDir.entryInfoList({QStringLiteral("*.png")}, QDir::Files | QDir::CaseSensitive)) {
        if (!ownPng.match(png.fileName()).hasMatch() || svgDir.exists(png.completeBaseName() + QStringLiteral(".svg")))
            continue;
        if (QFile::remove(png.filePath())) {
            ++removed;
        } else {
            complain(QStringLiteral("%1: cannot remove the PNG of a deleted SVG").arg(png.filePath()));
            ++failed;
        }
    }

    say(QStringLiteral("rendered %1 of %2 pictograms at %3 px into %4 (%5 up to date, %6 removed, %7 failed)")
            .arg(rendered)
            .arg(svgs.size())
            .arg(size)
            .arg(pngDir.path())
            .arg(upToDate)
            .arg(removed)
            .arg(failed));
    if (failed > 0) {
        complain(QStringLiteral("%1 pictogram(s) failed, see above").arg(failed));
        return kExitFailed;
    }
    return kExitOk;
}

// ---------------------------------------------------------------------------------------------
// sheet

std::optional<QJsonArray> readJsonArray(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: cannot read (%2)").arg(path, file.errorString());
        return std::nullopt;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = QStringLiteral("%1: invalid JSON at offset %2: %3")
                     .arg(path)
                     .arg(parseError.offset)
                     .arg(parseError.errorString());
        return std::nullopt;
    }
    if (!document.isArray()) {
        *error = QStringLiteral("%1: expected a JSON array of words").arg(path);
        return std::nullopt;
    }
    return document.array();
}

// The entry's own pictogram number: a non-negative integer "kivoru_id", else nothing.
std::optional<int> pictogramId(const QJsonValue &entry)
{
    const QJsonValue value = entry.toObject().value(QLatin1String("kivoru_id"));
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (number < 0 || number > INT_MAX || number != std::floor(number))
        return std::nullopt;
    return static_cast<int>(number);
}

// Pictogram number -> "word" of the first entry with that number.
QHash<int, QString> wordsById(const QJsonArray &entries)
{
    QHash<int, QString> words;
    for (const QJsonValue &entry : entries) {
        if (const std::optional<int> id = pictogramId(entry); id && !words.contains(*id))
            words.insert(*id, entry.toObject().value(QLatin1String("word")).toString());
    }
    return words;
}

QString loadFontFamily(const QString &path, QString *error)
{
    const int font = QFontDatabase::addApplicationFont(path);
    const QStringList families = font < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(font);
    if (families.isEmpty()) {
        *error = QStringLiteral("%1: cannot load the font (missing or not a font file)").arg(path);
        return {};
    }
    return families.first();
}

QFont fontOf(const QStringList &families, int pixelSize)
{
    QFont font;
    font.setFamilies(families);
    font.setPixelSize(pixelSize);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Draws one centred line of `text` in `box`, shrinking the font (down to 11 px) and then eliding
// it until it fits.
void drawFittedLine(QPainter &painter, const QRectF &box, QString text, QFont font, Qt::LayoutDirection direction,
                    const QColor &color)
{
    const int largest = font.pixelSize();
    for (int pixels = largest; pixels >= 11; --pixels) {
        font.setPixelSize(pixels);
        if (QFontMetricsF(font).horizontalAdvance(text) <= box.width())
            break;
    }
    const QFontMetricsF metrics(font);
    if (metrics.horizontalAdvance(text) > box.width())
        text = metrics.elidedText(text, Qt::ElideRight, box.width());
    QTextOption option(Qt::AlignHCenter | Qt::AlignVCenter);
    option.setTextDirection(direction);
    option.setWrapMode(QTextOption::NoWrap);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(box, text, option);
}

struct SheetEntry {
    int id = 0;
    QString hebrew;
    QString picturePath;
};

int runSheet(const QStringList &args)
{
    std::vector<IntOption> options{{QStringLiteral("count"), 100, 1, 10000}, {QStringLiteral("from"), 0, 0, INT_MAX}};
    QStringList positional;
    if (!parseArguments(args, 2, options, positional))
        return kExitUsage;
    const int count = options[0].value;
    const int from = options[1].value;
    const QDir assets(positional[0]);
    const QString outPath = positional[1];

    QString error;
    const auto readWords = [&](const QString &name) {
        std::optional<QJsonArray> words = readJsonArray(assets.filePath(QStringLiteral("data/") + name), &error);
        if (!words)
            complain(error);
        return words;
    };
    const std::optional<QJsonArray> hebrew = readWords(QStringLiteral("words.json"));
    const std::optional<QJsonArray> arabic = hebrew ? readWords(QStringLiteral("words.ar.json")) : std::nullopt;
    const std::optional<QJsonArray> english = arabic ? readWords(QStringLiteral("words.en.json")) : std::nullopt;
    if (!english)
        return kExitFailed;

    // Heebo, Noto Sans Hebrew, Noto Sans Arabic.
    QStringList families;
    for (const char *file : {"Heebo-Regular.ttf", "NotoSansHebrew-Regular.ttf", "NotoSansArabic-Regular.ttf"}) {
        families << loadFontFamily(assets.filePath(QStringLiteral("fonts/") + QLatin1String(file)), &error);
        if (families.last().isEmpty()) {
            complain(error);
            return kExitFailed;
        }
    }
    const QString &heebo = families[0];
    const QString &notoHebrew = families[1];
    const QString &notoArabic = families[2];

    // The own pictograms with a picture, each once, in the order of the word list.
    std::vector<SheetEntry> entries;
    QSet<int> seen;
    int skipped = 0;
    for (const QJsonValue &value : *hebrew) {
        const std::optional<int> id = pictogramId(value);
        if (!id || seen.contains(*id))
            continue;
        const QString picture = assets.filePath(QStringLiteral("images/kivoru/%1.png").arg(*id));
        if (!QFileInfo(picture).isFile())
            continue;
        seen.insert(*id);
        if (skipped < from) {
            ++skipped;
            continue;
        }
        entries.push_back({*id, value.toObject().value(QLatin1String("word_hebrew")).toString(), picture});
        if (static_cast<int>(entries.size()) == count)
            break;
    }
    if (entries.empty()) {
        complain(QStringLiteral("%1: no pictograms to show (%2 with a picture, --from %3)")
                     .arg(assets.filePath(QStringLiteral("data/words.json")))
                     .arg(skipped)
                     .arg(from));
        return kExitFailed;
    }
    const QHash<int, QString> arabicWords = wordsById(*arabic);
    const QHash<int, QString> englishWords = wordsById(*english);

    constexpr int columns = 10;
    constexpr int margin = 16;
    constexpr int cellWidth = 176;
    constexpr int picture = 150;
    constexpr int padding = 8;
    constexpr int lineHeight = 25;
    constexpr int cellHeight = padding + picture + 4 + 3 * lineHeight + padding;
    const int rows = (static_cast<int>(entries.size()) + columns - 1) / columns;
    const int shownColumns = std::min(columns, static_cast<int>(entries.size()));

    QImage sheet(2 * margin + shownColumns * cellWidth, 2 * margin + rows * cellHeight, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    const QFont hebrewFont = fontOf({heebo, notoHebrew}, 20);
    const QFont arabicFont = fontOf({notoArabic}, 19);
    const QFont englishFont = fontOf({heebo}, 17);
    const QFont numberFont = fontOf({heebo}, 11);
    const QColor missing(0xB0, 0xB0, 0xB0);
    int unreadable = 0;

    QPainter painter(&sheet);
    prepare(painter);
    for (size_t i = 0; i < entries.size(); ++i) {
        const SheetEntry &entry = entries[i];
        const QRectF cell(margin + static_cast<int>(i % columns) * cellWidth,
                          margin + static_cast<int>(i / columns) * cellHeight, cellWidth, cellHeight);
        painter.setPen(QColor(0xE4, 0xE4, 0xE4));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(cell.adjusted(0.5, 0.5, -0.5, -0.5));

        const QRectF pictureBox(cell.center().x() - picture / 2.0, cell.top() + padding, picture, picture);
        QImageReader reader(entry.picturePath);
        const QImage image = reader.read();
        if (image.isNull()) {
            complain(QStringLiteral("%1: cannot read the picture (%2)").arg(entry.picturePath, reader.errorString()));
            ++unreadable;
            painter.setPen(QPen(QColor(0xD0, 0x30, 0x30), 3));
            painter.drawLine(pictureBox.topLeft(), pictureBox.bottomRight());
            painter.drawLine(pictureBox.topRight(), pictureBox.bottomLeft());
        } else {
            const QImage scaled = image.scaled(picture, picture, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            painter.drawImage(fitInto(scaled.size(), pictureBox), scaled);
        }
        painter.setFont(numberFont);
        painter.setPen(QColor(0x9A, 0x9A, 0x9A));
        painter.drawText(cell.adjusted(4, 2, -4, 0), Qt::AlignLeft | Qt::AlignTop, QString::number(entry.id));

        QRectF line(cell.left() + 4, pictureBox.bottom() + 4, cell.width() - 8, lineHeight);
        const auto drawWord = [&](const QString &word, const QFont &font, Qt::LayoutDirection direction,
                                  const QColor &color) {
            if (word.isEmpty())
                drawFittedLine(painter, line, QStringLiteral("–"), font, Qt::LeftToRight, missing);
            else
                drawFittedLine(painter, line, word, font, direction, color);
            line.translate(0, lineHeight);
        };
        drawWord(entry.hebrew, hebrewFont, Qt::RightToLeft, QColor(0x11, 0x11, 0x11));
        drawWord(arabicWords.value(entry.id), arabicFont, Qt::RightToLeft, QColor(0x1B, 0x3A, 0x6B));
        drawWord(englishWords.value(entry.id), englishFont, Qt::LeftToRight, QColor(0x44, 0x44, 0x44));
    }
    painter.end();

    if (const QString folder = QFileInfo(outPath).absolutePath(); !QDir().mkpath(folder)) {
        complain(QStringLiteral("%1: cannot create the folder").arg(folder));
        return kExitFailed;
    }
    if (!savePng(sheet, outPath, &error)) {
        complain(error);
        return kExitFailed;
    }
    say(QStringLiteral("wrote %1: %2 pictograms (%3 to %4)")
            .arg(outPath)
            .arg(entries.size())
            .arg(entries.front().id)
            .arg(entries.back().id));
    return unreadable > 0 ? kExitFailed : kExitOk;
}

// ---------------------------------------------------------------------------------------------
// clip

enum class Motion { Chew, Sip, Sleep, Run, Jump, Dance, Wave, Clap };

std::optional<Motion> motionNamed(const QString &name)
{
    static const QHash<QString, Motion> motions{
        {QStringLiteral("chew"), Motion::Chew},   {QStringLiteral("sip"), Motion::Sip},
        {QStringLiteral("sleep"), Motion::Sleep}, {QStringLiteral("run"), Motion::Run},
        {QStringLiteral("jump"), Motion::Jump},   {QStringLiteral("dance"), Motion::Dance},
        {QStringLiteral("wave"), Motion::Wave},   {QStringLiteral("clap"), Motion::Clap}};
    const auto found = motions.constFind(name);
    if (found == motions.constEnd())
        return std::nullopt;
    return *found;
}

// 0 -> 0, 0.5 -> 1, 1 -> 0, smooth at both ends: one swing of a loop.
qreal swing(qreal phase)
{
    return (1 - std::cos(kTau * phase)) / 2;
}

qreal fraction(qreal value)
{
    return value - std::floor(value);
}

// The artwork in `box`, moved by `offset`, turned by `degrees` and scaled by (sx, sy) about `pivot`.
void drawPosed(QPainter &painter, const Artwork &artwork, const QRectF &box, QPointF pivot, QPointF offset,
               qreal degrees, qreal sx, qreal sy)
{
    painter.save();
    painter.translate(pivot + offset);
    painter.rotate(degrees);
    painter.scale(sx, sy);
    painter.translate(-pivot);
    artwork.draw(painter, box);
    painter.restore();
}

QRectF squareAround(QPointF centre, qreal side)
{
    return QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side);
}

QPointF bottomCentre(const QRectF &box)
{
    return QPointF(box.center().x(), box.bottom());
}

// A stroke with a light halo, so that it shows on light and dark tiles alike.
void strokeWithHalo(QPainter &painter, const QPainterPath &path, const QColor &color, qreal width, qreal opacity)
{
    painter.save();
    painter.setOpacity(opacity);
    painter.setBrush(Qt::NoBrush);
    painter.strokePath(path, QPen(QColor(255, 255, 255, 200), width * 1.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.strokePath(path, QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.restore();
}

void drawLetterZ(QPainter &painter, QPointF centre, qreal height, qreal opacity)
{
    const qreal width = height * 0.8;
    QPainterPath z;
    z.moveTo(centre + QPointF(-width / 2, -height / 2));
    z.lineTo(centre + QPointF(width / 2, -height / 2));
    z.lineTo(centre + QPointF(-width / 2, height / 2));
    z.lineTo(centre + QPointF(width / 2, height / 2));
    strokeWithHalo(painter, z, QColor(0x3F, 0x5F, 0xB0), height * 0.17, opacity);
}

void drawSegment(QPainter &painter, QPointF from, QPointF to, const QColor &color, qreal width, qreal opacity)
{
    QPainterPath path(from);
    path.lineTo(to);
    strokeWithHalo(painter, path, color, width, opacity);
}

// Draws the frame at `phase` (0 <= phase < 1) of one loop of `motion` on a `side` px square.
// Every quantity is a periodic function of the phase, so the last frame leads into the first.
void drawMotionFrame(QPainter &painter, const Artwork &artwork, Motion motion, qreal phase, qreal side)
{
    const qreal s = side;
    switch (motion) {
    case Motion::Chew: {
        // Three bites a loop: the artwork grows a little, squashes and bobs up with each.
        const QRectF box = squareAround(QPointF(0.5 * s, 0.53 * s), 0.74 * s);
        const qreal bite = swing(3 * phase);
        const qreal grow = 1 + 0.05 * bite;
        drawPosed(painter, artwork, box, bottomCentre(box), QPointF(0, -0.035 * s * bite), 0, grow,
                  grow - 0.035 * bite);
        break;
    }
    case Motion::Sip: {
        // Tilts back to drink and forward again, lifting slightly.
        const QRectF box = squareAround(QPointF(0.5 * s, 0.54 * s), 0.66 * s);
        const qreal tilt = swing(phase);
        drawPosed(painter, artwork, box, bottomCentre(box), QPointF(0.03 * s * tilt, -0.025 * s * tilt),
                  -18 * tilt + 4 * std::sin(kTau * phase), 1, 1);
        break;
    }
    case Motion::Sleep: {
        // Slow breathing and three z letters rising to the upper right, each fading in and out.
        const QRectF box = squareAround(QPointF(0.4 * s, 0.6 * s), 0.64 * s);
        const qreal breath = swing(phase);
        drawPosed(painter, artwork, box, bottomCentre(box), QPointF(), 0, 1 + 0.03 * breath, 1 + 0.05 * breath);
        for (int i = 0; i < 3; ++i) {
            const qreal rise = fraction(phase + i / 3.0);
            const QPointF centre(s * (0.64 + 0.24 * rise + 0.012 * std::sin(kTau * rise)), s * (0.40 - 0.30 * rise));
            drawLetterZ(painter, centre, s * (0.05 + 0.055 * rise), std::pow(std::sin(std::numbers::pi * rise), 0.8));
        }
        break;
    }
    case Motion::Run: {
        // Two strides a loop: leans forward (to the left, the way the running figures face), bounces,
        // touches down with a small squash; streaks trail behind.
        const QRectF box = squareAround(QPointF(0.47 * s, 0.54 * s), 0.64 * s);
        const qreal stride = std::abs(std::sin(kTau * phase * 2));
        const qreal lift = -0.06 * s * stride;
        const qreal contact = 1 - stride;
        drawPosed(painter, artwork, box, bottomCentre(box), QPointF(-0.025 * s * std::sin(kTau * phase), lift),
                  -9 + 3 * std::cos(kTau * 2 * phase), 1 + 0.03 * contact, 1 - 0.045 * contact);
        for (int i = 0; i < 3; ++i) {
            const qreal streak = fraction(2 * phase + i / 3.0);
            const qreal y = s * (0.38 + 0.14 * i) + lift;
            const qreal x = s * (0.76 + 0.08 * streak);
            drawSegment(painter, QPointF(x, y), QPointF(x + s * (0.1 + 0.05 * (1 - streak)), y),
                        QColor(0x80, 0x80, 0x80), 0.018 * s, std::sin(std::numbers::pi * streak));
        }
        break;
    }
    case Motion::Jump: {
        // In the air for 60% of the loop (a parabola, stretched a little), then a squash on landing
        // that also serves as the crouch of the next jump. The shadow shrinks as it rises.
        const qreal ground = 0.9 * s;
        const qreal artSide = 0.62 * s;
        const QRectF box(0.5 * s - artSide / 2, ground - artSide, artSide, artSide);
        constexpr qreal airborne = 0.6;
        qreal height = 0;
        qreal sx = 1;
        qreal sy = 1;
        if (phase < airborne) {
            const qreal p = phase / airborne;
            height = 4 * p * (1 - p);
            const qreal stretch = std::sin(std::numbers::pi * p);
            sx = 1 - 0.04 * stretch;
            sy = 1 + 0.06 * stretch;
        } else {
            const qreal squash = std::sin(std::numbers::pi * (phase - airborne) / (1 - airborne));
            sx = 1 + 0.12 * squash;
            sy = 1 - 0.16 * squash;
        }
        const qreal shadowWidth = 0.48 * s * (1 - 0.45 * height) * sx;
        const qreal shadowHeight = 0.06 * s * (1 - 0.35 * height);
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, static_cast<int>(70 * (1 - 0.55 * height))));
        painter.drawEllipse(QPointF(0.5 * s, ground), shadowWidth / 2, shadowHeight / 2);
        painter.restore();
        drawPosed(painter, artwork, box, bottomCentre(box), QPointF(0, -0.2 * s * height), 0, sx, sy);
        break;
    }
    case Motion::Dance: {
        // Sways left and right, turning with the sway, with a little hop on every step.
        const QRectF box = squareAround(QPointF(0.5 * s, 0.55 * s), 0.6 * s);
        const qreal sway = std::sin(kTau * phase);
        const qreal hop = std::abs(std::sin(kTau * 2 * phase));
        drawPosed(painter, artwork, box, bottomCentre(box), QPointF(0.08 * s * sway, -0.035 * s * hop), 10 * sway, 1,
                  1 + 0.02 * hop);
        break;
    }
    case Motion::Wave: {
        // Two waves a loop, turning about the lower centre.
        const QRectF box = squareAround(QPointF(0.5 * s, 0.52 * s), 0.66 * s);
        drawPosed(painter, artwork, box, bottomCentre(box), QPointF(), 15 * std::sin(kTau * 2 * phase), 1, 1);
        break;
    }
    case Motion::Clap: {
        // Two claps a loop: a quick pulse, with burst lines around it while it is largest.
        const QRectF box = squareAround(QPointF(0.5 * s, 0.5 * s), 0.62 * s);
        const qreal pulse = std::pow(swing(2 * phase), 3);
        const qreal grow = 1 + 0.1 * pulse;
        drawPosed(painter, artwork, box, box.center(), QPointF(), 0, grow, grow);
        const qreal burst = std::clamp((pulse - 0.4) / 0.6, 0.0, 1.0);
        if (burst > 0) {
            for (int i = 0; i < 8; ++i) {
                const qreal angle = kTau * (i + 0.5) / 8;
                const QPointF direction(std::cos(angle), std::sin(angle));
                const qreal inner = s * (0.37 + 0.02 * burst);
                const qreal outer = inner + s * (0.03 + 0.07 * burst);
                drawSegment(painter, box.center() + direction * inner, box.center() + direction * outer,
                            QColor(0xF2, 0xA9, 0x00), 0.02 * s, burst);
            }
        }
        break;
    }
    }
}

int runClip(const QStringList &args)
{
    std::vector<IntOption> options{{QStringLiteral("size"), 384, 32, 2048}, {QStringLiteral("frames"), 24, 2, 240}};
    QStringList positional;
    if (!parseArguments(args, 3, options, positional))
        return kExitUsage;
    const int size = options[0].value;
    const int frames = options[1].value;
    const std::optional<Motion> motion = motionNamed(positional[1]);
    if (!motion) {
        complain(QStringLiteral("unknown motion \"%1\" (chew sip sleep run jump dance wave clap)").arg(positional[1]));
        return kExitUsage;
    }
    QString error;
    const std::optional<Artwork> artwork = Artwork::load(positional[0], &error);
    if (!artwork) {
        complain(error);
        return kExitFailed;
    }
    const QString framesPath = positional[2];
    if (!QDir().mkpath(framesPath)) {
        complain(QStringLiteral("%1: cannot create the folder").arg(framesPath));
        return kExitFailed;
    }
    // Frames of an earlier, longer clip would join this one.
    const QDir framesDir(framesPath);
    static const QRegularExpression framePng(QStringLiteral("^frame-[0-9]+\\.png$"));
    for (const QString &name : framesDir.entryList({QStringLiteral("frame-*.png")}, QDir::Files)) {
        if (framePng.match(name).hasMatch() && !QFile::remove(framesDir.filePath(name))) {
            complain(QStringLiteral("%1: cannot remove an old frame").arg(framesDir.filePath(name)));
            return kExitFailed;
        }
    }
    for (int i = 0; i < frames; ++i) {
        QImage image = transparentImage(size, size);
        {
            QPainter painter(&image);
            prepare(painter);
            drawMotionFrame(painter, *artwork, *motion, static_cast<qreal>(i) / frames, size);
        }
        const QString path = framesDir.filePath(QStringLiteral("frame-%1.png").arg(i, 3, 10, QLatin1Char('0')));
        if (!savePng(image, path, &error)) {
            complain(error);
            return kExitFailed;
        }
    }
    say(QStringLiteral("drew %1 frames of \"%2\" at %3 px into %4")
            .arg(frames)
            .arg(positional[1])
            .arg(size)
            .arg(framesDir.path()));
    return kExitOk;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = QGuiApplication::arguments().mid(1);
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
        std::fputs(kUsage, args.isEmpty() ? stderr : stdout);
        return args.isEmpty() ? kExitUsage : kExitOk;
    }
    const QString command = args.takeFirst();
    int status = kExitUsage;
    if (command == QLatin1String("render"))
        status = runRender(args);
    else if (command == QLatin1String("sheet"))
        status = runSheet(args);
    else if (command == QLatin1String("clip"))
        status = runClip(args);
    else
        complain(QStringLiteral("unknown command \"%1\"").arg(command));
    if (status == kExitUsage)
        std::fputs(kUsage, stderr);
    return status;
}
