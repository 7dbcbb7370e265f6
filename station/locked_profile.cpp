/*
 * Turns one read of a profile file into a shared read-only profile with a hash of those same
 * bytes; any failed step returns early with the report filled and no profile.
 */
#include "locked_profile.h"

#include <QCryptographicHash>
#include <QFileInfo>

namespace kw {

QString Sha256Hex(QByteArrayView bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

bool SameSha256(const QString &hex, const QString &sha256)
{
    // Two empty texts must not count as a match; only hex is trimmed.
    return hex.trimmed().compare(sha256, Qt::CaseInsensitive) == 0 && !sha256.isEmpty();
}

LockedProfileRead ReadLockedProfile(const QString &path)
{
    LockedProfileRead read;
    QByteArray content;
    read.report.fileProblem = ReadProfileFileBytes(path, content, &read.report.osError);
    if (read.report.fileProblem != ProfileFileProblem::None)
        return read;
    auto profile = std::make_shared<LockedProfile>();
    read.report.recognition = ReadProfileText(profile->capsule, profile->comment, content, &read.report);
    // Recognised text is still refused when UTF-16 or stopped early.
    if (read.report.utf16 || read.report.recognition != kProfileRecognised || read.report.stopped())
        return read;
    profile->path = path;
    profile->name = QFileInfo(path).fileName();
    profile->sha256 = Sha256Hex(content);
    read.profile = std::move(profile);
    return read;
}

} // namespace kw
