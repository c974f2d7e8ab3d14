#pragma once
// File names as the system has them: bytes, which need not be valid in any
// encoding ("lat\xe9.Quiver" made in a Latin-1 locale). A QString carries such
// a name without loss: valid UTF-8 decodes as usual, and each byte that does
// not decode becomes the lone surrogate U+DC00 + byte (the scheme Python calls
// "surrogateescape"). Every system call on a name takes NativeFromPath's bytes,
// so every name the shell can give opens and is written under its own name.
//
// Shown to a person or written into a table or JSON, a name is valid UTF-8:
// each byte that does not decode is the four characters \xNN (two lowercase
// hex digits), as Python's bytes.decode("utf-8", "backslashreplace") gives it.
#include <QByteArray>
#include <QString>

#include <string>
#include <string_view>

namespace quiver {

// The name of `bytes`, undecodable bytes kept as lone surrogates.
QString PathFromNative(const QByteArray& bytes);
QString PathFromNative(std::string_view bytes);
// The bytes of a name made by PathFromNative (or of any text: UTF-8).
QByteArray NativeFromPath(const QString& path);

// `path` made absolute (against the working folder) and cleaned, as text
// only: QFileInfo would round-trip the name through a lossy decoding.
QString AbsoluteNativePath(const QString& path);
// The folder of `path`, absolute; the last part of `path`.
QString NativeFolderOf(const QString& path);
QString NativeFileNameOf(const QString& path);

// A text that may hold a name made by PathFromNative, as valid UTF-8 with
// each undecodable byte of the name as \xNN.
std::string PrintableUtf8(const QString& text);
// The same text as a QString (for messages built with QString).
QString PrintableText(const QString& text);

} // namespace quiver
