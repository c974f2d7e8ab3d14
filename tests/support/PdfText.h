#pragma once
// Reading PDFs back with poppler's pdftotext and pdfinfo.
#include <QProcess>
#include <QString>
#include <QStringList>

namespace quiver::test {

// Standard output of a program; empty when it could not run or failed.
inline QString RunTool(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The text of the pages, laid out as on the page; pages are separated by form feeds.
inline QStringList PdfPages(const QString& path) {
    QStringList pages =
        RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")})
            .split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) {
        pages.removeLast();
    }
    return pages;
}

// One field of pdfinfo ("Pages", "Page size", "Title").
inline QString PdfInfo(const QString& path, const QString& field) {
    const QString out = RunTool(QStringLiteral("pdfinfo"), {path});
    for (const QString& line : out.split(QLatin1Char('\n'))) {
        if (line.startsWith(field + QLatin1Char(':'))) {
            return line.mid(field.size() + 1).trimmed();
        }
    }
    return {};
}

} // namespace quiver::test
