#pragma once

#include "platform/image_picker.h"

#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace kivoru {

// The file dialog behind the desktop picker, replaceable in tests.
class ImageFileDialog {
public:
    virtual ~ImageFileDialog() = default;
    // One picture file; none when the user cancelled.
    virtual std::optional<QString> openImage() = 0;
    // Several picture files in the order chosen; empty when the user cancelled.
    virtual QStringList openImages() = 0;
};

// Qt's file dialog, limited to picture files, over the active window.
class QtImageFileDialog : public ImageFileDialog {
public:
    std::optional<QString> openImage() override;
    QStringList openImages() override;
};

// The size a picture of `size` takes to fit inside `box` with its proportions kept; a picture
// that already fits keeps its size. A box side of 0 or less does not limit.
QSize fittedImageSize(QSize size, QSize box);

// Pictures from the desktop's file dialog. The desktop has no camera: a camera pick gives
// nothing. Each picked picture is scaled down to fit the options' box and re-encoded into a
// temporary folder that lives as long as the picker: PNG stays PNG, JPEG and WebP are
// written at the options' quality, other formats become JPEG (".jpg").
class DesktopImagePicker : public ImagePicker {
public:
    explicit DesktopImagePicker(std::shared_ptr<ImageFileDialog> dialog = std::make_shared<QtImageFileDialog>());

    QCoro::Task<std::optional<QString>> pickImage(PickSource source, ImagePickOptions options) override;
    QCoro::Task<std::vector<QString>> pickMultiImage(ImagePickOptions options, int limit) override;
    // A desktop has no camera to take a picture with.
    bool hasCamera() const override { return false; }

    // Scales and re-encodes one picture file; throws ImagePickerError.
    QString prepare(const QString &path, const ImagePickOptions &options);

private:
    std::shared_ptr<ImageFileDialog> m_dialog;
    QTemporaryDir m_output;
    int m_counter = 0;
};

} // namespace kivoru
