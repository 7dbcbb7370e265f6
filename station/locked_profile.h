#pragma once

#include "capsule.h"
#include "profile_file.h"

#include <QByteArrayView>
#include <QString>

#include <memory>

namespace kw {

/// The profile a station programs: read once at start, from one read of the file, so that the SHA-256
/// it records is of the very bytes it sends. A change of the file on disk afterwards changes nothing.
struct LockedProfile
{
    QString path;
    QString name;   ///< the file's name without its folder, as the records and the sheets name it
    QString sha256; ///< of the file's bytes, lower-case hex
    Capsule capsule;
    QString comment;
};

struct LockedProfileRead
{
    std::shared_ptr<const LockedProfile> profile; ///< null when the file is no whole profile file
    ProfileReadReport report;                     ///< how the reading went, either way
};

/// Reads the profile file at path for a station. profile is set only for a valid profile file read to its
/// end (report says what was wrong otherwise).
LockedProfileRead ReadLockedProfile(const QString &path);

/// The SHA-256 of bytes, lower-case hex.
QString Sha256Hex(QByteArrayView bytes);

/// Whether hex (upper or lower case, surrounding blanks ignored) names the SHA-256 sha256.
bool SameSha256(const QString &hex, const QString &sha256);

} // namespace kw
