// libFuzzer target: whatever a file held and whatever comment was typed, writing and reading give the
// profile back. The input is file text, then optionally a NUL byte and UTF-8 text typed as more comment.
// Read the file, add the typed text to its comment, write, read: the values and scales come back, and
// the comment comes back line for line (empty lines aside) exactly when the save would not refuse it
// for a line that reading would change. Writing again gives the same bytes. A file longer than the
// reader reads is refused and ends the check.
#include "ansi_text.h"
#include "capsule.h"
#include "fuzz_support.h"
#include "profile_file.h"

#include <QStringList>

#include <algorithm>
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

/// The comment as a file gives it back when nothing in it is misread: every line that is not empty,
/// each ended by CR LF.
QString commentComingBack(const QString &comment)
{
    QString back;
    qsizetype start = 0;
    while (start < comment.size()) {
        qsizetype end = start;
        while (end < comment.size() && comment[end] != u'\r' && comment[end] != u'\n')
            ++end;
        if (end > start) {
            back += QStringView(comment).sliced(start, end - start);
            back += QStringLiteral("\r\n");
        }
        start = end + (end + 1 < comment.size() && comment[end] == u'\r' && comment[end + 1] == u'\n' ? 2 : 1);
    }
    return back;
}

bool saveRefusesComment(const QString &comment)
{
    const QList<kw::CommentLineFinding> findings = kw::CommentLineFindings(comment);
    return std::any_of(findings.begin(), findings.end(), [](const kw::CommentLineFinding &f) {
        return kw::StopsSave(f) && f.problem != kw::CommentLineProblem::BeyondLastLine;
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView input(data, qsizetype(size));
    const qsizetype separator = input.indexOf('\0');
    const QByteArrayView fileText = separator < 0 ? input : input.first(separator);

    kw::Capsule first = freshCapsule();
    QString comment;
    kw::ReadProfileText(first, comment, fileText);
    if (separator >= 0)
        comment += QString::fromUtf8(input.sliced(separator + 1));

    const QByteArray firstFile = kw::FormatProfileFile(first, comment);
    if (kw::ProfileLineCount(firstFile) > kw::kProfileMaxLines)
        return 0; // SaveProfileFile refuses it

    kw::Capsule second = freshWithIdentityOf(first);
    QString secondComment;
    kw::ProfileReadReport report;
    check(kw::ReadProfileText(second, secondComment, firstFile, &report) == kw::kProfileRecognised);
    // The save refuses a comment exactly when it would not come back.
    const bool refused = saveRefusesComment(comment);
    check(refused == (secondComment != commentComingBack(comment)));
    if (refused)
        return 0;
    check(!report.stopped());
    check(report.ignoredLines.isEmpty());

    for (int i = 0; i < kw::Capsule::kUsedRows; ++i) {
        check(second.row(i).value == first.row(i).value);
        check(second.row(i).scale == first.row(i).scale);
    }
    // Written again, the profile read back is the same file; a typed comment in the form a file keeps.
    const QByteArray secondFile = kw::FormatProfileFile(second, secondComment);
    check(secondFile == (secondComment == comment ? firstFile : kw::FormatProfileFile(first, secondComment)));
    return 0;
}

