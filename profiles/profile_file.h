#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace kw {

class Capsule;
class MessageSink;

/// How far LoadProfileFile recognised a file; only kProfileRecognised is a valid profile file.
enum ProfileRecognition : std::int16_t {
    kProfileNoMakerHeader = -1,
    kProfileRecognised = 1,
    kProfileNoGeneralSection = 2,
};

/// Reading stops after this many lines; empty lines count.
inline constexpr int kProfileMaxLines = 1200;

/// The profile file text (Windows-1252, CR LF) for the capsule and comment.
QByteArray FormatProfileFile(const Capsule &capsule, const QString &comment);

/// Writes the capsule and comment to path. On failure the error goes to messages with its code,
/// the result is false and a file already at path is left as it was.
bool SaveProfileFile(const Capsule &capsule, const QString &comment, const QString &path, MessageSink &messages);

/// Applies the value lines of the file at path to the capsule and appends its comment block to comment.
/// Errors end the reading silently at that line; what was applied stays.
std::int16_t LoadProfileFile(Capsule &capsule, QString &comment, const QString &path);

/// Parses the lines of a profile file held in memory, as LoadProfileFile does.
std::int16_t ReadProfileText(Capsule &capsule, QString &comment, QByteArrayView content);

} // namespace kw
