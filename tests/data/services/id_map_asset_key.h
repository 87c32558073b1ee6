#pragma once

#include <QString>

namespace kivoru::test {

// Where the picture id map is read from, written out so that a moved file fails the tests.
inline const QString kMapKey = QStringLiteral("assets/data/kivoru_id_map.json");

} // namespace kivoru::test
