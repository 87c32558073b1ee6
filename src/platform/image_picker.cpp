#include "platform/image_picker.h"

namespace kivoru {

template class RegisteredService<ImagePicker>;

} // namespace kivoru
