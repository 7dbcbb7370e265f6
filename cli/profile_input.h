#pragma once

#include "profile_file.h"

#include <QString>

class QTextStream;

namespace kw {

class Capsule;

/// How much of a profile file a command needs before it goes on.
enum class ProfileInputNeed {
    Readable,     ///< dump: any text the reader can read, whatever it finds in it
    WholeProfile, ///< a valid profile file, read to its end: what follows a stop would be the defaults
};

/// "not found", "is a folder", "cannot be read: Too many levels of symbolic links": why a file given to a
/// command could not be read at all, after its path, in English.
QString ProfileFileProblemText(ProfileFileProblem problem, int osError);

/// Reads the profile file at path into capsule and comment, as every command that takes a profile file
/// does. False, with the reason on err, when the command cannot go on: a file that cannot be read (its
/// reason from the reader, the system's words where it gave some) or that is UTF-16 text; with
/// WholeProfile also a file that is no valid profile file or whose reading stopped early, where notDone
/// ("nothing sent") ends the message. report says how the reading went either way.
bool ReadProfileInput(const QString &path, ProfileInputNeed need, Capsule &capsule, QString &comment,
                      ProfileReadReport &report, QTextStream &err, const QString &notDone = {});

/// The judgement of ReadProfileInput on a reading already done (report), for a caller that read the file
/// itself: false, with the reason on err, when the command cannot go on.
bool CheckProfileInput(const QString &path, ProfileInputNeed need, const ProfileReadReport &report, QTextStream &err,
                       const QString &notDone = {});

/// For a command that programs chargers (send, station), which start from the built-in defaults: false,
/// with the reason on err and notDone after it, when the file leaves rows to the defaults (it ends
/// early, lacks parts, or ends inside a value line), unless allowPartial.
bool CheckProfileCoverage(const QString &path, const ProfileReadReport &report, bool allowPartial, QTextStream &err,
                          const QString &notDone);

/// What the reading of path found that is no failure (a header that is none of a profile file's, an end
/// without a line end), one "kennwerk-cli: note:" line each on err.
void PrintProfileReadNotes(const QString &path, const ProfileReadReport &report, QTextStream &err);

} // namespace kw
