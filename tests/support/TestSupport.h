#pragma once
// Small helpers shared by the tests.
#include <QByteArray>
#include <QString>

namespace quiver::test {

// Absolute path of a committed fixture under tests/data.
QString DataPath(const QString& name);

// Whole content of a file; empty when it cannot be read.
QByteArray ReadAll(const QString& path);

// Writes bytes to a file, replacing it; returns false on failure.
bool WriteAll(const QString& path, const QByteArray& bytes);

} // namespace quiver::test
