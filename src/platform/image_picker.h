#pragma once

#include "platform/registered_service.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>
#include <stdexcept>
#include <vector>

namespace kivoru {

// A pick the platform could not carry out (a picture that cannot be read or written, a limit
// the picker does not take).
class ImagePickerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class PickSource { camera, gallery };

// Every picked picture is scaled down to fit inside maxWidth x maxHeight, keeping its
// proportions, and re-encoded (lossy formats at imageQuality, 0-100).
struct ImagePickOptions {
    int maxWidth = 0;
    int maxHeight = 0;
    int imageQuality = 100;
};

// The platform's picture picker. The host registers the desktop one; tests a fake.
class ImagePicker : public RegisteredService<ImagePicker> {
public:
    virtual ~ImagePicker() = default;

    // The file of one picked picture, already scaled and re-encoded; none when the user
    // cancelled (or the source does not exist on this platform). Fails with ImagePickerError.
    virtual QCoro::Task<std::optional<QString>> pickImage(PickSource source, ImagePickOptions options) = 0;
    // The files of several gallery pictures, at most `limit`, in the order picked; empty when
    // the user cancelled. A limit below 2 fails with ImagePickerError.
    virtual QCoro::Task<std::vector<QString>> pickMultiImage(ImagePickOptions options, int limit) = 0;
    // Whether a camera can be offered at all.
    virtual bool hasCamera() const { return true; }
};

extern template class RegisteredService<ImagePicker>;

} // namespace kivoru
