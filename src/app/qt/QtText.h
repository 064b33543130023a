#pragma once

#include <string>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

namespace vantrel {

// The layer speaks UTF-8; Qt speaks UTF-16.
inline QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string ToUtf8(const QString& text) {
    return text.toUtf8().toStdString();
}

// File names are bytes on disk; keep them as the file system spells them.
inline std::string ToNativePath(const QString& path) {
    return QFile::encodeName(QDir::toNativeSeparators(path)).toStdString();
}

inline QString FromNativePath(const std::string& path) {
    return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

}  // namespace vantrel
