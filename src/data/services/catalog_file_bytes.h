#pragma once

// Reading a picture file of the device for the catalogue resolver, on its own so that the
// device-file access can be replaced per platform.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <stdexcept>

namespace kivoru {

// The file could not be opened or read.
class CatalogFileReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// All bytes of the device file at the absolute path, read on a pool thread; fails with
// CatalogFileReadError.
QCoro::Task<QByteArray> readCatalogFileBytes(QString path);

} // namespace kivoru
