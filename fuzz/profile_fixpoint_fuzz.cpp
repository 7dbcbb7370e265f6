// libFuzzer target: whatever a file held, the profile read from it is a fixpoint of writing and
// reading. Read the input, write it with its comment, read that, write again: both writes are the same
// bytes, and the second read gives the values, scales and comment of the first. A profile that the
// writer refuses (a file longer than the reader reads) ends the check.
#include "ansi_text.h"
#include "capsule.h"
#include "fuzz_support.h"
#include "profile_file.h"

#include <cstdint>
#include <cstdlib>

namespace {

using fuzz::check;
using fuzz::freshCapsule;

/// Identity rows come from the charger, not from the file; the writer never writes them. The second
/// read starts from the identity of the first, so that only the file's own rows are compared.
kw::Capsule freshWithIdentityOf(const kw::Capsule &source)
{
    kw::Capsule capsule = freshCapsule();
    for (int i = 0; i < kw::Capsule::kUsedRows; ++i) {
        if (source.row(i).status != -1)
            capsule.PutDataToCapsule(source.row(i).hi, source.row(i).lo, source.row(i).value);
    }
    return capsule;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    kw::Capsule first = freshCapsule();
    QString firstComment;
    kw::ReadProfileText(first, firstComment, QByteArrayView(data, qsizetype(size)));

    const QByteArray firstFile = kw::FormatProfileFile(first, firstComment);
    if (kw::ProfileLineCount(firstFile) > kw::kProfileMaxLines)
        return 0; // SaveProfileFile refuses it

    kw::Capsule second = freshWithIdentityOf(first);
    QString secondComment;
    kw::ProfileReadReport report;
    check(kw::ReadProfileText(second, secondComment, firstFile, &report) == kw::kProfileRecognised);
    check(!report.stopped());
    check(report.ignoredLines.isEmpty());

    for (int i = 0; i < kw::Capsule::kUsedRows; ++i) {
        check(second.row(i).value == first.row(i).value);
        check(second.row(i).scale == first.row(i).scale);
    }
    // The file is Windows-1252: a comment read from UTF-8 comes back as that code page has it.
    check(secondComment == kw::FromWindows1252(kw::ToWindows1252(firstComment)));
    check(kw::FormatProfileFile(second, secondComment) == firstFile);
    return 0;
}
