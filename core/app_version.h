#pragma once

#include <QString>

namespace kw {

/// The program's version as major, minor and revision (the project's version in CMake).
struct ProgramVersion
{
    int major = 0;
    int minor = 0;
    int revision = 0;
};

inline constexpr ProgramVersion kProgramVersion{KENNWERK_VERSION_MAJOR, KENNWERK_VERSION_MINOR, KENNWERK_VERSION_REVISION};

/// "Version " and the major number, one point, then minor and revision written one after the other:
/// 2, 0, 4 reads "Version 2.04"; 2, 1, 12 reads "Version 2.112".
inline QString VersionText(const ProgramVersion &version = kProgramVersion)
{
    return QStringLiteral("Version %1.%2%3").arg(version.major).arg(version.minor).arg(version.revision);
}

/// The version as packages and --version write it: "2.0.4".
inline QString VersionNumberText(const ProgramVersion &version = kProgramVersion)
{
    return QStringLiteral("%1.%2.%3").arg(version.major).arg(version.minor).arg(version.revision);
}

} // namespace kw
