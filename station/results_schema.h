#pragma once

namespace kw {

/// The version of the results tables this program writes and reads. A database of a higher version
/// was made by a newer program: it is neither written nor read. Raise it with every change of the
/// tables, and teach ResultsDatabase to bring each older version up to it.
inline constexpr int kResultsSchemaVersion = 2;

} // namespace kw
