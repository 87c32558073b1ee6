/*
 * Opens pictures through a file dialog and hands back the paths of prepared copies, so the chosen
 * files stay as they were. A pick asks the dialog object for paths, then runs prepare on each:
 * decode, shrink into the options' box, choose a format and file name, write into the picker's own
 * temporary folder. The returned paths are good only while the picker lives, since that folder
 * goes with it. Cancelling gives no picture, while an unreadable file or a failed write throws
 * ImagePickerError.
 */
#include "desktop/desktop_image_picker.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

namespace kivoru {

namespace {

const QString imageFilter =
    QStringLiteral("*.png *.jpg *.jpeg *.webp *.gif *.bmp *.PNG *.JPG *.JPEG *.WEBP *.GIF *.BMP");

} // namespace

std::optional<QString> QtImageFileDialog::openImage()
{
    const QString file = QFileDialog::getOpenFileName(QApplication::activeWindow(), QString(), QString(), imageFilter);
    if (file.isEmpty())
        return std::nullopt;
    return file;
}

QStringList QtImageFileDialog::openImages()
{
    return QFileDialog::getOpenFileNames(QApplication::activeWindow(), QString(), QString(), imageFilter);
}

QSize fittedImageSize(QSize size, QSize box)
{
    // A 4000x3000 picture in a 1000x1000 box becomes 1000x750. A side that does not limit takes
    // the picture's own length, so a 1000x0 box gives 1000x750 as well.
    const int maxWidth = box.width() > 0 ? box.width() : size.width();
    const int maxHeight = box.height() > 0 ? box.height() : size.height();
    if (size.width() <= maxWidth && size.height() <= maxHeight)
        return size;
    // Whole-number scaling can round a thin side to 0: 5000x1 in 100x100 gives 100x0, which is
    // raised to 100x1 so there is still something to draw.
    return size.scaled(maxWidth, maxHeight, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

DesktopImagePicker::DesktopImagePicker(std::shared_ptr<ImageFileDialog> dialog) : m_dialog(std::move(dialog)) {}

QString DesktopImagePicker::prepare(const QString &path, const ImagePickOptions &options)
{
    if (!m_output.isValid())
        throw ImagePickerError("no temporary folder for picked pictures");
    QImageReader reader(path);
    // Turns the picture upright by its stored orientation while reading, so the box is measured
    // against the sides as seen.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        throw ImagePickerError("cannot read " + path.toStdString() + ": " + reader.errorString().toStdString());
    const QSize size = fittedImageSize(image.size(), QSize(options.maxWidth, options.maxHeight));
    if (size != image.size())
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    const QFileInfo source(path);
    const QString suffix = source.suffix().toLower();
    QByteArray format = "jpeg";
    QString fileName = source.completeBaseName().isEmpty() ? QStringLiteral("picture") : source.completeBaseName();
    if (suffix == QLatin1String("png"))
        format = "png";
    else if (suffix == QLatin1String("webp") && QImageWriter::supportedImageFormats().contains("webp"))
        format = "webp";
    // photo.PNG stays photo.PNG; photo.bmp becomes photo.jpg, and so does photo.webp when Qt has
    // no WebP writer.
    if (format != "jpeg" || suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        fileName = source.fileName(); // the extension keeps its letter case
    else
        fileName += QStringLiteral(".jpg");
    // JPEG holds no transparency, so see-through parts are laid over white first.
    if (format == "jpeg" && image.hasAlphaChannel()) {
        QImage opaque(image.size(), QImage::Format_RGB32);
        opaque.fill(Qt::white);
        QPainter painter(&opaque);
        painter.drawImage(0, 0, image);
        painter.end();
        image = opaque;
    }

    // Each picture gets a folder of its own, so two picks both named photo.jpg do not overwrite
    // each other.
    const QString folder = m_output.path() + QLatin1Char('/') + QString::number(++m_counter);
    if (!QDir().mkpath(folder))
        throw ImagePickerError("cannot make " + folder.toStdString());
    QString target = folder + QLatin1Char('/') + fileName;
    QImageWriter writer(target, format);
    if (format != "png")
        writer.setQuality(options.imageQuality);
    if (!writer.write(image))
        throw ImagePickerError("cannot write " + target.toStdString() + ": " + writer.errorString().toStdString());
    return target;
}

QCoro::Task<std::optional<QString>> DesktopImagePicker::pickImage(PickSource source, ImagePickOptions options)
{
    if (source == PickSource::camera)
        co_return std::nullopt; // no camera on the desktop
    const std::optional<QString> file = m_dialog->openImage();
    if (!file)
        co_return std::nullopt;
    co_return prepare(*file, options);
}

QCoro::Task<std::vector<QString>> DesktopImagePicker::pickMultiImage(ImagePickOptions options, int limit)
{
    if (limit < 2)
        throw ImagePickerError("the limit must be at least 2");
    const QStringList files = m_dialog->openImages();
    // If one file fails, prepare throws and the whole pick fails, with none of the paths returned.
    std::vector<QString> prepared;
    // The dialog cannot bound the choice; the first `limit` files are taken.
    for (const QString &file : files.mid(0, limit))
        prepared.push_back(prepare(file, options));
    co_return prepared;
}

} // namespace kivoru
